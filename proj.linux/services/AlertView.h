#pragma once

#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace services {

class AlertView;

// Told which button of an alert was pressed.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView* alert, int buttonIndex) = 0;
};

// The stand-in for the platform's modal alert: showing one logs and records
// its texts, and it stays shown until a button is pressed. The cancel button
// has index 0, the others follow. Main thread only.
class AlertView : public engine::Ref {
public:
    static AlertView* create(std::string title, std::string message, AlertViewDelegate* delegate,
                             std::string cancelButton, std::vector<std::string> otherButtons);

    void show();
    // Presses a button of a shown alert: the delegate hears of it, then the
    // alert closes. An index without a button does nothing.
    void pressButton(int buttonIndex);

    const std::string& getTitle() const { return _title; }
    const std::string& getMessage() const { return _message; }
    // Cancel button first.
    const std::vector<std::string>& getButtons() const { return _buttons; }
    // Text the owner keeps with the alert until a button is pressed.
    const std::string& getAttachedText() const { return _attachedText; }
    void setAttachedText(std::string text) { _attachedText = std::move(text); }

    // The alerts shown and not yet closed, oldest first.
    static std::vector<AlertView*> shownAlerts();
    // Closes them all without telling anyone: the end of a run or a test.
    static void closeAll();

private:
    AlertView() = default;

    std::string _title;
    std::string _message;
    AlertViewDelegate* _delegate = nullptr;  // not owned
    std::vector<std::string> _buttons;
    std::string _attachedText;
};

}  // namespace services
