/*
 * Keeps a process-wide list of the alerts on show, each entry holding one reference. show adds the
 * alert and its reference; pressButton and closeAll remove both. Only pressButton tells the
 * delegate.
 */
#include "proj.linux/services/AlertView.h"

#include <algorithm>

#include "proj.linux/services/ServiceHub.h"

namespace services {

namespace {

// Retained while shown; never destroyed, as the platform's window list.
std::vector<AlertView*>& shown() {
    static auto* alerts = new std::vector<AlertView*>();
    return *alerts;
}

}  // namespace

AlertView* AlertView::create(std::string title, std::string message, AlertViewDelegate* delegate,
                             std::string cancelButton, std::vector<std::string> otherButtons) {
    auto* alert = new AlertView();
    alert->_title = std::move(title);
    alert->_message = std::move(message);
    alert->_delegate = delegate;
    alert->_buttons.push_back(std::move(cancelButton));
    for (std::string& button : otherButtons) alert->_buttons.push_back(std::move(button));
    // The caller gets no reference of its own; show takes the one that keeps the alert alive.
    alert->autorelease();
    return alert;
}

void AlertView::show() {
    // A second show would add a second entry and reference, while a press gives back only one.
    if (std::find(shown().begin(), shown().end(), this) != shown().end()) return;
    retain();
    shown().push_back(this);
    nlohmann::json entry = callEntry("alert", "show");
    entry["title"] = _title;
    entry["message"] = _message;
    entry["buttons"] = _buttons;
    std::string buttons;
    for (const std::string& button : _buttons) buttons += (buttons.empty() ? "" : ", ") + printable(button, 64);
    ServiceHub::get().record("alert: [" + printable(_message, 256) + "] buttons [" + buttons + "]", entry);
}

void AlertView::pressButton(int buttonIndex) {
    const auto found = std::find(shown().begin(), shown().end(), this);
    if (found == shown().end() || buttonIndex < 0 || buttonIndex >= static_cast<int>(_buttons.size())) return;
    // Off the list before the delegate is told, so a press from inside the callback does nothing.
    // The reference is released last, keeping the alert valid during the callback.
    shown().erase(found);
    nlohmann::json entry = callEntry("alert", "pressButton");
    entry["button"] = _buttons[static_cast<std::size_t>(buttonIndex)];
    ServiceHub::get().record("alert: pressed [" + printable(_buttons[static_cast<std::size_t>(buttonIndex)], 64) + "]",
                             entry);
    if (_delegate != nullptr) _delegate->alertViewClickedButtonAtIndex(this, buttonIndex);
    release();
}

// Returns a copy, so pressing buttons while walking it is possible; its pointers hold no
// references.
std::vector<AlertView*> AlertView::shownAlerts() { return shown(); }

void AlertView::closeAll() {
    std::vector<AlertView*> alerts;
    // The list is already empty when the releases begin.
    alerts.swap(shown());
    for (AlertView* alert : alerts) alert->release();
}

}  // namespace services
