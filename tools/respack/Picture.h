// A drawn picture: a shape in a colour, a drawing from the figure library
// over it, and a text on top. Every image, sheet frame and button of the
// pack is one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "tools/respack/Colour.h"

typedef struct _cairo cairo_t;

namespace respack {

enum class Shape { Rect, Round, Circle, ArrowLeft, ArrowRight, ArrowUp, ArrowDown, None };

struct Picture {
    int width = 0, height = 0;
    Shape shape = Shape::Round;
    Colour fill{0xc0, 0xc0, 0xc0, 0xff};
    Colour ink{0x20, 0x20, 0x20, 0xff};
    std::string label;
    double textSize = 0;  // 0: the largest that fits
    std::string figure;   // a drawing of the figure library (none)
    double shade = 0;     // how much the figure is darkened, 0 to 1
    // Where the label is fitted and centred, in pixels from the picture's
    // top-left corner (x, y, w, h); w 0: the whole picture.
    double textBox[4] = {0, 0, 0, 0};
};

// The picture keys of a description object (w, h, shape, fill, ink, label,
// textSize, textBox, figure, shade); `defaults` supplies fill and ink where the object has none.
// Throws std::runtime_error naming the key at fault.
Picture pictureFromJson(const nlohmann::json& object, const Palettes& palettes, const Picture& defaults);
// True for the keys pictureFromJson reads.
bool isPictureKey(const std::string& key);

// How wide the label's widest line is written at `size` pixels.
double labelWidth(const std::string& label, double size);

// Draws the picture with its top-left corner at (x, y) of the context.
void drawPicture(cairo_t* cr, const Picture& picture, double x, double y);

// The picture alone as PNG bytes (premultiplied-free RGBA written by Cairo).
std::vector<std::uint8_t> pictureToPng(const Picture& picture);

}  // namespace respack
