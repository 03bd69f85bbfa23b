#pragma once

// The tilt layer: turns the accelerometer's samples into at most one
// direction event per second for its owner. Once a second it looks at the
// last sample, rounds each component to a whole g (so a component counts
// from half a g on) and reports the first axis that is tilted: x (left or
// right) before y (top or under) before z (back or front). A sideways tilt
// therefore hides any other tilt of the same second.
//
// Each axis has its own handler, a member function of the owner taking the
// direction (false for left, top and back; true for right, under and
// front). An axis without a handler drops its events after the log line.

#include "Classes/Common/Handler.h"
#include "engine/scene/Layer.h"

namespace Accelerometer {

class accelerometer : public engine::Layer {
public:
    using DirectionHandler = common::Handler<bool>;

    // Samples arrive only while the layer is in the running scene.
    static accelerometer* create(engine::Ref* owner);
    virtual bool init(engine::Ref* owner);

    virtual void setCallBackX(const DirectionHandler& handler) { _x = handler; }
    virtual void setCallBackY(const DirectionHandler& handler) { _y = handler; }
    virtual void setCallBackZ(const DirectionHandler& handler) { _z = handler; }
    // The handler is a member function of the owner's class.
    template <class Owner>
    void setCallBackX(void (Owner::*handler)(bool)) {
        setCallBackX(ownerHandler(handler));
    }
    template <class Owner>
    void setCallBackY(void (Owner::*handler)(bool)) {
        setCallBackY(ownerHandler(handler));
    }
    template <class Owner>
    void setCallBackZ(void (Owner::*handler)(bool)) {
        setCallBackZ(ownerHandler(handler));
    }

    void onAcceleration(engine::Acceleration* acceleration, engine::Event* event) override;
    void checkDirection(float elapsed);

    void onEnter() override;
    void onExit() override;

    float sampleX() const { return _sampleX; }
    float sampleY() const { return _sampleY; }
    float sampleZ() const { return _sampleZ; }

protected:
    accelerometer() = default;

private:
    using engine::Layer::init;

    // A handler on an owner of another class than the function's is no
    // handler: it is refused with a log line.
    template <class Owner>
    DirectionHandler ownerHandler(void (Owner::*handler)(bool)) const {
        auto* owner = dynamic_cast<Owner*>(_owner);
        if (owner == nullptr) {
            engine::logError("accelerometer: the owner cannot take this handler; it is left out");
            return {};
        }
        return DirectionHandler(owner, handler);
    }

    float _sampleX = 0;
    float _sampleY = 0;
    float _sampleZ = 0;
    engine::Ref* _owner = nullptr;  // not retained: the owner holds the layer
    DirectionHandler _x;
    DirectionHandler _y;
    DirectionHandler _z;
};

}  // namespace Accelerometer
