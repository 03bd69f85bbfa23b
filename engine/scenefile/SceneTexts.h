#pragma once

#include <string>
#include <vector>

namespace engine::scenefile {

class NodeLoaderLibrary;

// Has the texture cache's loader draw ahead the text of every system-font
// label a scene file builds, as each label stands once read, so that the
// box or scene built from the file later shows its text without drawing it
// in its first frame. The file is read on the calling thread without its
// pictures (nothing is decoded; only nodes are built, then dropped).
// library holds the loaders for the file's own classes (null: the default
// ones only); a class it lacks fails the read, which prepares nothing.
// Answers the keys the texts are held under, to be let go with
// letTextsGo once the box or scene has had them. Main thread only;
// nothing without a director.
std::vector<std::string> prepareTextsOf(const std::string& sceneFile, NodeLoaderLibrary* library = nullptr);
void letTextsGo(std::vector<std::string>& keys);

}  // namespace engine::scenefile
