#pragma once

#include <string>

namespace engine::scenefile {

// A scene file that cannot be read (missing, cut, damaged, of another
// version) or built as its reader needs is a broken install: the screen it
// makes would stay black or lack its controls for good. The reader logs the
// fault where it finds it and tells the listener, if any; whoever runs the
// game decides what that means (the program stops the run), while tools and
// tests that read hostile files on purpose set none.
//
// The listener is called on the thread that read the file, once for each
// file given up on: for an embedded file that cannot be read, that file
// (the one embedding it is still read, without it).
using UnreadableSceneListener = void (*)(const std::string& file, const std::string& why);

// Null: nobody listens. Set before scene files are read.
void setUnreadableSceneListener(UnreadableSceneListener listener);
void reportUnreadableScene(const std::string& file, const std::string& why);

}  // namespace engine::scenefile
