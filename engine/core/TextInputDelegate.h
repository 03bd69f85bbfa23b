#pragma once

#include <cstddef>
#include <string>

#include "engine/core/Geometry.h"

namespace engine {

// What the window shell tells about the on-screen keyboard with each notice:
// its frame before and after the animation, in design points, and how long
// the animation takes.
struct KeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0.0f;
};

// A receiver of typed text, such as a text field. A delegate joins the text
// input dispatcher when it is constructed and leaves it when it is
// destroyed; while it is attached it receives the text the user types, and
// every delegate hears the keyboard's show and hide notices.
class TextInputDelegate {
public:
    TextInputDelegate();
    virtual ~TextInputDelegate();
    TextInputDelegate(const TextInputDelegate&) = delete;
    TextInputDelegate& operator=(const TextInputDelegate&) = delete;

    // Takes the keyboard: becomes the attached delegate and opens the
    // keyboard. False when this delegate or the one attached now refuses.
    virtual bool attachWithIME();
    // Gives the keyboard up and closes it. False when not attached or when
    // this delegate refuses.
    virtual bool detachWithIME();

protected:
    friend class TextInputDispatcher;

    // Asked before attaching and detaching; both agree by default.
    virtual bool canAttachWithIME() { return true; }
    virtual bool canDetachWithIME() { return true; }
    // Told after the change took place.
    virtual void didAttachWithIME() {}
    virtual void didDetachWithIME() {}

    // UTF-8 text, length in bytes; never empty.
    virtual void insertText(const char* text, std::size_t length) {}
    virtual void deleteBackward() {}
    virtual const std::string& getContentText();

    virtual void keyboardWillShow(KeyboardNotificationInfo& info) {}
    virtual void keyboardDidShow(KeyboardNotificationInfo& info) {}
    virtual void keyboardWillHide(KeyboardNotificationInfo& info) {}
    virtual void keyboardDidHide(KeyboardNotificationInfo& info) {}
};

}  // namespace engine
