#pragma once

#include <string>

#include "engine/core/Map.h"
#include "engine/core/Ref.h"
#include "engine/core/Value.h"
#include "engine/sprites/Animation.h"

namespace engine {

// The process-wide table of named frame animations, filled by hand or from
// animation property lists in two formats. Frames are looked up in the
// sprite-frame cache; names it does not know are left out. A name added
// twice keeps the later animation. Main thread only.
//
// Animation files are outside input: entries of the wrong kind and missing
// required keys are skipped with a log line.
class AnimationCache : public Ref {
public:
    static AnimationCache* getInstance();
    static void destroyInstance();

    ~AnimationCache() override = default;

    bool init() { return true; }

    void addAnimation(Animation* animation, const std::string& name);
    Animation* getAnimation(const std::string& name) const { return _animations.at(name); }
    void removeAnimation(const std::string& name) { _animations.erase(name); }

    // Sprite sheets that the file names are taken relative to the file.
    void addAnimationsWithFile(const std::string& plist);
    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);

private:
    AnimationCache() = default;

    // "frames": list of frame names, "delay": seconds per frame.
    void parseVersion1(const ValueMap& animations);
    // "frames": list of frame dictionaries with delay units, plus loops,
    // "delayPerUnit" and "restoreOriginalFrame".
    void parseVersion2(const ValueMap& animations);

    Map<std::string, Animation*> _animations;
};

}  // namespace engine
