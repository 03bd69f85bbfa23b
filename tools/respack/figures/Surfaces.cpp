// Surfaces, "surface.<name>": walls of planks or stone, hay, roof tiles,
// grass, a window, a carpet. Each covers the whole box in the picture's own
// fill colour, with its grain drawn in lighter and darker shades of it, so
// that a room stays in its location's palette and reads as a place.
#include <cmath>

#include "tools/respack/figures/Pen.h"

namespace respack::figures {

namespace {

// The shared ground coat: a vertical gradient from 12% lighter than the fill at the top to 12%
// darker at the bottom. It has to come first in a cover, because it paints over the whole box, and
// its fill leaves the path empty for the grain that follows.
void base(cairo_t* cr, double w, double h, Rgb c) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    const Rgb top = c.lighter(0.12), bottom = c.darker(0.12);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// A fixed scatter, the same every build.
double jitter(int i) { return std::fabs(std::fmod(std::sin(i * 12.9898) * 43758.5453, 1.0)); }
// Counts up before each draw, so the first value is jitter(1); jitter(0) would be exactly 0.
// Values lie from 0 up to but not including 1. Each cover starts its own Scatter, so one surface
// cannot disturb another, but an extra draw in the middle of a cover shifts everything scattered
// after it.
struct Scatter {
    int i = 0;
    double operator()() { return jitter(++i); }
};

void planks(cairo_t* cr, double w, double h, Rgb c) {
    base(cr, w, h, c);
    const double step = 44;
    for (double x = step; x < w; x += step) {
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x, h);
    }
    line(cr, c.darker(0.35), 2.5);
    Scatter rnd;
    // Starts at half a step, so x is the middle of a plank: seams fall at 44 and 88, middles at 22
    // and 66. The nails at 14 to either side then sit 8 inside the seams.
    for (double x = step / 2; x < w; x += step) {
        for (double y = 30; y < h; y += 90) {
            ellipse(cr, x - 14, y + rnd() * 30, 2, 2);
            ellipse(cr, x + 14, y + rnd() * 30, 2, 2);
            flat(cr, c.darker(0.45));
            // Wood grain.
            cairo_move_to(cr, x - 8 + rnd() * 10, y + 20);
            cairo_curve_to(cr, x - 4, y + 40, x + 4, y + 50, x, y + 70);
            line(cr, c.darker(0.15), 1.2);
        }
    }
}

void boards(cairo_t* cr, double w, double h, Rgb c) {
    base(cr, w, h, c);
    const double step = 36;
    Scatter rnd;
    // Here y is the lower edge of a board, and its butt joints run from y - step down to y. The
    // first joint falls between 60 and 140 at random, so joints in neighbouring rows seldom line
    // up.
    for (double y = step; y < h; y += step) {
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, w, y);
        line(cr, c.darker(0.3), 2);
        for (double x = 60 + rnd() * 80; x < w; x += 160) {
            cairo_move_to(cr, x, y - step);
            cairo_line_to(cr, x, y);
        }
        line(cr, c.darker(0.25), 1.5);
    }
}

void hay(cairo_t* cr, double w, double h, Rgb c) {
    base(cr, w, h, c);
    Scatter rnd;
    for (double y = 6; y < h; y += 12) {
        for (double x = -10 + rnd() * 20; x < w; x += 26) {
            // A lean of at most 0.6 radians either way, about 34 degrees, so the stalks stay
            // mostly level.
            const double a = (rnd() - 0.5) * 1.2;
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x + 22 * std::cos(a), y + 22 * std::sin(a));
        }
        // The draw counter doubles as a way to vary the rows. With seven stalks a row, each row
        // takes eight draws: the count is 8, then 16, both darker, then 24, which divides by 3 and
        // gives a light row.
        line(cr, (rnd.i % 3) ? c.darker(0.2) : c.lighter(0.35), 1.4);
    }
}

void roof(cairo_t* cr, double w, double h, Rgb c) {
    base(cr, w, h, c);
    int row = 0;
    for (double y = 14; y < h + 14; y += 16, ++row) {
        // Odd rows start 14 further right, half a tile, so each scallop hangs below the joint of
        // two above. The extra 28 on the right keeps the shifted rows reaching the edge.
        for (double x = (row % 2) * 14 - 14; x < w + 28; x += 28) {
            // Without a new sub-path, cairo would join the end of the last arc to the start of
            // this one with a straight line.
            cairo_new_sub_path(cr);
            cairo_arc(cr, x, y, 14, 0, M_PI);
        }
        line(cr, c.darker(0.35), 1.6);
    }
}

void bricks(cairo_t* cr, double w, double h, Rgb c) {
    base(cr, w, h, c);
    int row = 0;
    for (double y = 0; y < h; y += 28, ++row) {
        for (double x = (row % 2) * -30; x < w; x += 60) {
            roundBox(cr, x + 2, y + 2, 56, 24, 4);
            set(cr, (row + static_cast<int>(x / 60)) % 3 ? c.lighter(0.06) : c.darker(0.06));
            cairo_fill_preserve(cr);
            line(cr, c.darker(0.3), 1.2);
        }
    }
}

