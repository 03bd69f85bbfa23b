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

// What a screen keeps of the pictures it opens with, or its taps open
// from its first frame: each screen keeps its own through the sweeps, and
// the texture cache counts keepers, so that one letting go never takes
// another's. Entering, a screen asks for its list; leaving, it lets go.
// Pictures are names or full paths (as the texture cache keys them); a
// sheet's frames may be cut out instead, each a small texture of its own,
// the sheet never kept. Main thread only.
class KeptPictures {
public:
    // Has the loader decode those of the pictures not cached yet and keeps
    // them all; what this held before and they leave out is let go. How
    // many it queued; nothing without a director's texture cache (what it
    // held then stays).
    int ask(const std::vector<std::string>& pictures);
    // Has the loader cut these frames out of the sheet, and lets go of the
    // frames cut before that these leave out.
    void cut(const std::string& sheet, std::vector<std::string> frames);
    // Lets go of everything: the next sweep drops what nothing else holds.
    // Its end lets go of the pictures too, but not of cut frames (the frame
    // cache may be gone by then).
    void letGo();
    // The same, and drops at once what nothing else holds or keeps.
    void letGoAndDrop();

    // The full paths kept, in the order asked.
    const std::vector<std::string>& pictures() const { return _keep.paths(); }
    // Whether what it keeps is kept on the director's cache (a director
    // made anew has a cache where nothing is): true when it keeps nothing.
    bool isHeld() const;

private:
    engine::TextureCache::Keep _keep;
    std::string _sheetPicture;
    std::vector<std::string> _cut;
};

}  // namespace common
