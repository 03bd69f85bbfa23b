/*
 * Reads a picture's description from JSON and draws it with cairo as a shape, a figure on it and a
 * label on top. pictureFromJson checks ranges and fills gaps from the caller's defaults, so the
 * drawing code works on a complete Picture. drawPicture draws at a given place on the caller's
 * cairo context, and pictureToPng calls it on a surface of the picture's own size. labelWidth
 * measures with the font drawLabel uses, so its result matches the drawn text.
 */
#include "tools/respack/Picture.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "tools/respack/figures/Figures.h"

namespace respack {

namespace {

Shape shapeFromName(const std::string& name) {
    static const std::pair<const char*, Shape> kShapes[] = {
        {"rect", Shape::Rect},
        {"round", Shape::Round},
        {"circle", Shape::Circle},
        {"arrowLeft", Shape::ArrowLeft},
        {"arrowRight", Shape::ArrowRight},
        {"arrowUp", Shape::ArrowUp},
        {"arrowDown", Shape::ArrowDown},
        {"none", Shape::None},
    };
    for (const auto& [text, shape] : kShapes) {
        if (name == text) return shape;
    }
    throw std::runtime_error("unknown shape '" + name + "'");
}

void setColour(cairo_t* cr, const Colour& c) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

// Only adds the path; the caller clips, fills or strokes it. Half the stroke width as inset keeps
// the line inside the picture's box, since cairo centres a stroke on its path. Shape::None adds
// nothing.
void outline(cairo_t* cr, const Picture& p, double x, double y, double inset) {
    const double w = p.width - 2 * inset, h = p.height - 2 * inset;
    const double left = x + inset, top = y + inset;
    switch (p.shape) {
        case Shape::Rect: cairo_rectangle(cr, left, top, w, h); break;
        case Shape::Round: {
            // A quarter of the shorter side limits the corner: 100 by 20 gives min(12, 25, 5) = 5.
            const double r = std::min({12.0, w / 4, h / 4});
            // Without a new sub-path cairo would join the current point to the first arc with a
            // line.
            cairo_new_sub_path(cr);
            cairo_arc(cr, left + w - r, top + r, r, -M_PI / 2, 0);
            cairo_arc(cr, left + w - r, top + h - r, r, 0, M_PI / 2);
            cairo_arc(cr, left + r, top + h - r, r, M_PI / 2, M_PI);
            cairo_arc(cr, left + r, top + r, r, M_PI, 3 * M_PI / 2);
            cairo_close_path(cr);
            break;
        }
        case Shape::Circle:
            // A unit circle scaled to the box gives an ellipse when the sides differ. The scale is
            // undone before the caller strokes, so the line keeps an even width, and the path
            // already added is not affected.
            cairo_save(cr);
            cairo_translate(cr, left + w / 2, top + h / 2);
            cairo_scale(cr, w / 2, h / 2);
            cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            cairo_restore(cr);
            break;
        case Shape::ArrowLeft:
            cairo_move_to(cr, left, top + h / 2);
            cairo_line_to(cr, left + w, top);
            cairo_line_to(cr, left + w, top + h);
            cairo_close_path(cr);
            break;
        case Shape::ArrowRight:
            cairo_move_to(cr, left + w, top + h / 2);
            cairo_line_to(cr, left, top);
            cairo_line_to(cr, left, top + h);
            cairo_close_path(cr);
            break;
        case Shape::ArrowUp:
            cairo_move_to(cr, left + w / 2, top);
            cairo_line_to(cr, left + w, top + h);
            cairo_line_to(cr, left, top + h);
            cairo_close_path(cr);
            break;
        case Shape::ArrowDown:
            cairo_move_to(cr, left + w / 2, top + h);
            cairo_line_to(cr, left + w, top);
            cairo_line_to(cr, left, top);
            cairo_close_path(cr);
            break;
        case Shape::None: break;
    }
}

// An empty label gives no rows, which drawLabel takes as nothing to draw; a blank line between
// others stays as an empty row and keeps its height.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

void drawLabel(cairo_t* cr, const Picture& p, double x, double y) {
    const std::vector<std::string> rows = lines(p.label);
    if (rows.empty()) return;
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    // A text box of its own leaves the rest of the picture to its drawing.
    double width = p.width, height = p.height;
    // A width above 0 marks a text box that was given, since pictureFromJson refuses others. Its
    // corner is relative to the picture's.
    if (p.textBox[2] > 0) {
        x += p.textBox[0], y += p.textBox[1];
        width = p.textBox[2], height = p.textBox[3];
    }
    // Arrows keep their text in the wide part; other shapes use most of
    // their box.
    const double boxW = width * 0.86, boxH = height * 0.8;
    double size = p.textSize;
    // A size given in the description is used as it is, even if the text runs over. Otherwise the
    // height sets the start and the width shrinks it by 1 at a time: two rows in a height of 100
    // start at min(36, 80 / 2 * 0.8) = 32. At 8 or below the search ends whether the text fits or
    // not.
    if (size <= 0) {
        size = std::min(36.0, boxH / static_cast<double>(rows.size()) * 0.8);
        for (;; size -= 1) {
            cairo_set_font_size(cr, size);
            double widest = 0;
            for (const std::string& row : rows) {
                cairo_text_extents_t e;
                cairo_text_extents(cr, row.c_str(), &e);
                widest = std::max(widest, e.x_advance);
            }
            if (widest <= boxW || size <= 8) break;
        }
    }
    cairo_set_font_size(cr, size);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    const double lineHeight = font.ascent + font.descent;
    // cairo places text by its baseline, so the block of rows is centred and the ascent added:
    // height 100, two rows of 30 and an ascent of 24 give 50 - 30 + 24 = 44, then 74.
    double baseline = y + height / 2.0 - lineHeight * static_cast<double>(rows.size()) / 2.0 + font.ascent;
    setColour(cr, p.ink);
    for (const std::string& row : rows) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, row.c_str(), &e);
        cairo_move_to(cr, x + (width - e.x_advance) / 2.0, baseline);
        cairo_show_text(cr, row.c_str());
        baseline += lineHeight;
    }
}

