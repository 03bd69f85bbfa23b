/*
 * Tracks the living text-input delegates and which of them holds the keyboard, and routes the
 * shell's events to them. A delegate joins in its constructor and leaves in its destructor. Its
 * attachWithIME and detachWithIME first have the dispatcher change the attachment, and touch the
 * keyboard only if that succeeded. Typed text then reaches the attached delegate alone, while
 * keyboard notices go through notifyAll to the whole list.
 */
#include "engine/core/TextInputDispatcher.h"

#include <algorithm>
#include <list>
#include <vector>

#include "engine/core/GLViewProtocol.h"
#include "engine/scene/Director.h"

namespace engine {

// Both members hold plain pointers that own nothing. The attached one is null or also in the list:
// attaching requires membership, and leaving clears it.
struct TextInputDispatcher::Impl {
    std::list<TextInputDelegate*> delegates;
    TextInputDelegate* attached = nullptr;
};

namespace {

// Without a director or a view the request is dropped, and the attach or detach that led here
// still reports success.
void setKeyboardOpen(bool open) {
    Director* director = Director::peekInstance();
    if (director == nullptr) return;
    if (GLViewProtocol* view = director->getOpenGLView()) view->setIMEKeyboardState(open);
}

// Callers hand this text on by reference, so it must outlive the call; a local string would
// dangle.
const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

}  // namespace

// ------------------------------------------------------------- delegate

TextInputDelegate::TextInputDelegate() { TextInputDispatcher::getInstance()->addDelegate(this); }

TextInputDelegate::~TextInputDelegate() {
    // The dispatcher must never call a destroyed delegate.
    TextInputDispatcher::getInstance()->removeDelegate(this);
}

// When the keyboard passes from one delegate to another, only the open request is sent, with no
// close in between.
bool TextInputDelegate::attachWithIME() {
    if (!TextInputDispatcher::getInstance()->attachDelegateWithIME(this)) return false;
    setKeyboardOpen(true);
    return true;
}

bool TextInputDelegate::detachWithIME() {
    if (!TextInputDispatcher::getInstance()->detachDelegateWithIME(this)) return false;
    setKeyboardOpen(false);
    return true;
}

const std::string& TextInputDelegate::getContentText() { return emptyText(); }

// ----------------------------------------------------------- dispatcher

TextInputDispatcher* TextInputDispatcher::getInstance() {
    // A delegate with static storage finishes its construction after this object does, so it is
    // destroyed earlier and its destructor still finds the dispatcher.
    static TextInputDispatcher instance;
    return &instance;
}

TextInputDispatcher::TextInputDispatcher() : _impl(std::make_unique<Impl>()) {}

// Defaulted here because unique_ptr needs the complete Impl to delete it.
TextInputDispatcher::~TextInputDispatcher() = default;

void TextInputDispatcher::addDelegate(TextInputDelegate* delegate) {
    if (!_impl || delegate == nullptr || hasDelegate(delegate)) return;
    _impl->delegates.push_back(delegate);
}

void TextInputDispatcher::removeDelegate(TextInputDelegate* delegate) {
    if (!_impl || delegate == nullptr) return;
    _impl->delegates.remove(delegate);
    if (_impl->attached == delegate) _impl->attached = nullptr;
}

bool TextInputDispatcher::hasDelegate(const TextInputDelegate* delegate) const {
    return _impl && std::find(_impl->delegates.begin(), _impl->delegates.end(), delegate) != _impl->delegates.end();
}

bool TextInputDispatcher::attachDelegateWithIME(TextInputDelegate* delegate) {
    if (!_impl || delegate == nullptr || !hasDelegate(delegate)) return false;
    TextInputDelegate* old = _impl->attached;
    if (old == delegate) return true;
    // Both sides are asked before anything changes, so a refusal by either leaves the old
    // attachment in place.
    if (old != nullptr && !old->canDetachWithIME()) return false;
    if (!delegate->canAttachWithIME()) return false;
    // Switched before the callbacks: inside didDetachWithIME the old delegate already sees the new
    // one as attached.
    _impl->attached = delegate;
    if (old != nullptr) old->didDetachWithIME();
    delegate->didAttachWithIME();
    return true;
}

bool TextInputDispatcher::detachDelegateWithIME(TextInputDelegate* delegate) {
    if (!_impl || delegate == nullptr || _impl->attached != delegate) return false;
    if (!delegate->canDetachWithIME()) return false;
    // Cleared first, so the delegate finds itself detached inside its own callback.
    _impl->attached = nullptr;
    delegate->didDetachWithIME();
    return true;
}

bool TextInputDispatcher::isAnyDelegateAttachedWithIME() const { return _impl && _impl->attached != nullptr; }

TextInputDelegate* TextInputDispatcher::getAttachedDelegate() const { return _impl ? _impl->attached : nullptr; }

const std::string& TextInputDispatcher::getContentText() {
    if (_impl && _impl->attached != nullptr) return _impl->attached->getContentText();
    return emptyText();
}

void TextInputDispatcher::dispatchInsertText(const char* text, std::size_t length) {
    if (text == nullptr) return;
    if (_impl && length != 0 && _impl->attached != nullptr) _impl->attached->insertText(text, length);
}

void TextInputDispatcher::dispatchDeleteBackward() {
    if (_impl && _impl->attached != nullptr) _impl->attached->deleteBackward();
}

namespace {

// A notice's callback may add or remove delegates; walk a copy and skip
// those that left meanwhile.
template <class Call>
void notifyAll(const std::list<TextInputDelegate*>& delegates, const TextInputDispatcher& dispatcher, Call call) {
    const std::vector<TextInputDelegate*> snapshot(delegates.begin(), delegates.end());
    for (TextInputDelegate* delegate : snapshot) {
        // Membership is looked up again right before each call, since an earlier callback may have
        // destroyed this delegate. One that joins during the walk is not in the snapshot and
        // misses this notice.
        if (delegate != nullptr && dispatcher.hasDelegate(delegate)) call(delegate);
    }
}

}  // namespace

// The delegates share one info object, so a change made by one is seen by those after it.
void TextInputDispatcher::dispatchKeyboardWillShow(KeyboardNotificationInfo& info) {
    if (!_impl) return;
    notifyAll(_impl->delegates, *this, [&info](TextInputDelegate* d) { d->keyboardWillShow(info); });
}

void TextInputDispatcher::dispatchKeyboardDidShow(KeyboardNotificationInfo& info) {
    if (!_impl) return;
    notifyAll(_impl->delegates, *this, [&info](TextInputDelegate* d) { d->keyboardDidShow(info); });
}

void TextInputDispatcher::dispatchKeyboardWillHide(KeyboardNotificationInfo& info) {
    if (!_impl) return;
    notifyAll(_impl->delegates, *this, [&info](TextInputDelegate* d) { d->keyboardWillHide(info); });
}

void TextInputDispatcher::dispatchKeyboardDidHide(KeyboardNotificationInfo& info) {
    if (!_impl) return;
    notifyAll(_impl->delegates, *this, [&info](TextInputDelegate* d) { d->keyboardDidHide(info); });
}

}  // namespace engine
