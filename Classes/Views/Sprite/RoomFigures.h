#pragma once

// The figures a room draws of a character. While a talk shows a
// character's portrait the room's own figure of that character is hidden,
// so that nobody is on screen twice, and shown again when the portrait
// goes. The pack lists, by figure name, the pictures of the rooms that show
// each character (Common/FigurePictures.plist); a sprite showing one of
// them is that character's figure, and a menu item is hidden with its
// picture.
//
// Main thread only.

#include <string>
#include <vector>

#include "engine/core/RefPtr.h"

namespace engine {
class Node;
}

namespace common {

class RoomFigures {
public:
    // Hides every visible figure of `who` below `root`; what it hid.
    static RoomFigures hide(engine::Node* root, const std::string& who);

    // Shows again what was hidden, unless something has shown it already.
    void showAgain();
    bool empty() const { return _hidden.empty(); }

private:
    std::vector<engine::RefPtr<engine::Node>> _hidden;
};

}  // namespace common
