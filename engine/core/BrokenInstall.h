#pragma once

#include <string>

namespace engine {

// A file the game asks for and cannot read (missing, cut short, damaged, of
// another version), or cannot build as its reader needs, is a broken
// install: the screen it feeds would lack it, or stay black, for good. The
// reader logs the fault where it finds it and tells the listener, if any,
// once for each file it gives up on; whoever runs the game decides what that
// means (the program stops the run), while tools and tests that read hostile
// files on purpose set none.
enum class InstallFile {
    Picture,    // a picture the texture cache gives up on
    SceneFile,  // a scene file; for an embedded one, that file (the one
                // embedding it is still read, without it)
};

// Called on the thread that read the file: the main thread, or the texture
// loader's for a picture.
using BrokenInstallListener = void (*)(InstallFile kind, const std::string& file, const std::string& why);

// Null: nobody listens. Set before files are read.
void setBrokenInstallListener(BrokenInstallListener listener);
void reportBrokenInstall(InstallFile kind, const std::string& file, const std::string& why);

}  // namespace engine
