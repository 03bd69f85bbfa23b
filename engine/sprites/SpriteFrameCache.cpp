/*
 * Turns sprite-sheet dictionaries into named sprite frames along two paths. The whole-sheet path
 * loads the texture, then reads each entry into a FrameGeometry, checks its numbers and stores a
 * frame on that shared texture. The cut path reads the same kind of dictionary but asks the
 * texture cache for one small picture per name, and a callback stores the frame later. Both use
 * the same readers for format, frames and geometry, so a change there reaches both. The set of
 * loaded sheets stops a second load and has to be cleared when whole-sheet frames are dropped.
 */
#include "engine/sprites/SpriteFrameCache.h"

#include <cmath>
#include <new>

#include "engine/core/FileUtils.h"
#include "engine/core/GeometryParsers.h"
#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/PurgeHooks.h"

namespace engine {

namespace {

SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// Reads one frame dictionary, noting the first key that is missing or of the
// wrong kind so that the sheet's author hears about it once per frame.
class FrameReader {
public:
    // Keeps a reference only, so the dictionary must outlive the reader.
    explicit FrameReader(const ValueMap& dict) : _dict(dict) {}

    // A value of another kind is passed on without a note; only text() checks the type. The
    // conversion the caller applies decides what it becomes.
    const Value& number(const char* key) { return find(key, false); }
    std::string text(const char* key) { return find(key, true).asString(); }
    bool flag(const char* key) { return find(key, false).asBool(); }
    const char* problemKey() const { return _problemKey; }
    bool problemIsType() const { return _problemIsType; }

private:
    const Value& find(const char* key, bool wantsText) {
        auto it = _dict.find(key);
        if (it == _dict.end()) {
            note(key, false);
            // The shared null value lets callers convert the result without first asking whether
            // the key was there.
            return Value::Null;
        }
        if (wantsText && it->second.getType() != Value::Type::STRING) {
            note(key, true);
            return Value::Null;
        }
        return it->second;
    }
    void note(const char* key, bool wrongType) {
        if (_problemKey != nullptr) return;
        // The pointer is kept, not the characters, so keys must outlive the reader, as string
        // literals do.
        _problemKey = key;
        _problemIsType = wrongType;
    }