// cairo may hand over the PNG in several pieces, so each is appended to the vector behind
// `closure`.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// Has to list the keys pictureFromJson reads: one missing here would be refused by checkKeys in
// Pack.cpp.
bool isPictureKey(const std::string& key) {
    static const std::set<std::string> kKeys = {"w",     "h",        "shape",   "fill",   "ink",
                                                "label", "textSize", "textBox", "figure", "shade"};
    return kKeys.count(key) != 0;
}

Picture pictureFromJson(const nlohmann::json& object, const Palettes& palettes, const Picture& defaults) {
    Picture p = defaults;
    auto number = [&object](const char* key, double fallback) {
        if (!object.contains(key)) return fallback;
        const auto& v = object.at(key);
        if (!v.is_number()) throw std::runtime_error(std::string("\"") + key + "\" must be a number");
        return v.get<double>();
    };
    // Rounded before the range check, so 0.4 becomes 0 and is refused.
    p.width = static_cast<int>(std::lround(number("w", defaults.width)));
    p.height = static_cast<int>(std::lround(number("h", defaults.height)));
    if (p.width <= 0 || p.height <= 0 || p.width > 4096 || p.height > 4096)
        throw std::runtime_error("a picture needs \"w\" and \"h\" from 1 to 4096");
    if (object.contains("shape")) p.shape = shapeFromName(object.at("shape").get<std::string>());
    if (object.contains("fill")) p.fill = parseColour(object.at("fill").get<std::string>(), palettes);
    if (object.contains("ink")) p.ink = parseColour(object.at("ink").get<std::string>(), palettes);
    if (object.contains("label")) p.label = object.at("label").get<std::string>();
    p.textSize = number("textSize", defaults.textSize);
    if (object.contains("textBox")) {
        const auto& box = object.at("textBox");
        if (!box.is_array() || box.size() != 4 ||
            !std::all_of(box.begin(), box.end(), [](const auto& v) { return v.is_number(); }))
            throw std::runtime_error("\"textBox\" must be [x, y, w, h]");
        for (std::size_t i = 0; i < 4; ++i) p.textBox[i] = box[i].get<double>();
        // Checked against the final width and height, so those must be read first.
        if (p.textBox[2] <= 0 || p.textBox[3] <= 0 || p.textBox[0] < 0 || p.textBox[1] < 0 ||
            p.textBox[0] + p.textBox[2] > p.width || p.textBox[1] + p.textBox[3] > p.height)
            throw std::runtime_error("\"textBox\" must lie inside the picture");
    }
    if (object.contains("figure")) {
        const auto& figure = object.at("figure");
        if (!figure.is_string()) throw std::runtime_error("\"figure\" must be a name");
        p.figure = figure.get<std::string>();
        if (!isFigure(p.figure)) throw std::runtime_error("unknown figure '" + p.figure + "'");
        // A drawing is recognised without its name written on it: the name
        // a frame or node lends as a label is not drawn, a "label" still is.
        if (!object.contains("label")) p.label.clear();
    }
    p.shade = number("shade", defaults.shade);
    if (p.shade < 0 || p.shade > 1) throw std::runtime_error("\"shade\" must be from 0 to 1");
    return p;
}

