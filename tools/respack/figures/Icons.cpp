// The pictures of the witch's sixteen paintings, "icon.<name>": a sun, a
// cloud, a moon and a star, plain enough to tell apart at a glance.
#include <cmath>

#include "tools/respack/figures/Pen.h"

namespace respack::figures {

namespace {

void sun(cairo_t* cr) {
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        cairo_move_to(cr, 50 + 30 * std::cos(a), 50 + 30 * std::sin(a));
        cairo_line_to(cr, 50 + 46 * std::cos(a), 50 + 46 * std::sin(a));
    }
    line(cr, hex(0xf0a020), 5);
    ellipse(cr, 50, 50, 26, 26);
    paint(cr, hex(0xffd23c));
}

void cloud(cairo_t* cr) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, 30, 60, 18, M_PI / 2, 3 * M_PI / 2);
    cairo_arc(cr, 46, 40, 20, M_PI, 1.8 * M_PI);
    cairo_arc(cr, 68, 44, 18, 1.3 * M_PI, 2 * M_PI);
    cairo_arc(cr, 74, 62, 16, -M_PI / 2, M_PI / 2);
    cairo_close_path(cr);
    paint(cr, hex(0xf4f7fb));
}

void moon(cairo_t* cr) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, 50, 50, 40, 0.35 * M_PI, 1.65 * M_PI);
    cairo_arc_negative(cr, 66, 44, 32, 1.45 * M_PI, 0.62 * M_PI);
    cairo_close_path(cr);
    paint(cr, hex(0xf3e27a));
}

void star(cairo_t* cr) {
    starPath(cr, 50, 54, 46, 19.0 / 46.0);
    paint(cr, hex(0xf6d24a));
}

}  // namespace

void addIcons(Library& library) {
    library["icon.sun"] = drawing(100, 100, false, sun);
    library["icon.cloud"] = drawing(100, 100, false, cloud);
    library["icon.moon"] = drawing(100, 100, false, moon);
    library["icon.star"] = drawing(100, 100, false, star);
}

}  // namespace respack::figures