    const ValueMap& _dict;
    const char* _problemKey = nullptr;
    bool _problemIsType = false;
};

bool finite(float a, float b) { return std::isfinite(a) && std::isfinite(b); }

// Why a frame's numbers do not describe a region of the texture, or null
// when they do. A rotated frame occupies the rect's height across and its
// width down.
const char* oddFrame(const Rect& rect, bool rotated, const Vec2& offset, const Size& original, Texture2D* texture) {
    // This test has to come first: comparisons such as NaN < 0 are false, so a NaN would slip
    // through both checks below.
    if (!finite(rect.origin.x, rect.origin.y) || !finite(rect.size.width, rect.size.height) ||
        !finite(offset.x, offset.y) || !finite(original.width, original.height)) {
        return "a value is not a finite number";
    }
    if (rect.origin.x < 0 || rect.origin.y < 0 || rect.size.width < 0 || rect.size.height < 0 || original.width < 0 ||
        original.height < 0) {
        return "a rectangle or size is negative";
    }
    // The cut path passes no texture, since its picture is not loaded yet, and so gets only the
    // checks above.
    if (texture != nullptr) {
        // For a rect at x 400 of size 30 by 100 on a texture 512 wide, the right edge is 430 when
        // upright and 500 when rotated.
        const double across = rotated ? rect.size.height : rect.size.width;
        const double down = rotated ? rect.size.width : rect.size.height;
        // Added as doubles because a float sum can lose the excess: 16777216 + 1 is still 16777216
        // in float. An edge that exactly touches the texture's border passes.
        if (static_cast<double>(rect.origin.x) + across > texture->getPixelsWide() ||
            static_cast<double>(rect.origin.y) + down > texture->getPixelsHigh()) {
            return "the rectangle lies outside the texture";
        }
    }
    return nullptr;
}

}  // namespace

// Creates the cache on first use and again after destroyInstance, so a pointer kept across a purge
// may be stale and should be fetched anew.
SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (s_sharedSpriteFrameCache == nullptr) {
        s_sharedSpriteFrameCache = new SpriteFrameCache();
        s_sharedSpriteFrameCache->init();
        // Registered each time a cache is made. The hook may find no cache left after an explicit
        // destroyInstance, which that method allows for.
        addPurgeHook(&SpriteFrameCache::destroyInstance);
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance() {
    if (s_sharedSpriteFrameCache == nullptr) return;
    SpriteFrameCache* cache = s_sharedSpriteFrameCache;
    // Cleared before the release, so that a getInstance call made during teardown builds a new
    // cache instead of handing out the dying one.
    s_sharedSpriteFrameCache = nullptr;
    cache->release();
}

SpriteFrameCache::~SpriteFrameCache() = default;

bool SpriteFrameCache::init() {
    _spriteFramesAliases.reserve(20);
    _loadedFileNames.clear();
    return true;
}

std::string SpriteFrameCache::texturePathOfSheet(const ValueMap& sheet, const std::string& plist) {
    std::string texturePath;
    auto metadata = sheet.find("metadata");
    if (metadata != sheet.end() && metadata->second.getType() == Value::Type::MAP) {
        const ValueMap& meta = metadata->second.asValueMap();
        auto name = meta.find("textureFileName");
        if (name != meta.end()) texturePath = name->second.asString();
    }
    // The name is taken relative to the sheet: "hud.png" named by "ui/hud.plist" is looked for in
    // "ui". An empty name counts as none and falls through to the rule below.
    if (!texturePath.empty()) return FileUtils::getInstance()->fullPathFromRelativeFile(texturePath, plist);
    texturePath = plist;
    // Only the last extension goes: "ui/hud.plist" becomes "ui/hud.png", and "hud" without a dot
    // becomes "hud.png".
    const std::size_t dot = texturePath.rfind('.');
    if (dot != std::string::npos) texturePath.erase(dot);
    return texturePath + ".png";
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    // The key is the path as the caller wrote it. The same sheet under another spelling is read
    // again, but names already present keep their frames.
    if (isPlistLoaded(plist)) return;

    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    // A damaged sheet is named by the property-list reader; a missing one here.
    if (fullPath.empty()) logError("SpriteFrameCache: %s: no such sheet", plist.c_str());
    const ValueMap dictionary = files->getValueMapFromFile(fullPath);

    const std::string texturePath = texturePathOfSheet(dictionary, plist);
    TextureCache* textures = Director::getInstance()->getTextureCache();
    Texture2D* texture = textures ? textures->addImage(texturePath) : nullptr;
    // Leaving here without recording the sheet is what lets a later call try again.
    if (texture == nullptr) {
        logError("SpriteFrameCache: cannot load the texture '%s' of the sheet '%s'", texturePath.c_str(),
                 plist.c_str());
        return;
    }
    addSpriteFramesWithDictionary(dictionary, texture);
    _loadedFileNames.insert(plist);
}

namespace {

// The sheet's format, from its metadata (0 without any); -1, logged, for
// one this cache cannot read.
int sheetFormat(const ValueMap& dictionary) {
    int format = 0;
    auto metadata = dictionary.find("metadata");
    if (metadata != dictionary.end()) {
        const ValueMap& meta = metadata->second.asValueMap();
        auto formatEntry = meta.find("format");
        if (formatEntry != meta.end()) format = formatEntry->second.asInt();
    }
    // Callers take any negative result as failure, so a negative format in the sheet has to be
    // refused here as well.
    if (format < 0 || format > 3) {
        logError("SpriteFrameCache: unknown sheet format %d; no frames added", format);
        return -1;
    }
    return format;
}

// The sheet's "frames" dictionary; null, logged, when it is not one.
const ValueMap* framesOf(const ValueMap& dictionary) {
    auto framesEntry = dictionary.find("frames");
    // A sheet without the entry yields null silently; only an entry of the wrong kind is logged.
    if (framesEntry == dictionary.end()) return nullptr;
    if (framesEntry->second.getType() != Value::Type::MAP) {
        logError("SpriteFrameCache: the sheet's \"frames\" entry is not a dictionary; no frames added");
        return nullptr;
    }
    return &framesEntry->second.asValueMap();
}

// The size in rect is the upright one even for a rotated frame; the area taken up in the sheet
// then has width and height swapped. It holds plain values, so the cut callback can keep its own
// copy.
struct FrameGeometry {
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    Size original;
};

// One frame's numbers as its sheet's format gives them; a missing or odd
// key is logged and read as zero.
FrameGeometry readFrame(int format, const std::string& name, const ValueMap& frameDict) {
    FrameReader read(frameDict);
    FrameGeometry frame;
    switch (format) {
        case 0:
            // The order in which these arguments are evaluated is not fixed by the language, so
            // with several keys missing the log may name a later one.
            frame.rect = Rect(read.number("x").asFloat(), read.number("y").asFloat(), read.number("width").asFloat(),
                              read.number("height").asFloat());
            frame.offset = Vec2(read.number("offsetX").asFloat(), read.number("offsetY").asFloat());
            // Taken through float so that the most negative int has an
            // absolute value too.
            frame.original = Size(std::fabs(static_cast<float>(read.number("originalWidth").asInt())),
                                  std::fabs(static_cast<float>(read.number("originalHeight").asInt())));
            break;
        case 1:
        case 2:
            frame.rect = RectFromString(read.text("frame"));
            // Format 1 leaves the frame upright and does not ask for the key, as its absence would
            // otherwise be logged as a problem.
            if (format == 2) frame.rotated = read.flag("rotated");
            frame.offset = PointFromString(read.text("offset"));
            frame.original = SizeFromString(read.text("sourceSize"));
            break;
        // Only format 3 arrives here, because sheetFormat has turned away anything outside 0 to 3.
        default: {
            const Size spriteSize = SizeFromString(read.text("spriteSize"));
            frame.offset = PointFromString(read.text("spriteOffset"));
            frame.original = SizeFromString(read.text("spriteSourceSize"));
            const Rect textureRect = RectFromString(read.text("textureRect"));
            frame.rotated = read.flag("textureRotated");
            // Only the origin of textureRect is used; the size comes from spriteSize. With
            // textureRect {{2,4},{9,9}} and spriteSize {30,50} the rect is 30 by 50 at 2,4.
            frame.rect = Rect(textureRect.origin, spriteSize);
            break;
        }
    }
    if (read.problemKey() != nullptr) {
        log("SpriteFrameCache: frame '%s': key \"%s\" is %s; read as zero", name.c_str(), read.problemKey(),
            read.problemIsType() ? "not a text" : "missing");
    }
    return frame;
}

}  // namespace

// Reads the sheet's frames and format before touching the cache, so a sheet refused by either
// helper changes nothing.
void SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture) {
    const ValueMap* frames = framesOf(dictionary);
    if (frames == nullptr) return;
    const int format = sheetFormat(dictionary);
    if (format < 0) return;

    for (const auto& [name, entry] : *frames) {
        // The first definition of a name stays. This also makes reloading a sheet cheap: only
        // frames dropped since are built again. A skipped frame's aliases are not read either.
        if (_spriteFrames.at(name) != nullptr) continue;
        if (entry.getType() != Value::Type::MAP) {
            log("SpriteFrameCache: frame '%s' is not a dictionary; left out", name.c_str());
            continue;
        }
        const ValueMap& frameDict = entry.asValueMap();
        const FrameGeometry geometry = readFrame(format, name, frameDict);
        // Such a frame is still added as the sheet gives it: dropping it
        // would only turn into a missing frame wherever its name is used.
        if (const char* why = oddFrame(geometry.rect, geometry.rotated, geometry.offset, geometry.original, texture)) {
            log("SpriteFrameCache: frame '%s' added as given, but %s", name.c_str(), why);
        }

        if (format == 3) {
            auto aliases = frameDict.find("aliases");
            if (aliases != frameDict.end()) {
                for (const Value& alias : aliases->second.asValueVector()) {
                    const std::string aliasName = alias.asString();
                    // Unlike frames, a later alias replaces an earlier one of the same name.
                    // Aliases hold the frame's name rather than a pointer, so they outlive a
                    // dropped frame and work again once it is reloaded.
                    if (!aliasName.empty()) _spriteFramesAliases[aliasName] = Value(name);
                }
            }
        }

        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, geometry.rect, geometry.rotated, geometry.offset,
                                                            geometry.original);
        if (frame != nullptr) _spriteFrames.insert(name, frame);
    }
}

