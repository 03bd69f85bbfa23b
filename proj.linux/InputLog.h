#pragma once

#include <cstdio>
#include <string>

#include "engine/core/EventKeyboard.h"
#include "engine/core/TextInputDelegate.h"

namespace engine {
class Touch;
}  // namespace engine

// Listeners that count what an input script reaches, whatever scene runs,
// so that an unattended run can show which listeners received what. They
// hear input before the scenes' own listeners and never take a touch from
// them. Touches and key presses are also logged as they come ("input: touch
// began at (X, Y)", scene points), for play-through scripts to expect.
class InputLog : public engine::TextInputDelegate {
public:
    // Registers a one-by-one touch listener, an all-at-once touch listener,
    // a keyboard listener and an acceleration listener for the whole run,
    // turns the accelerometer on and takes the keyboard.
    void attach();
    // The summary: what each listener received. The keys pressed are listed
    // by code up to kListedKeys, then only counted: a script or a monkey
    // may press thousands.
    void print(std::FILE* out) const;

    static constexpr int kListedKeys = 32;
    // What the keyboard listener does with a press: counted, listed, logged.
    void notePressed(engine::EventKeyboard::KeyCode code);

protected:
    void insertText(const char* text, std::size_t length) override;
    void deleteBackward() override;

private:
    // A negative fixed priority comes before every scene's listeners.
    static constexpr int kBeforeEveryScene = -1000;

    static void logTouch(const char* phase, engine::Touch* touch);

    struct Phases {
        int began = 0;
        int moved = 0;
        int ended = 0;
        int cancelled = 0;
    };
    Phases _single;
    Phases _multi;
    int _multiTouches = 0;
    int _pressed = 0;
    int _released = 0;
    std::string _keys;
    int _samples = 0;
    double _lastSample[3] = {0.0, 0.0, 0.0};
    std::string _text;
    int _deletions = 0;
};
