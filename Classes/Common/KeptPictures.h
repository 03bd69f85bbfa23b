#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/TextureCache.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace common {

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
    // frames cut before that these leave out. The frame cache counts
    // keepers of cut frames as the texture cache does of pictures.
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
    // The frames cut, on the frame cache whose counts these are: a cache
    // made anew since holds none of them.
    std::vector<std::string> _cut;
    std::weak_ptr<const engine::SpriteFrameCache::CutCounts> _cutOn;
    bool cutOnThisCache() const;
};

}  // namespace common