// Each name ends in one of three ways: counted again if already asked for, logged and left out if
// unusable, or sent to the loader with a count of 1.
void SpriteFrameCache::addSpriteFramesCutAsync(const std::string& plist, const std::vector<std::string>& names) {
    TextureCache* textures = Director::getInstance()->getTextureCache();
    if (textures == nullptr) return;
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    if (fullPath.empty()) logError("SpriteFrameCache: %s: no such sheet", plist.c_str());
    const ValueMap dictionary = files->getValueMapFromFile(fullPath);
    const ValueMap* frames = framesOf(dictionary);
    const int format = sheetFormat(dictionary);
    // Tested after both helpers have run, so that a sheet wrong in both respects gets both log
    // lines.
    if (frames == nullptr || format < 0) return;
    const std::string texturePath = texturePathOfSheet(dictionary, plist);

    for (const std::string& name : names) {
        // Looked up before the sheet's entry, so a name already wanted is counted even if it came
        // from another sheet. A name given twice in one call counts twice and needs letting go
        // twice.
        if (auto wanted = _cutsWanted->find(name); wanted != _cutsWanted->end()) {
            ++wanted->second;
            continue;
        }
        auto entry = frames->find(name);
        if (entry == frames->end() || entry->second.getType() != Value::Type::MAP) {
            log("SpriteFrameCache: the sheet '%s' has no frame '%s' to cut", plist.c_str(), name.c_str());
            continue;
        }
        const FrameGeometry geometry = readFrame(format, name, entry->second.asValueMap());
        // Missing keys read as zero, and a cut needs at least one pixel each way, so sizes below 1
        // are refused here although the whole-sheet path would add them.
        if (oddFrame(geometry.rect, geometry.rotated, geometry.offset, geometry.original, nullptr) != nullptr ||
            geometry.rect.size.width < 1 || geometry.rect.size.height < 1) {
            log("SpriteFrameCache: the frame '%s' of '%s' cannot be cut", name.c_str(), plist.c_str());
            continue;
        }
        // A rotated frame lies across its sheet: its rectangle's height
        // wide, its width high.
        const Size across =
            geometry.rotated ? Size(geometry.rect.size.height, geometry.rect.size.width) : geometry.rect.size;
        // The loader wants whole pixels: the origin is cut down and the size rounded up, so x 10.5
        // becomes 10 and a width of 20.2 becomes 21.
        const TextureCache::PixelRect cut{
            static_cast<int>(geometry.rect.origin.x), static_cast<int>(geometry.rect.origin.y),
            static_cast<int>(std::ceil(across.width)), static_cast<int>(std::ceil(across.height))};
        (*_cutsWanted)[name] = 1;
        // The callback runs after this call's locals may be gone, so it owns copies of the name
        // and geometry. It fetches the cache anew instead of capturing this, which may have been
        // destroyed meanwhile.
        textures->addImageCutAsync(texturePath, cut, name, [name, geometry](Texture2D* texture) {
            SpriteFrameCache* cache = SpriteFrameCache::getInstance();
            // Not counted means that the last keeper let the name go while the cut was on its way,
            // or that this is a new cache with empty counts. Either way the texture is not kept.
            if (cache->_cutsWanted->count(name) == 0) return;
            if (texture == nullptr) {
                log("SpriteFrameCache: the frame '%s' could not be cut out of its sheet", name.c_str());
                // Forgetting the failed name lets a later call ask for it again; otherwise that
                // call would only raise the count.
                cache->_cutsWanted->erase(name);
                return;
            }
            // The cut texture holds just this frame, so its rect starts at zero. Size, rotation
            // and offset stay as the sheet gave them.
            SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(Vec2::ZERO, geometry.rect.size),
                                                                geometry.rotated, geometry.offset, geometry.original);
            if (frame != nullptr) cache->_cutFrames.insert(name, frame);
        });
    }
}