void grass(cairo_t* cr, double w, double h, Rgb c) {
    base(cr, w, h, c);
    Scatter rnd;
    for (double y = 14; y < h; y += 26) {
        for (double x = rnd() * 40; x < w; x += 40 + rnd() * 30) {
            const double dx = rnd() * 14 - 7, dy = rnd() * 10;
            // Three blades share one root and fan out, their tips 5 left, straight above and 5
            // right, 10 units up.
            for (double a : {-0.5, 0.0, 0.5}) {
                cairo_move_to(cr, x + dx, y + dy + 8);
                cairo_line_to(cr, x + dx + a * 10, y + dy - 2);
            }
        }
    }
    line(cr, c.darker(0.25), 1.6);
    // Flowers go by area: a 300 x 200 box gets 6, and one smaller than 9000 square units gets
    // none.
    for (int k = 0; k < static_cast<int>(w * h / 9000); ++k) {
        ellipse(cr, rnd() * w, rnd() * h, 3, 2);
        flat(cr, c.lighter(0.3));
    }
}

void ground(cairo_t* cr, double w, double h, Rgb c) {
    base(cr, w, h, c);
    Scatter rnd;
    // Pebbles also go by area, but the 4 added keeps a small box from being bare: 300 x 200 gets
    // 24.
    for (int k = 0; k < static_cast<int>(w * h / 3000) + 4; ++k) {
        ellipse(cr, rnd() * w, rnd() * h, 4 + rnd() * 5, 2.5 + rnd() * 2);
        flat(cr, (k % 2) ? c.darker(0.2) : c.lighter(0.2));
    }
}

void window(cairo_t* cr, double w, double h, Rgb c) {
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    const Rgb top = c.darker(0.1), bottom = c.lighter(0.35);
    cairo_pattern_add_color_stop_rgb(sky, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(sky, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, sky);
    // Paints everything within the current clip, not just w by h, so a caller drawing a window
    // inside a larger picture must clip first, as house does.
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    ellipse(cr, w * 0.3, h * 0.35, w * 0.18, h * 0.1);
    ellipse(cr, w * 0.42, h * 0.3, w * 0.14, h * 0.12);
    // Both ellipses are filled as one path, so the cloud has no denser patch where they overlap.
    flat(cr, hex(0xffffff), 0.85);
    const Rgb frame = hex(0xf7eed9);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_move_to(cr, w / 2, 0);
    cairo_line_to(cr, w / 2, h);
    cairo_move_to(cr, 0, h / 2);
    cairo_line_to(cr, w, h / 2);
    // The bars grow with the shorter side but never go below 4: a 100 x 200 window gets 8, a 40 x
    // 40 one gets 4 rather than 3.2.
    line(cr, frame, std::max(4.0, std::min(w, h) * 0.08));
}

void stone(cairo_t* cr, double w, double h, Rgb c) {
    base(cr, w, h, c);
    Scatter rnd;
    for (double y = 0; y < h; y += 40) {
        // Each course starts up to 40 left of the box, which staggers the upright joints. Stones
        // are 50 to 90 wide, so x always moves on and the loop ends.
        double x = -rnd() * 40;
        while (x < w) {
            const double bw = 50 + rnd() * 40;
            roundBox(cr, x + 2, y + 2, bw - 4, 36, 8);
            set(cr, c.lighter(rnd() * 0.1));
            cairo_fill_preserve(cr);
            line(cr, c.darker(0.35), 1.5);
            x += bw;
        }
    }
}

void carpet(cairo_t* cr, double w, double h, Rgb c) {
    base(cr, w, h, c);
    const Rgb gold = hex(0xe8c547);
    cairo_move_to(cr, 10, 0);
    cairo_line_to(cr, 10, h);
    cairo_move_to(cr, w - 10, 0);
    cairo_line_to(cr, w - 10, h);
    line(cr, gold, 4);
    for (double y = 40; y < h; y += 80) {
        polygon(cr, {w / 2, y - 18, w / 2 + 16, y, w / 2, y + 18, w / 2 - 16, y});
        flat(cr, gold, 0.8);
    }
}

void pillar(cairo_t* cr, double w, double h, Rgb c) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, 0);
    const Rgb l = c.lighter(0.3), d = c.darker(0.25);
    cairo_pattern_add_color_stop_rgb(g, 0, d.r, d.g, d.b);
    // The light falls left of the middle and both edges are dark, which makes the flat box look
    // round.
    cairo_pattern_add_color_stop_rgb(g, 0.35, l.r, l.g, l.b);
    cairo_pattern_add_color_stop_rgb(g, 1, d.r, d.g, d.b);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
    for (double x = w / 4; x < w; x += w / 4) {
        cairo_move_to(cr, x, 24);
        cairo_line_to(cr, x, h - 24);
    }
    line(cr, c.darker(0.3), 1.4);
    cairo_rectangle(cr, 0, 0, w, 20);
    cairo_rectangle(cr, 0, h - 20, w, 20);
    flat(cr, c.darker(0.15));
}

