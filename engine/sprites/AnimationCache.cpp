/*
 * Turns animation property lists into named animations. The sprite sheets a list names are loaded
 * into the sprite-frame cache first; then one of two parsers, chosen by the format number, looks
 * each frame up there by name. The order matters, because a frame the cache does not yet know is
 * dropped from its animation. Both parsers store their results through addAnimation, in the map
 * that getAnimation reads.
 */
#include "engine/sprites/AnimationCache.h"

#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/scene/PurgeHooks.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace engine {

namespace {

// Null before the first getInstance and again after destroyInstance; the next getInstance then
// starts with an empty table.
AnimationCache* s_sharedAnimationCache = nullptr;

// Answers null for a missing key, which lets callers choose between a default and skipping the
// entry. The pointer leads into the map, so it is good only while that entry exists.
const Value* findEntry(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

AnimationCache* AnimationCache::getInstance() {
    if (s_sharedAnimationCache == nullptr) {
        s_sharedAnimationCache = new AnimationCache();
        s_sharedAnimationCache->init();
        // Runs for each instance created, including one made after an earlier one was destroyed.
        addPurgeHook(&AnimationCache::destroyInstance);
    }
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance() {
    if (s_sharedAnimationCache == nullptr) return;
    AnimationCache* cache = s_sharedAnimationCache;
    // Cleared before the release, so that code running during destruction cannot get hold of the
    // dying cache through getInstance.
    s_sharedAnimationCache = nullptr;
    cache->release();
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    // Lets callers pass on the result of Animation::create unchecked, as parseVersion1 does.
    if (animation == nullptr) return;
    _animations.insert(name, animation);
}

void AnimationCache::addAnimationsWithFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    // The resolved path is used for reading, while the name as given goes on as the base for the
    // sheets' relative paths.
    const ValueMap dictionary = files->getValueMapFromFile(files->fullPathForFilename(plist));
    addAnimationsWithDictionary(dictionary, plist);
}

void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist) {
    const Value* animations = findEntry(dictionary, "animations");
    if (animations == nullptr) return;
    if (animations->getType() != Value::Type::MAP) {
        log("AnimationCache: \"animations\" of '%s' is not a dictionary", plist.c_str());
        return;
    }

    // Stands for a file without "properties", which is read as format 1.
    int format = 1;
    if (const Value* properties = findEntry(dictionary, "properties")) {
        const ValueMap& props = properties->asValueMap();
        const Value* formatEntry = findEntry(props, "format");
        const Value* sheets = findEntry(props, "spritesheets");
        if (properties->getType() != Value::Type::MAP || formatEntry == nullptr || sheets == nullptr) {
            // Without both keys the properties say nothing reliable; the
            // animations are read as the oldest format, with no sheets.
            log("AnimationCache: \"properties\" of '%s' lacks \"format\" or \"spritesheets\"; ignored", plist.c_str());
        } else {
            format = formatEntry->asInt();
            for (const Value& sheet : sheets->asValueVector()) {
                const std::string name = sheet.asString();
                if (name.empty()) continue;
                SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
                    FileUtils::getInstance()->fullPathFromRelativeFile(name, plist));
            }
        }
    }

    const ValueMap& map = animations->asValueMap();
    // An unknown format, such as 3, adds no animations, though the sheets it names have been
    // loaded by now.
    switch (format) {
        case 1: parseVersion1(map); break;
        case 2: parseVersion2(map); break;
        default: log("AnimationCache: unknown animation format %d in '%s'", format, plist.c_str()); break;
    }
}

// Format 1 gives every frame one delay unit, so "delay" is the seconds of a unit and of a frame
// alike: four frames at 0.2 last 0.8 seconds. If one of the four names is unknown, the other three
// close up and last 0.6. The animations play once.
void AnimationCache::parseVersion1(const ValueMap& animations) {
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& [name, entry] : animations) {
        const ValueMap& animation = entry.asValueMap();
        const Value* frameNames = findEntry(animation, "frames");
        const Value* delay = findEntry(animation, "delay");
        if (entry.getType() != Value::Type::MAP || frameNames == nullptr || delay == nullptr) {
            log("AnimationCache: animation '%s' lacks \"frames\" or \"delay\"; skipped", name.c_str());
            continue;
        }
        const ValueVector& names = frameNames->asValueVector();
        if (names.empty()) continue;

        Vector<AnimationFrame*> frames(names.size());
        for (const Value& frameName : names) {
            SpriteFrame* spriteFrame = frameCache->getSpriteFrameByName(frameName.asString());
            if (spriteFrame == nullptr) continue;
            if (AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap())) frames.pushBack(frame);
        }
        // With no frame found nothing is stored, so an earlier animation of the same name stays.
        if (frames.empty()) continue;
        addAnimation(Animation::create(frames, delay->asFloat(), 1), name);
    }
}

// Format 2 times each frame separately: 2 delay units at a "delayPerUnit" of 0.1 show a frame for
// 0.2 seconds. Absent optional keys take defaults: 0 for either delay, one loop, and no return to
// the original frame.
void AnimationCache::parseVersion2(const ValueMap& animations) {
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& [name, entry] : animations) {
        const ValueMap& animation = entry.asValueMap();
        const Value* loops = findEntry(animation, "loops");
        const Value* restore = findEntry(animation, "restoreOriginalFrame");
        const Value* frameList = findEntry(animation, "frames");
        if (frameList == nullptr || frameList->asValueVector().empty()) continue;

        const ValueVector& list = frameList->asValueVector();
        Vector<AnimationFrame*> frames(list.size());
        for (const Value& item : list) {
            const ValueMap& frameDict = item.asValueMap();
            const Value* spriteFrameName = findEntry(frameDict, "spriteframe");
            SpriteFrame* spriteFrame =
                spriteFrameName ? frameCache->getSpriteFrameByName(spriteFrameName->asString()) : nullptr;
            if (spriteFrame == nullptr) continue;
            const Value* delayUnits = findEntry(frameDict, "delayUnits");
            const Value* notification = findEntry(frameDict, "notification");
            // A "notification" that is not a dictionary counts as none, and the frame is still
            // added with empty user info.
            const ValueMap& userInfo = (notification && notification->getType() == Value::Type::MAP)
                                           ? notification->asValueMap()
                                           : ValueMapNull;
            if (AnimationFrame* frame =
                    AnimationFrame::create(spriteFrame, delayUnits ? delayUnits->asFloat() : 0.0f, userInfo)) {
                frames.pushBack(frame);
            }
        }

        const Value* delayPerUnit = findEntry(animation, "delayPerUnit");
        // A missing or null entry means one loop. A negative number wraps around in the cast, so
        // -1 becomes 4294967295 loops.
        const std::uint32_t loopCount = (loops && !loops->isNull()) ? static_cast<std::uint32_t>(loops->asInt()) : 1u;
        Animation* result = Animation::create(frames, delayPerUnit ? delayPerUnit->asFloat() : 0.0f, loopCount);
        if (result == nullptr) continue;
        // Set before the animation is stored, because create has no parameter for it.
        result->setRestoreOriginalFrame(restore ? restore->asBool() : false);
        addAnimation(result, name);
    }
}

}  // namespace engine
