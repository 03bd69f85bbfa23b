#pragma once

// The figures a room draws of a character. While a talk shows a
// character's portrait the room's own figure of that character is made
// clear, so that nobody is on screen twice, and drawn again when the
// portrait goes. The pack lists, by figure name, the pictures of the rooms
// that show each character (Common/FigurePictures.plist); a sprite showing
// one of them (a menu item's picture too) is that character's figure. What
// the room shows or hides meanwhile is its own: a figure it hides while the
// portrait is on stays hidden afterwards.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/RefPtr.h"

namespace engine {
class Node;
}

namespace common {

class RoomFigures {
public:
    // A figure made clear, and the opacity it had.
    struct Cleared {
        engine::RefPtr<engine::Node> picture;
        std::uint8_t opacity = 255;
    };

    // Makes every figure of `who` below `root` clear, shown or not; what it
    // cleared.
    static RoomFigures hide(engine::Node* root, const std::string& who);

    // Gives what was cleared its opacity back.
    void showAgain();
    bool empty() const { return _cleared.empty(); }

private:
    std::vector<Cleared> _cleared;
};

}  // namespace common
