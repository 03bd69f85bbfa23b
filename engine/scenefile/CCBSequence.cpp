/*
 * Hands out autoreleased sequences and keeps their durations finite and never negative.
 */
#include "engine/scenefile/CCBSequence.h"

#include <cmath>
#include <new>

namespace engine::scenefile {

CCBSequence* CCBSequence::create() {
    auto* sequence = new (std::nothrow) CCBSequence();
    if (sequence != nullptr) sequence->autorelease();
    return sequence;
}

CCBSequence::~CCBSequence() = default;

void CCBSequence::setDuration(float duration) {
    // The finite test also turns away positive infinity, which the comparison alone would let
    // through: -2, NaN and infinity all become 0, while 1.5 stays 1.5.
    _duration = (std::isfinite(duration) && duration > 0.0f) ? duration : 0.0f;
}

void CCBSequence::setCallbackChannel(CCBSequenceProperty* channel) { _callbackChannel = channel; }

void CCBSequence::setSoundChannel(CCBSequenceProperty* channel) { _soundChannel = channel; }

}  // namespace engine::scenefile