void leaves(cairo_t* cr, double w, double h, Rgb c) {
    base(cr, w, h, c);
    Scatter rnd;
    // Leaves are 56 x 44 but set only 46 x 34 apart, so they overlap and leave few gaps. Each is
    // filled and outlined before the next, so later ones lie on top.
    for (double y = 10; y < h + 20; y += 34) {
        for (double x = -rnd() * 30; x < w + 30; x += 46) {
            ellipse(cr, x, y + rnd() * 12, 28, 22);
            set(cr, ((static_cast<int>(x) / 46 + static_cast<int>(y) / 34) % 2) ? c.lighter(0.12) : c.darker(0.1));
            cairo_fill_preserve(cr);
            line(cr, c.darker(0.35), 1.2);
        }
    }
}

void water(cairo_t* cr, double w, double h, Rgb c) {
    base(cr, w, h, c);
    Scatter rnd;
    for (double y = 8; y < h; y += 12) {
        for (double x = rnd() * 30; x < w; x += 50) {
            cairo_move_to(cr, x, y);
            cairo_curve_to(cr, x + 6, y - 4, x + 12, y - 4, x + 18, y);
        }
    }
    line(cr, c.lighter(0.45), 1.6);
}

void bark(cairo_t* cr, double w, double h, Rgb c) {
    base(cr, w, h, c);
    Scatter rnd;
    for (double x = 8; x < w; x += 16) {
        cairo_move_to(cr, x, 0);
        // Runs on to h + 40 so the last point is at or below the bottom edge: for h = 100 the
        // points are 40, 80 and 120. Each strays at most 4 from x itself, not from the point
        // before, so furrows 16 apart cannot cross.
        for (double y = 40; y < h + 40; y += 40) cairo_line_to(cr, x + (rnd() - 0.5) * 8, y);
    }
    line(cr, c.darker(0.35), 2);
    for (double y = 60; y < h; y += 140) {
        ellipse(cr, w * (0.3 + rnd() * 0.4), y, 6, 9);
        flat(cr, c.darker(0.45));
    }
}

// Declared early because house uses it as its plaster.
void wallpaper(cairo_t* cr, double w, double h, Rgb c);

// A house's front: plaster with a door and a window in it.
void house(cairo_t* cr, double w, double h, Rgb c) {
    wallpaper(cr, w, h, c);
    const double dw = w * 0.26, dh = h * 0.46;
    // The door reaches 4 below the box, so its bottom edge does not show as a line above the
    // ground.
    roundBox(cr, w * 0.14, h - dh, dw, dh + 4, dw * 0.3);
    paint(cr, hex(0x9a6a3a));
    ellipse(cr, w * 0.14 + dw * 0.8, h - dh * 0.5, 3, 3);
    flat(cr, hex(0xf0c040));
    const double ww = w * 0.34, wh = h * 0.3;
    cairo_save(cr);
    cairo_rectangle(cr, w * 0.54, h * 0.22, ww, wh);
    cairo_clip(cr);
    // Window draws from its own origin, so the origin moves to the corner of the opening after the
    // clip is set. The restore undoes both, which is why the outline below gives the full position
    // again.
    cairo_translate(cr, w * 0.54, h * 0.22);
    window(cr, ww, wh, hex(0xa9d3ea));
    cairo_restore(cr);
    cairo_rectangle(cr, w * 0.54, h * 0.22, ww, wh);
    line(cr, c.darker(0.5), 2);
}

void wallpaper(cairo_t* cr, double w, double h, Rgb c) {
    base(cr, w, h, c);
    Scatter rnd;
    for (double y = 30; y < h; y += 60) {
        // Every other row shifts by half the spacing: y = 30 starts at 15, y = 90 at 45, y = 150
        // at 15 again.
        for (double x = (static_cast<int>(y) / 60 % 2) * 30 + 15; x < w; x += 60) {
            polygon(cr, {x, y - 8, x + 6, y, x, y + 8, x - 6, y});
            flat(cr, c.lighter(0.18 + rnd() * 0.05));
        }
    }
}

}  // namespace

// To add a surface, write a cover with this same signature and list it here. Only the cover is set
// on the Figure, and a name already in the library is replaced.
void addSurfaces(Library& library) {
    const std::pair<const char*, void (*)(cairo_t*, double, double, Rgb)> kSurfaces[] = {
        {"planks", planks}, {"boards", boards},       {"hay", hay},       {"roof", roof},
        {"bricks", bricks}, {"grass", grass},         {"ground", ground}, {"window", window},
        {"stone", stone},   {"carpet", carpet},       {"pillar", pillar}, {"leaves", leaves},
        {"water", water},   {"wallpaper", wallpaper}, {"bark", bark},     {"house", house},
    };
    for (const auto& [name, cover] : kSurfaces) {
        Figure f;
        f.cover = cover;
        library[std::string("surface.") + name] = f;
    }
}

}  // namespace respack::figures
