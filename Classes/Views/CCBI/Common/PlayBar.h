#pragma once

// What the header and footer bars share: an owner whose handlers their
// buttons call (not retained), a switch that silences every button, and a
// touch listener that claims nothing, because the buttons are menu items,
// which take their own touches.

#include "engine/scene/Layer.h"

namespace common {

class PlayBar : public engine::Layer {
public:
    // While taps are off, the bar's buttons do nothing at all (no sound).
    void setTapsEnabled(bool enabled) { _tapsEnabled = enabled; }
    bool isTapsEnabled() const { return _tapsEnabled; }
    engine::Ref* getOwner() const { return _owner; }

    // Logs and claims nothing.
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;

protected:
    explicit PlayBar(const char* barName) : _barName(barName) {}

    // The layer, the listener (which logs "BAR : onTouchBegan(45)" and so on)
    // and the owner. The priority number is handed to the dispatcher as
    // well, where it moves only listeners of fixed priority: the listener
    // keeps the drawing order.
    bool initBar(engine::Ref* owner, int priority);
    // The button a tap came from, or null when there is nothing to do (taps
    // off, or a sender that is no node).
    engine::Node* tappedButton(engine::Ref* sender) const;

private:
    const char* _barName;
    engine::Ref* _owner = nullptr;
    bool _tapsEnabled = true;
};

}  // namespace common
