/*
 * Hands out the wrapped surface's own events first, then the queued ones in order, emptying the
 * queue so none repeats.
 */
#include "InputSurface.h"

namespace testing_support {

InputSurface* InputSurface::wrap(engine::platform::GLSurface* surface) {
    return surface != nullptr ? new InputSurface(surface) : nullptr;
}

void InputSurface::pollEvents(std::vector<engine::platform::SurfaceEvent>& out) {
    _inner->pollEvents(out);
    out.insert(out.end(), _queued.begin(), _queued.end());
    _queued.clear();
}

}  // namespace testing_support
