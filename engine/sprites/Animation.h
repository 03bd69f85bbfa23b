#pragma once

#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/core/Vector.h"
#include "engine/sprites/AnimationFrame.h"

namespace engine {

// A frame animation: frames in playing order, the seconds of one delay unit,
// a loop count and whether the sprite gets its earlier frame back at the
// end. Unchanged after creation.
class Animation : public Ref, public Clonable {
public:
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit, std::uint32_t loops = 1);

    Animation() = default;
    ~Animation() override = default;

    bool initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit, std::uint32_t loops);

    // A new autoreleased animation sharing this one's frame objects.
    Animation* clone() const override;

    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    float getTotalDelayUnits() const { return _totalDelayUnits; }
    std::uint32_t getLoops() const { return _loops; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }
    // Seconds: total delay units times the seconds of one unit.
    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }

private:
    float _totalDelayUnits = 0;
    float _delayPerUnit = 0;
    Vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame = false;
    std::uint32_t _loops = 0;
};

}  // namespace engine
