/*
 * Creates and copies the single steps of an animation, each holding a counted reference to its
 * sprite frame.
 */
#include "engine/sprites/AnimationFrame.h"

#include <new>

#include "engine/sprites/SpriteFrame.h"

namespace engine {

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    auto* frame = new (std::nothrow) AnimationFrame();
    if (frame == nullptr) return nullptr;
    frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
    frame->autorelease();
    return frame;
}

// Defined here because the RefPtr member needs the full SpriteFrame type to release it, and the
// header only declares that class.
AnimationFrame::~AnimationFrame() = default;

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    _userInfo = userInfo;
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame) { _spriteFrame = frame; }

AnimationFrame* AnimationFrame::clone() const {
    // The sprite frame is cloned too, so the copy does not share it with the original; a step
    // without one gives a copy without one.
    return create(_spriteFrame ? _spriteFrame->clone() : nullptr, _delayUnits, _userInfo);
}

}  // namespace engine
