#include "engine/scenefile/CCBSequence.h"

#include <cmath>
#include <new>

#include "engine/core/Macros.h"

namespace engine::scenefile {

CCBSequence* CCBSequence::create() {
    auto* sequence = new (std::nothrow) CCBSequence();
    if (sequence != nullptr) sequence->autorelease();
    return sequence;
}

CCBSequence::~CCBSequence() {
    ENGINE_SAFE_RELEASE(_callbackChannel);
    ENGINE_SAFE_RELEASE(_soundChannel);
}

void CCBSequence::setDuration(float duration) {
    _duration = (std::isfinite(duration) && duration > 0.0f) ? duration : 0.0f;
}

void CCBSequence::setCallbackChannel(CCBSequenceProperty* channel) {
    ENGINE_SAFE_RETAIN(channel);
    ENGINE_SAFE_RELEASE(_callbackChannel);
    _callbackChannel = channel;
}

void CCBSequence::setSoundChannel(CCBSequenceProperty* channel) {
    ENGINE_SAFE_RETAIN(channel);
    ENGINE_SAFE_RELEASE(_soundChannel);
    _soundChannel = channel;
}

}  // namespace engine::scenefile
