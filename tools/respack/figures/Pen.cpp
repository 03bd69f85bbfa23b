/*
 * Figures are drawn in two steps: path helpers add sub-paths to the cairo context, then paint,
 * flat or line colours the whole current path and clears it. Several path calls before one
 * colouring call are thus drawn together. eye and face chain both steps into finished features,
 * and drawing packs a callback and its design box into a Figure. The context is the shared state,
 * and source colour and line settings stay on it after a call.
 */
#include "tools/respack/figures/Pen.h"

#include <algorithm>
#include <cmath>

namespace respack::figures {

Rgb Rgb::lighter(double f) const { return {r + (1 - r) * f, g + (1 - g) * f, b + (1 - b) * f}; }
Rgb Rgb::darker(double f) const { return {r * (1 - f), g * (1 - f), b * (1 - f)}; }

// For example 0xf08a2e gives 240/255, 138/255 and 46/255, about 0.94, 0.54 and 0.18. Bits above
// the low 24 are dropped.
Rgb hex(std::uint32_t rgb) { return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0}; }

void set(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_new_sub_path(cr);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    // The points keep their place, but the scale must be undone before a stroke, or the outline
    // would be stretched by rx and ry.
    cairo_restore(cr);
}

void roundBox(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Caps the radius at half the shorter side, so opposite corners cannot overlap: a box 7 high
    // allows at most 3.5.
    r = std::min({r, w / 2, h / 2});
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void polygon(cairo_t* cr, std::initializer_list<double> xy) {
    cairo_new_sub_path(cr);
    const double* p = xy.begin();
    cairo_move_to(cr, p[0], p[1]);
    for (std::size_t i = 2; i + 1 < xy.size(); i += 2) cairo_line_to(cr, p[i], p[i + 1]);
    cairo_close_path(cr);
}

void starPath(cairo_t* cr, double cx, double cy, double r, double inner) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < 10; ++i) {
        // Starts straight up, as y grows downwards, and turns 36 degrees a step; odd steps use the
        // inner radius.
        const double a = -M_PI / 2 + i * M_PI / 5, rr = i % 2 ? r * inner : r;
        cairo_line_to(cr, cx + rr * std::cos(a), cy + rr * std::sin(a));
    }
    cairo_close_path(cr);
}

void paint(cairo_t* cr, Rgb c, double width) {
    double x1, y1, x2, y2;
    cairo_path_extents(cr, &x1, &y1, &x2, &y2);
    // The end point is shifted right by 30% of the width, so the light falls from the upper left.
    cairo_pattern_t* g = cairo_pattern_create_linear(x1, y1, x1 + (x2 - x1) * 0.3, y2);
    const Rgb top = c.lighter(0.25), bottom = c.darker(0.15);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, g);
    // Keeps the path, which the outline below still needs.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    set(cr, c.darker(0.6));
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void flat(cairo_t* cr, Rgb c, double alpha) {
    set(cr, c, alpha);
    cairo_fill(cr);
}

void line(cairo_t* cr, Rgb c, double width) {
    set(cr, c);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void eye(cairo_t* cr, double x, double y, double r) {
    ellipse(cr, x, y, r * 0.85, r);
    flat(cr, hex(0x1d2128));
    ellipse(cr, x + r * 0.3, y - r * 0.35, r * 0.32, r * 0.32);
    flat(cr, hex(0xffffff));
}

void face(cairo_t* cr, double cx, double cy, double gap, double eye, bool cheeks) {
    const Rgb ink = hex(0x1d2128);
    for (double side : {-1.0, 1.0}) {
        ellipse(cr, cx + side * gap / 2, cy, eye * 0.8, eye);
        flat(cr, ink);
        ellipse(cr, cx + side * gap / 2 + eye * 0.25, cy - eye * 0.35, eye * 0.3, eye * 0.3);
        flat(cr, hex(0xffffff));
        if (cheeks) {
            ellipse(cr, cx + side * gap * 0.85, cy + eye * 1.6, eye * 0.9, eye * 0.55);
            flat(cr, hex(0xf28c8c), 0.55);
        }
    }
    cairo_new_sub_path(cr);
    // Angles grow towards positive y, so 27 to 153 degrees passes through the bottom and makes a
    // smile.
    cairo_arc(cr, cx, cy + eye * 0.9, gap * 0.22, M_PI * 0.15, M_PI * 0.85);
    line(cr, ink, std::max(1.2, eye * 0.35));
}

Figure drawing(double w, double h, bool stands, std::function<void(cairo_t*)> draw) {
    Figure f;
    f.w = w;
    f.h = h;
    f.stands = stands;
    f.draw = std::move(draw);
    return f;
}

}  // namespace respack::figures
