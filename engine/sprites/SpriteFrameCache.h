#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Map.h"
#include "engine/core/Ref.h"
#include "engine/core/Value.h"
#include "engine/sprites/SpriteFrame.h"

namespace engine {

class Texture2D;

// The process-wide table from frame names (and their aliases) to sprite
// frames, filled from sprite-sheet property lists of formats 0 to 3. The
// first sheet to define a name wins. Main thread only.
//
// Sheets are outside input: an unknown format, a "frames" entry that is not
// a dictionary, a frame entry that is not a dictionary, or a frame whose
// rectangle is not finite, is negative or lies outside its texture is left
// out with a log line. Missing keys read as zero values (with a log line)
// and the frame is still added.
class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    ~SpriteFrameCache() override;

    bool init();

    // Loads the sheet once per path as given: its dictionary through the file
    // utilities, its texture (the metadata's "textureFileName" beside the
    // sheet, else the sheet's name with ".png") through the texture cache.
    // Without a texture nothing is added and a later call tries again.
    void addSpriteFramesWithFile(const std::string& plist);
    // The picture a sheet's frames cut, as addSpriteFramesWithFile loads it:
    // the name its metadata gives, beside the sheet, else the sheet's own
    // name with ".png". Not resolved to a full path.
    static std::string texturePathOfSheet(const ValueMap& sheet, const std::string& plist);
    void addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture);

    // Cuts the named frames out of the sheet's picture on the texture
    // cache's loader, each into a small texture of its own, held here until
    // let go. For a few frames of a large sheet: the sheet's whole pixels
    // are then neither decoded on the main thread for them nor held while
    // they are shown. Only the sheet's dictionary is read here. A cut frame
    // answers for its name when no sheet loaded defines it, and stays
    // through removeUnusedSpriteFrames; a scene file naming one takes it
    // without loading its sheet. Names asked for already (on their way or
    // held) are not cut again but counted: each call is a keeper of the
    // names it gives, until it lets them go. Names the sheet lacks are
    // logged.
    void addSpriteFramesCutAsync(const std::string& plist, const std::vector<std::string>& names);
    // One keeper fewer for each of those names; a name the last keeper lets
    // go is dropped (sprites showing its frame keep it), its cut as well
    // when still on its way.
    void letCutSpriteFramesGo(const std::vector<std::string>& names);
    // The keepers' counts, for a keeper to tell this cache from one made
    // anew after it cut (which holds nothing of its).
    using CutCounts = std::unordered_map<std::string, int>;
    std::weak_ptr<const CutCounts> cutCounts() const { return _cutsWanted; }
    // Whether a cut frame of that name has arrived and is held.
    bool hasCutSpriteFrame(const std::string& name) const { return _cutFrames.at(name) != nullptr; }

    // The frame of that name, else the frame its alias names, else the
    // frame cut out under that name; null when none is known (not logged).
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;

    // Drops every frame only the cache holds; when any went, every sheet may
    // be loaded again.
    void removeUnusedSpriteFrames();
    // Drops the frames cut from the texture when they, unheld, are all that
    // holds it besides one other holder (the texture cache): a sheet no
    // sprite shows can then go alone, while the other sheets' frames stay.
    // A sheet still shown keeps every frame, so that a frame looked up by
    // name later is still there. Answers whether they went.
    bool removeUnusedSpriteFramesOf(const Texture2D* texture);

    bool isPlistLoaded(const std::string& plist) const { return _loadedFileNames.count(plist) != 0; }

private:
    SpriteFrameCache() = default;

    Map<std::string, SpriteFrame*> _spriteFrames{20};
    // The cut frames held until let go, and the names of the cuts asked for
    // and not let go, arrived or not, with how many keepers ask for each.
    Map<std::string, SpriteFrame*> _cutFrames;
    std::shared_ptr<CutCounts> _cutsWanted = std::make_shared<CutCounts>();
    ValueMap _spriteFramesAliases;
    std::unordered_set<std::string> _loadedFileNames;
};

}  // namespace engine
