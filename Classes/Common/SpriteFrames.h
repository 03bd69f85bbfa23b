#pragma once

// Changing a sprite's picture to a frame of a loaded sprite sheet, as the
// game does for item icons, stage titles and buttons. A frame that is not
// in the cache leaves the sprite as it was, with a log line: a missing
// picture must not become a white box or a crash.

#include <string>

namespace engine {
class Sprite;
}

namespace common {

// The sprite takes the frame's texture, rectangle and frame and becomes
// visible. False (logged with the caller) for a null sprite or an unknown
// frame.
bool setImageFrame(engine::Sprite* sprite, const std::string& frameName, const char* caller);

// A new sprite showing the frame, or null (logged) when it is unknown.
engine::Sprite* spriteWithFrame(const std::string& frameName, const char* caller);

}  // namespace common