// Returns the widest row, or 0 for an empty label. Measuring needs a context but no pixels, so a 1
// by 1 surface is enough.
double labelWidth(const std::string& label, double size) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    double widest = 0;
    for (const std::string& row : lines(label)) {
        cairo_text_extents_t e;
        cairo_text_extents(cr, row.c_str(), &e);
        widest = std::max(widest, e.x_advance);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return widest;
}

void drawPicture(cairo_t* cr, const Picture& p, double x, double y) {
    // A 24th of the shorter side, held between 1 and 4: 48 gives 2 and 240 gives 4.
    const double stroke = std::clamp(std::min(p.width, p.height) / 24.0, 1.0, 4.0);
    if (!p.figure.empty() && isSurface(p.figure)) {
        // A surface fills the shape in the picture's fill, under its outline.
        cairo_save(cr);
        if (p.shape != Shape::None) {
            outline(cr, p, x, y, stroke / 2);
            cairo_clip(cr);
        }
        drawFigure(cr, p.figure, x, y, p.width, p.height, p.shade,
                   FigureFill{p.fill.r / 255.0, p.fill.g / 255.0, p.fill.b / 255.0});
        // Lifts the clip, which would cut off the outer half of the outline. cairo_clip also used
        // up the path, so it is made again below.
        cairo_restore(cr);
        if (p.shape != Shape::None) {
            outline(cr, p, x, y, stroke / 2);
            setColour(cr, p.ink);
            cairo_set_line_width(cr, stroke);
            cairo_stroke(cr);
        }
        drawLabel(cr, p, x, y);
        return;
    }
    if (p.shape != Shape::None) {
        outline(cr, p, x, y, stroke / 2);
        setColour(cr, p.fill);
        // Keeps the path for the stroke that follows.
        cairo_fill_preserve(cr);
        setColour(cr, p.ink);
        cairo_set_line_width(cr, stroke);
        cairo_stroke(cr);
    }
    if (!p.figure.empty()) {
        // On a tile (a header slot, a button) the figure keeps clear of its
        // edge; alone, it fills the box.
        const double inset = p.shape == Shape::None ? 0 : stroke + std::min(p.width, p.height) * 0.06;
        // On a 100 by 100 tile the stroke is 4 and the inset 4 + 6 = 10, so the figure gets 80 by
        // 80.
        drawFigure(cr, p.figure, x + inset, y + inset, p.width - 2 * inset, p.height - 2 * inset, p.shade);
    }
    drawLabel(cr, p, x, y);
}

std::vector<std::uint8_t> pictureToPng(const Picture& picture) {
    // A new ARGB32 surface is fully transparent, so whatever the drawing leaves bare stays
    // see-through.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    cairo_t* cr = cairo_create(surface);
    drawPicture(cr, picture, 0, 0);
    cairo_destroy(cr);
    std::vector<std::uint8_t> png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, appendBytes, &png);
    // Freed before the status is tested, so the throw does not leak it.
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot encode a PNG");
    return png;
}

}  // namespace respack
