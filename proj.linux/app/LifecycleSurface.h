#pragma once

#include <functional>
#include <vector>

#include "engine/platform/linux/ForwardingSurface.h"

// Stands in front of the window's surface and tells the application
// controller when the window loses and regains focus, before the GL view
// sees the same events and calls the game's own background and foreground
// hooks. Everything else passes through untouched (events after a change of
// focus come one poll later). As with the GL view,
// regaining focus counts only after a loss, so the focus a new window gets
// is not taken for a return; a close asked while in the background counts
// as a return too.
class LifecycleSurface : public engine::platform::ForwardingSurface {
public:
    // Takes over the caller's reference to the surface; null when it is null.
    static LifecycleSurface* wrap(engine::platform::GLSurface* surface, std::function<void()> focusLost,
                                  std::function<void()> focusGained);

    // Stops the calls; the controller does this before it goes.
    void detach();

    void pollEvents(std::vector<engine::platform::SurfaceEvent>& out) override;

private:
    LifecycleSurface(engine::platform::GLSurface* inner, std::function<void()> focusLost,
                     std::function<void()> focusGained);

    std::function<void()> _focusLost;
    std::function<void()> _focusGained;
    std::vector<engine::platform::SurfaceEvent> _held;
    bool _focused = true;
};
