#pragma once

// The Barn's two close-ups worked by tilting the device, each with a tilt
// layer of its own:
//
// - stage 2 ("sub001Stage02Popup02.ccbi"): the cart. A fresh close-up
//   answers only a left tilt, which moves the cart ("MoveNiguruma"), tells
//   the script and ends the tilt handling. The script restores a close-up it
//   opens again with the state timelines and the two flags.
// - stage 7 ("sub001Stage07Popup04.ccbi"): a picture that swings right or
//   left, each side only after it last swung to the other; a top tilt after a
//   sideways one puts it back ("Default Timeline").

#include "Classes/Common/Handler.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubPopupLayers.h"

namespace Accelerometer {
class accelerometer;
}

namespace Barn {

class BarnSubAccelerometerLayer : public BarnCloseUp {
public:
    static BarnSubAccelerometerLayer* create(const char* file, int priority);
    bool initAsDetail() override;

    // Stage 2: told with true once the cart has moved.
    void setCallBackMoved(const common::Handler<bool>& handler) { _moved = handler; }
    template <class T, class Owner>
    void setCallBackMoved(T* target, void (Owner::*handler)(bool)) {
        _moved = common::Handler<bool>(target, handler);
    }
    void setCarrotTaken(bool taken) { _carrotTaken = taken; }
    void setDone(bool done) { _done = done; }
    bool isDone() const { return _done; }

    // The tilt handlers of each stage: true is right or under, false left
    // or top.
    void __getAccelerometerX(bool right);
    void __getAccelerometerY(bool under);
    void __getAccelerometerStage07X(bool right);
    void __getAccelerometerStage07Y(bool under);

    // State timelines for the stage-2 script; the notification's selector.
    void __callNotGetNinzinTimeline();
    void __callGetNinzinAfterTimeline();
    void __callNotGetNinzinGetTimeline(engine::Ref* sender = nullptr);
    void __callRightAccelerometerTimeline();
    void __callLeftAccelerometerTimeline();

    // Null in the stages that tilt nothing.
    Accelerometer::accelerometer* getAccelerometer() const { return _accelerometer; }

protected:
    BarnSubAccelerometerLayer();

private:
    // The carrot's state: taken, or lying where the cart left it.
    void runCarrotState();

    bool _carrotTaken = false;
    bool _done = false;
    bool _latchClosed = true;  // one latch for both axes
    common::Handler<bool> _moved;
    bool _rightShown = false;
    bool _leftShown = false;
    Accelerometer::accelerometer* _accelerometer = nullptr;  // a child
};

}  // namespace Barn
