#pragma once

// The window's close button over every frame a stage test plays. After
// each frame it reads the answer a request would get then
// (GamePlayLayerCommon::closeAnswer, the one place the game decides it)
// and holds it to its promise:
// - a wait (the stage heading for its end by itself) ends within
//   kAnswerWithin frames, asked or with the stage gone, whatever the
//   player does;
// - where the answer is to ask, a real request sent through the window's
//   event path at that moment draws the question then: at every
//   kSampleEvery-th frame, and at the first frame of each ask after
//   another answer, above all else the stage shows. The box is taken away as No takes it, in the same
//   moment, so that the play goes on as the test plays it.
// A request while the stage is being left closes the game, and one that
// waits may end it with the stage: those are sent for real by the stage
// ends tests, not here, where they would end the play.

#include <algorithm>
#include <string>

#include "Classes/AppDelegate.h"
#include "Classes/Views/Layer/Games/Config/BackTopBox.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "engine/core/RefPtr.h"
#include "engine/platform/linux/GLView.h"
#include "engine/scene/Director.h"
#include "support/game/FindNode.h"
#include "support/game/GameDriver.h"

namespace testing_support {

class CloseAnswerSweep {
public:
    using Answer = GamePlay::GamePlayLayerCommon::CloseAnswer;
    // A wait lasts the black that ends a stage, to its saved end (1.5 s to
    // 1.8 s in the stages' tests).
    static constexpr int kAnswerWithin = 2 * GameDriver::kFramesPerSecond;
    static constexpr int kSampleEvery = 60;

    explicit CloseAnswerSweep(GameDriver& driver) : _driver(driver) {}

    void afterFrame() {
        const Answer answer = GamePlay::GamePlayLayerCommon::closeAnswer();
        const long frame = _driver.frame();
        ++_frames;
        if (answer == Answer::Wait) {
            if (++_waited == kAnswerWithin + 1) fault(frame - kAnswerWithin, "a wait longer than the bound");
        } else {
            _waited = 0;
        }
        _longestWait = std::max(_longestWait, _waited);
        if (_realRequests && answer == Answer::Ask && (_last != Answer::Ask || frame % kSampleEvery == 0)) {
            askForReal(frame);
        }
        _last = answer;
    }

    // A test that counts what the frames decode turns the real requests
    // off: the box decodes its pictures when the stage has let them go.
    void setRealRequests(bool on) { _realRequests = on; }

    const std::string& faults() const { return _faults; }
    int framesSeen() const { return _frames; }
    int longestWait() const { return _longestWait; }
    int realRequests() const { return _sent; }

private:
    void askForReal(long frame) {
        engine::Scene* scene = _driver.runningScene();
        if (findNode<GamePlay::BackTopBox>(scene) != nullptr) return;  // the test's own box
        ++_sent;
        {
            AppDelegate application;  // hears the window's requests
            _driver.requestCloseBetweenFrames();
        }
        GamePlay::BackTopBox* box = findNode<GamePlay::BackTopBox>(scene);
        if (_driver.view()->isQuitRequested() || _driver.director()->isEndRequested()) {
            fault(frame, "an ask that closed the game");
            return;
        }
        if (box == nullptr || !box->isVisible()) {
            fault(frame, "an ask that drew no question");
            return;
        }
        // Drawn: over everything else the stage shows.
        for (const engine::Node* beside : box->getParent()->getChildren()) {
            if (beside != box && beside->isVisible() && beside->getLocalZOrder() > box->getLocalZOrder()) {
                fault(frame, "a question drawn under something of the stage");
                break;
            }
        }
        const engine::RefPtr keep(box);
        box->hide();  // no, without its button's sound
        if (GamePlay::GamePlayLayerCommon::closeAnswer() != Answer::Ask) fault(frame, "no left the request standing");
    }

    void fault(long frame, const char* what) {
        _faults += "frame " + std::to_string(frame) + " (" + _driver.destination() + "): " + what + "\n";
    }

    GameDriver& _driver;
    Answer _last = Answer::Close;
    int _waited = 0;
    int _longestWait = 0;
    int _frames = 0;
    int _sent = 0;
    bool _realRequests = true;
    std::string _faults;
};

}  // namespace testing_support
