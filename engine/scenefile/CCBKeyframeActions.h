#pragma once

// The actions that timelines are built from where the engine's own do not
// fit: sprite-frame swaps, sound keyframes, rotations that start from the
// node's current angle, and the instant easing.

#include <string>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/RefPtr.h"

namespace engine {
class SpriteFrame;
}

namespace engine::scenefile {

// Shows a sprite frame on the target sprite.
class CCBSetSpriteFrame : public ActionInstant {
public:
    static CCBSetSpriteFrame* create(SpriteFrame* spriteFrame);

    bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    ~CCBSetSpriteFrame() override;

    CCBSetSpriteFrame* clone() const override;
    CCBSetSpriteFrame* reverse() const override;
    // Nothing when the frame is null or the target is no sprite.
    void update(float t) override;
    // A picture swapped on a node that is not drawn shows nothing.
    float quietAfter(float at, bool unseen) const override;

protected:
    CCBSetSpriteFrame() = default;

    RefPtr<SpriteFrame> _spriteFrame;
};

// Plays a sound effect once through the audio facade. The pitch, pan and
// gain of the keyframe are kept for whoever asks, but the effect always
// plays at pitch 1, pan 0 and gain 1, the way the scene files' sounds have
// always been heard.
class CCBSoundEffect : public ActionInstant {
public:
    static CCBSoundEffect* create(const std::string& file, float pitch, float pan, float gain);

    bool initWithSoundFile(const std::string& file, float pitch, float pan, float gain);

    CCBSoundEffect* clone() const override;
    CCBSoundEffect* reverse() const override;
    void update(float t) override;

    const std::string& getSoundFile() const { return _soundFile; }
    float getPitch() const { return _pitch; }
    float getPan() const { return _pan; }
    float getGain() const { return _gain; }

protected:
    CCBSoundEffect() = default;

    std::string _soundFile;
    float _pitch = 1.0f;
    float _pan = 0.0f;
    float _gain = 1.0f;
};

// Turns the target from the angle it has when the action starts to a
// destination angle; the X and Y forms turn only that rotation angle.
class CCBRotateTo : public ActionInterval {
public:
    static CCBRotateTo* create(float duration, float angle);

    bool initWithDuration(float duration, float angle);

    CCBRotateTo* clone() const override;
    // None: null.
    CCBRotateTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    bool movesOnlyItsTarget() const override { return true; }
    CCBRotateTo() = default;

    virtual float currentAngle(Node* target) const;
    virtual void applyAngle(Node* target, float angle);

    float _startAngle = 0.0f;
    float _dstAngle = 0.0f;
    float _diffAngle = 0.0f;
};

class CCBRotateXTo : public CCBRotateTo {
public:
    static CCBRotateXTo* create(float duration, float angle);

    CCBRotateXTo* clone() const override;
    CCBRotateXTo* reverse() const override;

protected:
    CCBRotateXTo() = default;

    float currentAngle(Node* target) const override;
    void applyAngle(Node* target, float angle) override;
};

class CCBRotateYTo : public CCBRotateTo {
public:
    static CCBRotateYTo* create(float duration, float angle);

    CCBRotateYTo* clone() const override;
    CCBRotateYTo* reverse() const override;

protected:
    CCBRotateYTo() = default;

    float currentAngle(Node* target) const override;
    void applyAngle(Node* target, float angle) override;
};

// Jumps the inner action to its end value as soon as the segment starts
// and holds it there.
class CCBEaseInstant : public ActionEase {
public:
    static CCBEaseInstant* create(ActionInterval* action);

    CCBEaseInstant* clone() const override;
    CCBEaseInstant* reverse() const override;
    void update(float t) override;

protected:
    CCBEaseInstant() = default;
};

}  // namespace engine::scenefile
