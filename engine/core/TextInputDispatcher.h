#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/TextInputDelegate.h"

namespace engine {

// Carries typed text and the keyboard's show and hide notices from the
// window shell to the text-input delegates: text and deletions go to the
// one delegate attached now, notices to every delegate in the order they
// joined. Main thread only.
class TextInputDispatcher {
public:
    // Built on first use, destroyed at process exit.
    static TextInputDispatcher* getInstance();
    ~TextInputDispatcher();
    TextInputDispatcher(const TextInputDispatcher&) = delete;
    TextInputDispatcher& operator=(const TextInputDispatcher&) = delete;

    // From the window shell. Null or empty text does nothing.
    void dispatchInsertText(const char* text, std::size_t length);
    void dispatchDeleteBackward();
    void dispatchKeyboardWillShow(KeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(KeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(KeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(KeyboardNotificationInfo& info);

    // The attached delegate's text; empty when none is attached.
    const std::string& getContentText();
    bool isAnyDelegateAttachedWithIME() const;
    TextInputDelegate* getAttachedDelegate() const;
    bool hasDelegate(const TextInputDelegate* delegate) const;

protected:
    friend class TextInputDelegate;

    TextInputDispatcher();

    // Joining twice, or with null, does nothing. Leaving drops the
    // attachment without asking: the delegate may be half destroyed.
    void addDelegate(TextInputDelegate* delegate);
    void removeDelegate(TextInputDelegate* delegate);

    // Attaching needs a delegate that has joined and agrees, and the one
    // attached now (if another) must agree to let go; the old one hears
    // didDetach, then the new one didAttach. Attaching the attached
    // delegate again succeeds without asking.
    bool attachDelegateWithIME(TextInputDelegate* delegate);
    // Only the attached delegate can detach, and only when it agrees.
    bool detachDelegateWithIME(TextInputDelegate* delegate);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
