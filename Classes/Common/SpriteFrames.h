#pragma once

// Changing a sprite's picture to a frame of a loaded sprite sheet, as the
// game does for item icons, stage titles and buttons. A frame that is not
// in the cache leaves the sprite as it was, with a log line: a missing
// picture must not become a white box or a crash.

#include <chrono>
#include <string>
#include <vector>

#include "engine/render/TextureCache.h"

namespace engine {
class MenuItemSprite;
class Sprite;
}  // namespace engine

namespace common {

// The director's texture cache; null before there is a director and after
// its end, when there is nothing to keep or let go.
engine::TextureCache* textureCache();

// The sprite takes the frame's texture, rectangle and frame and becomes
// visible. False (logged with the caller) for a null sprite or an unknown
// frame.
bool setImageFrame(engine::Sprite* sprite, const std::string& frameName, const char* caller);

// A new sprite showing the frame, or null (logged) when it is unknown.
engine::Sprite* spriteWithFrame(const std::string& frameName, const char* caller);

// Gives a button new pictures for its three states, each a new sprite of
// the frame named. A frame that is missing leaves that state's picture as
// the scene file set it (logged). False when the button is null or any
// frame is missing.
bool setButtonFrames(engine::MenuItemSprite* button, const std::string& normal, const std::string& selected,
                     const std::string& disabled, const char* caller);

// Drops the sprite frames and then the textures that nothing holds any
// more, as a scene that showed many pictures does when it goes. Nothing
// when the director's texture cache is already gone (at shutdown).
void dropUnusedPictures();

// One step of the same sweep, for a sweep spread over frames: the unused
// sprite frames, then unused textures until the budget is spent (at least
// one). True while unused textures are left.
bool dropUnusedPicturesFor(std::chrono::microseconds budget);

// Drops these pictures (full paths) alone, each when nothing holds it and it
// is not kept: its unheld sprite frames, then its texture. For the large
// pictures of what a scene showed for a while and is done with (the stage's
// title), while what the scene decoded ahead for later stays.
void dropPicturesIfUnused(const std::vector<std::string>& pictures);
// The same over frames, from the next one on, each spending at most the
// budget (one picture at least), then has the texture loader give the
// memory freed back to the system. For a scene left without a loading trip
// after it, whose pictures no sweep would find. A call while an earlier
// drop is under way takes its place.
void dropPicturesOverFrames(std::vector<std::string> pictures, std::chrono::microseconds budget);
}  // namespace common
