#include "proj.linux/app/LifecycleSurface.h"

LifecycleSurface* LifecycleSurface::wrap(engine::platform::GLSurface* surface, std::function<void()> focusLost,
                                         std::function<void()> focusGained) {
    return surface != nullptr ? new LifecycleSurface(surface, std::move(focusLost), std::move(focusGained)) : nullptr;
}

LifecycleSurface::LifecycleSurface(engine::platform::GLSurface* inner, std::function<void()> focusLost,
                                   std::function<void()> focusGained)
    : ForwardingSurface(inner), _focusLost(std::move(focusLost)), _focusGained(std::move(focusGained)) {}

void LifecycleSurface::detach() {
    _focusLost = nullptr;
    _focusGained = nullptr;
}

void LifecycleSurface::pollEvents(std::vector<engine::platform::SurfaceEvent>& out) {
    std::vector<engine::platform::SurfaceEvent> events;
    events.swap(_held);
    _inner->pollEvents(events);
    using Type = engine::platform::SurfaceEvent::Type;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const bool lost = events[i].type == Type::FOCUS_LOST && _focused;
        // A close asked of a window in the background (a taskbar's Close)
        // brings the game back, as the GL view does for the game's own
        // hooks: whatever the game answers must be drawn, and a director
        // left paused would draw nothing.
        const bool gained = (events[i].type == Type::FOCUS_GAINED || events[i].type == Type::CLOSE) && !_focused;
        if (!lost && !gained) continue;
        _focused = gained;
        const std::function<void()>& hook = lost ? _focusLost : _focusGained;
        if (hook) hook();
        // What came after the change waits for the next poll, so that the GL
        // view runs the game's hook for this change before the controller
        // hears of the next one.
        _held.assign(events.begin() + static_cast<std::ptrdiff_t>(i) + 1, events.end());
        events.resize(i + 1);
        break;
    }
    out.insert(out.end(), events.begin(), events.end());
}
