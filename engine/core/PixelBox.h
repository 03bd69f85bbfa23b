#pragma once

namespace engine {

// A rectangle of a surface's pixels, from its lower-left corner.
struct PixelBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelBox&) const = default;
};

}  // namespace engine
