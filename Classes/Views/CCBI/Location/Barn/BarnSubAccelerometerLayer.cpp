/*
 * Turns tilt reports into timelines for two stages of the game. initAsDetail picks a pair of
 * handlers by stage and gives them to a tilt layer, which then calls them for the sideways and the
 * up-and-down axis. The two axes share one latch: a tilt on one can allow or use up a tilt on the
 * other. In stage 2 _done stops both handlers, while in stage 7 two flags remember the side last
 * shown.
 */
#include "Classes/Views/CCBI/Location/Barn/BarnSubAccelerometerLayer.h"

#include "Classes/Common/Autoreleased.h"
#include "Classes/Views/Layer/Games/Accelerometer/accelerometer.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"

namespace Barn {

namespace {

const common::StageObserver kObservers[] = {
    {2, "S02NotGetNinzinGet", engine::notificationSelector(&BarnSubAccelerometerLayer::__callNotGetNinzinGetTimeline)},
};

}  // namespace

BarnSubAccelerometerLayer::BarnSubAccelerometerLayer() : BarnCloseUp("BarnSubAccelerometerLayer", kObservers) {}

BarnSubAccelerometerLayer* BarnSubAccelerometerLayer::create(const char* file, int priority) {
    auto* closeUp = new BarnSubAccelerometerLayer();
    // With a null file the && stops before initAsCCBFile, so nothing is read and the creation
    // fails.
    return common::autoreleasedIf(closeUp, file != nullptr && closeUp->initAsCCBFile(file, priority));
}

bool BarnSubAccelerometerLayer::initAsDetail() {
    engine::logTrace("BarnSubAccelerometerLayer::initAsDetail");
    const int stage = getStageTag();
    // Other stages succeed without a tilt layer, so getAccelerometer stays null there.
    if (stage != 2 && stage != 7) return true;
    _accelerometer = Accelerometer::accelerometer::create(this);
    if (_accelerometer == nullptr) return false;
    addChild(_accelerometer);
    if (stage == 2) {
        _accelerometer->setCallBackX(&BarnSubAccelerometerLayer::__getAccelerometerX);
        _accelerometer->setCallBackY(&BarnSubAccelerometerLayer::__getAccelerometerY);
    } else {
        _accelerometer->setCallBackX(&BarnSubAccelerometerLayer::__getAccelerometerStage07X);
        _accelerometer->setCallBackY(&BarnSubAccelerometerLayer::__getAccelerometerStage07Y);
    }
    return true;
}

// Both stage-2 handlers come here, so the flag set through setCarrotTaken must match the script's
// state before a tilt is handled.
void BarnSubAccelerometerLayer::runCarrotState() {
    if (_carrotTaken) {
        __callGetNinzinAfterTimeline();
    } else {
        __callNotGetNinzinTimeline();
    }
}

// The latch starts closed, and the left tilt that opens it also moves the
// cart and ends the handling: on a fresh close-up only that left tilt ever
// acts. A close-up restored without "done" moves the cart again.
void BarnSubAccelerometerLayer::__getAccelerometerX(bool right) {
    if (_done) return;
    if (right) {
        if (_latchClosed) return;
        _latchClosed = true;
        engine::log("BarnSubAccelerometerLayer::__getAccelerometerX ->");
        runCarrotState();
        return;
    }
    // A left tilt needs the latch closed and opens it, the reverse of a right tilt, so the two can
    // only act in turn.
    if (!_latchClosed) return;
    _latchClosed = false;
    engine::log("BarnSubAccelerometerLayer::__getAccelerometerX <-");
    // Set before the owner is told, so that isDone already answers true inside its handler and
    // later tilts are dropped.
    _done = true;
    runTimeline("MoveNiguruma");
    // Holds a reference so that the close-up outlives the call even if the owner lets go of it.
    const engine::RefPtr keep(this);
    _moved(true);
}

void BarnSubAccelerometerLayer::__getAccelerometerY(bool under) {
    if (_done || _latchClosed) return;
    // Either direction uses up the latch, but only a top tilt replays the carrot's state.
    _latchClosed = true;
    if (!under) runCarrotState();
}

// A sideways tilt opens the latch for one top tilt, which puts the picture
// back.
void BarnSubAccelerometerLayer::__getAccelerometerStage07X(bool right) {
    // The latch opens before the side is checked. A second right tilt in a row therefore plays
    // nothing, yet still allows one more top tilt.
    _latchClosed = false;
    if (right) {
        if (_rightShown) return;
        _rightShown = true;
        _leftShown = false;
        engine::log("BarnSubAccelerometerLayer::__getAccelerometerX --------->");
        __callRightAccelerometerTimeline();
        return;
    }
    if (_leftShown) return;
    _leftShown = true;
    _rightShown = false;
    engine::log("BarnSubAccelerometerLayer::__getAccelerometerX <---------");
    __callLeftAccelerometerTimeline();
}

void BarnSubAccelerometerLayer::__getAccelerometerStage07Y(bool under) {
    if (_latchClosed) return;
    // A downward tilt also uses up the latch. After right, under, top the picture stays right,
    // because the top tilt finds the latch closed.
    _latchClosed = true;
    if (!under) runTimeline("Default Timeline");
}

void BarnSubAccelerometerLayer::__callNotGetNinzinTimeline() { runTimeline("NotGetNinzin"); }
void BarnSubAccelerometerLayer::__callGetNinzinAfterTimeline() { runTimeline("GetNinzinAfter"); }
void BarnSubAccelerometerLayer::__callNotGetNinzinGetTimeline(engine::Ref*) { runTimeline("NotGetNinzinGet"); }
void BarnSubAccelerometerLayer::__callRightAccelerometerTimeline() { runTimeline("RightAccelerometer"); }
void BarnSubAccelerometerLayer::__callLeftAccelerometerTimeline() { runTimeline("LeftAccelerometer"); }

}  // namespace Barn
