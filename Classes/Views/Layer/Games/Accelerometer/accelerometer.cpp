/*
 * Keeps only the newest reading and judges it on a timer, so sampling and reporting run at
 * separate rates. onAcceleration overwrites three fields with each sample; checkDirection reads
 * them once a second and calls at most one handler. Tilts that come and go between two checks are
 * never reported, while a tilt that is held is reported again at each check. init must run before
 * a handler is set from a member function, because that conversion reads the owner.
 */
#include "Classes/Views/Layer/Games/Accelerometer/accelerometer.h"

#include <cmath>

#include "Classes/Common/Autoreleased.h"
#include "engine/core/Acceleration.h"
#include "engine/scene/Scheduler.h"

namespace Accelerometer {

namespace {

constexpr double kSampleInterval = 1.0 / 60;
constexpr float kCheckInterval = 1.0f;

// The whole number of g nearest to a component, halves away from zero.
int wholeG(float component) { return static_cast<int>(std::round(component)); }

}  // namespace

accelerometer* accelerometer::create(engine::Ref* owner) {
    engine::logTrace("accelerometer::create");
    auto* layer = new accelerometer();
    return common::autoreleasedIf(layer, layer->init(owner));
}

bool accelerometer::init(engine::Ref* owner) {
    _owner = owner;
    if (!engine::Layer::init()) return false;
    engine::logTrace("accelerometer::init");
    setAccelerometerEnabled(true);
    setAccelerometerInterval(kSampleInterval);
    schedule(engine::scheduleSelector(&accelerometer::checkDirection), kCheckInterval);
    return true;
}

void accelerometer::onAcceleration(engine::Acceleration* acceleration, engine::Event*) {
    _sampleX = static_cast<float>(acceleration->x);
    _sampleY = static_cast<float>(acceleration->y);
    _sampleZ = static_cast<float>(acceleration->z);
}

void accelerometer::checkDirection(float) {
    struct Rule {
        int whole;
        const char* negativeLog;
        const char* positiveLog;
        const DirectionHandler& handler;
    };
    // The backspaces are part of the line the top tilt has always logged.
    const Rule rules[] = {
        {wholeG(_sampleX), "Left->false", "Right->true", _x},
        {wholeG(_sampleY), "\b\b\bTop->false", "Under->true", _y},
        {wholeG(_sampleZ), "Back->false", "Front->true", _z},
    };
    // The order of the table is the priority. With x 0.6, y -0.9 and z 0.2 the whole numbers are
    // 1, -1 and 0: x logs "Right->true", its handler gets true, and the return keeps y from being
    // looked at.
    for (const Rule& rule : rules) {
        if (rule.whole == 0) continue;
        const bool positive = rule.whole > 0;
        engine::log("%s", positive ? rule.positiveLog : rule.negativeLog);
        if (_owner != nullptr) rule.handler(positive);
        return;
    }
}

void accelerometer::onEnter() { engine::Layer::onEnter(); }

void accelerometer::onExit() { engine::Layer::onExit(); }

}  // namespace Accelerometer
