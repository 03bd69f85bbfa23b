#pragma once

// The keyframes of one animated property of one node in one sequence, or a
// sequence's callback or sound channel.

#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Vector.h"
#include "engine/scenefile/CCBKeyframe.h"

namespace engine::scenefile {

class CCBSequenceProperty : public Ref {
public:
    static CCBSequenceProperty* create();

    CCBSequenceProperty();
    ~CCBSequenceProperty() override;

    virtual bool init();

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }

    // The property type number of the file.
    int getType() const { return _type; }
    void setType(int type) { _type = type; }

    // In file order; the list retains them.
    Vector<CCBKeyframe*>& getKeyframes() { return _keyframes; }
    const Vector<CCBKeyframe*>& getKeyframes() const { return _keyframes; }

private:
    std::string _name;
    int _type = 0;
    Vector<CCBKeyframe*> _keyframes;
};

}  // namespace engine::scenefile
