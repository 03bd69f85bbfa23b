/*
 * Registers four input listeners ahead of the scenes' own and tallies what each one hears. The
 * lambdas given to the dispatcher hold a plain pointer to this object and are not removed here, so
 * it has to outlive them. The dispatcher's events and the text-input calls change only counters,
 * the key list, the last tilt and the typed text, and print turns these into five lines at any
 * moment without changing them. A second attach would register a second set of listeners on the
 * same counters.
 */
#include "InputLog.h"

#include <vector>

#include "engine/core/Acceleration.h"
#include "engine/core/Device.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerAcceleration.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Log.h"
#include "engine/core/Touch.h"
#include "engine/scene/Director.h"

using engine::Event;
using engine::Touch;

void InputLog::attach() {
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();

    auto* single = engine::EventListenerTouchOneByOne::create();
    single->onTouchBegan = [this](Touch* touch, Event*) {
        ++_single.began;
        logTouch("began", touch);
        return true;  // claims every touch, without swallowing it
    };
    single->onTouchMoved = [this](Touch*, Event*) { ++_single.moved; };
    single->onTouchEnded = [this](Touch* touch, Event*) {
        ++_single.ended;
        logTouch("ended", touch);
    };
    single->onTouchCancelled = [this](Touch*, Event*) { ++_single.cancelled; };
    dispatcher->addEventListenerWithFixedPriority(single, kBeforeEveryScene);

    auto* multi = engine::EventListenerTouchAllAtOnce::create();
    // One call may bring several touches: a call with three adds 1 to began and 3 to
    // _multiTouches.
    multi->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event*) {
        ++_multi.began;
        _multiTouches += static_cast<int>(touches.size());
    };
    multi->onTouchesMoved = [this](const std::vector<Touch*>&, Event*) { ++_multi.moved; };
    multi->onTouchesEnded = [this](const std::vector<Touch*>&, Event*) { ++_multi.ended; };
    multi->onTouchesCancelled = [this](const std::vector<Touch*>&, Event*) { ++_multi.cancelled; };
    dispatcher->addEventListenerWithFixedPriority(multi, kBeforeEveryScene);

    auto* keys = engine::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](engine::EventKeyboard::KeyCode code, Event*) { notePressed(code); };
    keys->onKeyReleased = [this](engine::EventKeyboard::KeyCode, Event*) { ++_released; };
    dispatcher->addEventListenerWithFixedPriority(keys, kBeforeEveryScene);

    // Only the newest sample is kept, each one overwriting the last; the values stay zero until
    // the first arrives.
    auto* tilt = engine::EventListenerAcceleration::create([this](engine::Acceleration* sample, Event*) {
        ++_samples;
        _lastSample[0] = sample->x;
        _lastSample[1] = sample->y;
        _lastSample[2] = sample->z;
    });
    dispatcher->addEventListenerWithFixedPriority(tilt, kBeforeEveryScene);
    engine::Device::setAccelerometerEnabled(true);

    attachWithIME();
}

void InputLog::notePressed(engine::EventKeyboard::KeyCode code) {
    engine::log("input: key %d pressed", static_cast<int>(code));
    // The count from before this press is compared, so presses 1 to 32 are listed and the 33rd,
    // which sees 32, is counted and logged but not listed.
    if (_pressed++ >= kListedKeys) return;
    if (!_keys.empty()) _keys += ",";
    _keys += std::to_string(static_cast<int>(code));
}

void InputLog::logTouch(const char* phase, engine::Touch* touch) {
    const engine::Vec2 at = touch->getLocation();
    engine::log("input: touch %s at (%.0f, %.0f)", phase, static_cast<double>(at.x), static_cast<double>(at.y));
}

// Takes exactly length bytes, so the text need not end in a zero.
void InputLog::insertText(const char* text, std::size_t length) { _text.append(text, length); }

// Nothing is taken off _text: the summary shows all that was typed, with the deletions beside it.
void InputLog::deleteBackward() { ++_deletions; }

void InputLog::print(std::FILE* out) const {
    std::fprintf(out, "input: touch one-by-one: began %d, moved %d, ended %d, cancelled %d\n", _single.began,
                 _single.moved, _single.ended, _single.cancelled);
    std::fprintf(out, "input: touch all-at-once: began %d (%d touches), moved %d, ended %d, cancelled %d\n",
                 _multi.began, _multiTouches, _multi.moved, _multi.ended, _multi.cancelled);
    // A copy, so that the ending is not added to _keys itself: after 40 presses it reads as 32
    // codes and ",... 8 more".
    std::string keys = _keys;
    if (_pressed > kListedKeys) keys += ",... " + std::to_string(_pressed - kListedKeys) + " more";
    std::fprintf(out, "input: keyboard: pressed %d [%s], released %d\n", _pressed, keys.c_str(), _released);
    std::fprintf(out, "input: acceleration: %d samples, last (%.2f, %.2f, %.2f)\n", _samples, _lastSample[0],
                 _lastSample[1], _lastSample[2]);
    // Line breaks, quotes and backslashes are escaped so that they neither split the summary line
    // nor look like its closing quote: a"b is shown as a\"b.
    std::string shown;
    for (char c : _text) {
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '"' || c == '\\') {
            shown += '\\';
            shown += c;
        } else {
            shown += c;
        }
    }
    std::fprintf(out, "input: text: \"%s\", %d deletions\n", shown.c_str(), _deletions);
}
