/*
 * Creates frame animations, adding up their delay units once so that the duration needs no walk
 * over the frames.
 */
#include "engine/sprites/Animation.h"

#include <new>

namespace engine {

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, std::uint32_t loops) {
    auto* animation = new (std::nothrow) Animation();
    if (animation == nullptr) return nullptr;
    animation->initWithAnimationFrames(frames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                        std::uint32_t loops) {
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    _frames = frames;
    // Adds to the field's initial 0, so this is to run once per animation. Frames of 1, 2 and 1
    // units give 4, which at 0.1 seconds per unit lasts 0.4 seconds.
    for (AnimationFrame* frame : _frames) _totalDelayUnits += frame->getDelayUnits();
    return true;
}

Animation* Animation::clone() const {
    Animation* copy = create(_frames, _delayPerUnit, _loops);
    // create does not take this flag, so it is carried over separately.
    if (copy) copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    return copy;
}

}  // namespace engine
