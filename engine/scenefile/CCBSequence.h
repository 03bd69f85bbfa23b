#pragma once

// One named timeline of a document.

#include <string>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/scenefile/CCBSequenceProperty.h"

namespace engine::scenefile {

class CCBSequence : public Ref {
public:
    static CCBSequence* create();

    CCBSequence() = default;
    ~CCBSequence() override;

    // Seconds. A duration that is not a finite number, or is negative, is
    // taken as 0: the completion step would otherwise never come or come
    // at a nonsense time.
    float getDuration() const { return _duration; }
    void setDuration(float duration);

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }

    int getSequenceId() const { return _sequenceId; }
    void setSequenceId(int id) { _sequenceId = id; }

    // The sequence started when this one completes; -1 for none.
    int getChainedSequenceId() const { return _chainedSequenceId; }
    void setChainedSequenceId(int id) { _chainedSequenceId = id; }

    // Retained; null when the file has no such keyframes.
    CCBSequenceProperty* getCallbackChannel() const { return _callbackChannel.get(); }
    void setCallbackChannel(CCBSequenceProperty* channel);
    CCBSequenceProperty* getSoundChannel() const { return _soundChannel.get(); }
    void setSoundChannel(CCBSequenceProperty* channel);

private:
    float _duration = 0.0f;
    std::string _name;
    int _sequenceId = 0;
    int _chainedSequenceId = -1;
    RefPtr<CCBSequenceProperty> _callbackChannel;
    RefPtr<CCBSequenceProperty> _soundChannel;
};

}  // namespace engine::scenefile