void SpriteFrameCache::letCutSpriteFramesGo(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        auto wanted = _cutsWanted->find(name);
        // Decrements as part of the test: from 2 keepers it goes to 1 and the frame stays, from 1
        // it goes to 0 and both entries are erased below.
        if (wanted != _cutsWanted->end() && --wanted->second > 0) continue;
        if (wanted != _cutsWanted->end()) _cutsWanted->erase(wanted);
        _cutFrames.erase(name);
    }
}

// The frame comes back without a reference for the caller, who must retain it to keep it past a
// removal.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    SpriteFrame* frame = _spriteFrames.at(name);
    if (frame != nullptr) return frame;
    auto alias = _spriteFramesAliases.find(name);
    if (alias == _spriteFramesAliases.end()) return _cutFrames.at(name);
    const std::string target = alias->second.asString();
    // An alias is followed one step only, to a whole-sheet frame; an alias naming another alias
    // finds nothing.
    return target.empty() ? nullptr : _spriteFrames.at(target);
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    bool removed = false;
    for (auto it = _spriteFrames.begin(); it != _spriteFrames.end();) {
        // A count of one means the cache's own reference is the only one left.
        if (it->second->getReferenceCount() == 1) {
            it = _spriteFrames.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    // Frames do not record their sheet, so all sheets are forgotten. Loading one again fills in
    // only the names that are missing.
    if (removed) _loadedFileNames.clear();
}

bool SpriteFrameCache::removeUnusedSpriteFramesOf(const Texture2D* texture) {
    if (texture == nullptr) return false;
    unsigned frames = 0;
    // The first pass only counts and may give up; nothing is erased until the whole texture is
    // known to be unused.
    for (const auto& [name, frame] : _spriteFrames) {
        if (frame->getHeldTexture() != texture) continue;
        if (frame->getReferenceCount() != 1) return false;
        ++frames;
    }
    // Each frame accounts for one reference and the other holder for one more. With 3 frames a
    // count of 4 lets them go, while 5 means someone else uses the texture. With no frames and a
    // count of 1 the answer is true though nothing is erased.
    if (texture->getReferenceCount() != frames + 1) return false;
    for (auto it = _spriteFrames.begin(); it != _spriteFrames.end();) {
        if (it->second->getHeldTexture() == texture) {
            it = _spriteFrames.erase(it);
        } else {
            ++it;
        }
    }
    // Which sheets cut that texture is not recorded: each may load again.
    if (frames > 0) _loadedFileNames.clear();
    return true;
}

}  // namespace engine
