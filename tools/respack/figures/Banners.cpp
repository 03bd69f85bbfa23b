// Signs, banners and plates that carry the game's own words: the title's
// board, the banners of the result screens, the signpost of a place newly
// opened, the plates over close-ups and menus and the ribbons under the
// story's pictures. Each leaves room for its words, which the picture
// writes with its "label" (and "textBox" where the drawing is not centred
// on them). The plate and the ribbon stretch to any width, in the picture's
// own fill, so that a long name gets a long plate in the colours of its
// place.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <utility>

#include "tools/respack/figures/Figures.h"
#include "tools/respack/figures/Pen.h"

namespace respack::figures {

namespace {

const Rgb kWood = hex(0x8a5a30);
const Rgb kGold = hex(0xe8b838);
const Rgb kIron = hex(0x6a6e78);

// A nail or screw head, with a slot when `slot`.
void nail(cairo_t* cr, double x, double y, double r, bool slot) {
    ellipse(cr, x, y, r, r);
    paint(cr, kIron.lighter(0.2), std::max(0.8, r * 0.25));
    if (!slot) return;
    cairo_move_to(cr, x - r * 0.6, y + r * 0.3);
    cairo_line_to(cr, x + r * 0.6, y - r * 0.3);
    line(cr, kIron.darker(0.5), std::max(0.6, r * 0.3));
}

// Grain along a board: a few long, gently waving strokes.
void grain(cairo_t* cr, double x, double y, double w, double h, Rgb wood) {
    for (double gy = y + h * 0.3; gy < y + h - 2; gy += h * 0.32) {
        cairo_move_to(cr, x + w * 0.06, gy);
        cairo_curve_to(cr, x + w * 0.3, gy - 2, x + w * 0.6, gy + 2, x + w * 0.94, gy);
    }
    set(cr, wood.darker(0.35), 0.45);
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
}

// A ribbon, left to right from x0 to x1: a band from y0 to y1 with notched
// tails folded behind each end and dropped by `drop`.
void ribbon(cairo_t* cr, double x0, double x1, double y0, double y1, double drop, Rgb c, double lineWidth) {
    const double h = y1 - y0, tail = h * 1.05;
    for (double side : {-1.0, 1.0}) {
        const double end = side < 0 ? x0 : x1;
        const double out = end + side * tail * 0.55, in = end - side * tail * 0.45;
        // The tail, behind, with its notch.
        polygon(cr, {in, y0 + drop, out, y0 + drop, out - side * h * 0.28, y0 + drop + h / 2, out, y1 + drop, in,
                     y1 + drop});
        paint(cr, c.darker(0.22), lineWidth);
        // The fold where the tail goes under the band.
        polygon(cr, {end - side * h * 0.45, y1, end, y1, end - side * h * 0.45, y1 + drop});
        flat(cr, c.darker(0.55));
    }
    // The band, bowed a little so that it looks like cloth.
    cairo_move_to(cr, x0, y0);
    cairo_curve_to(cr, x0 + (x1 - x0) * 0.3, y0 - h * 0.1, x0 + (x1 - x0) * 0.7, y0 - h * 0.1, x1, y0);
    cairo_line_to(cr, x1, y1);
    cairo_curve_to(cr, x0 + (x1 - x0) * 0.7, y1 - h * 0.1, x0 + (x1 - x0) * 0.3, y1 - h * 0.1, x0, y1);
    cairo_close_path(cr);
    paint(cr, c, lineWidth);
    // A stitched hem along both edges.
    for (double e : {y0 + h * 0.1, y1 - h * 0.14}) {
        cairo_move_to(cr, x0 + h * 0.2, e);
        cairo_curve_to(cr, x0 + (x1 - x0) * 0.3, e - h * 0.1, x0 + (x1 - x0) * 0.7, e - h * 0.1, x1 - h * 0.2, e);
    }
    const double dash = std::max(1.5, h * 0.08);
    cairo_set_dash(cr, &dash, 1, 0);
    set(cr, c.lighter(0.45), 0.8);
    cairo_set_line_width(cr, std::max(0.8, h * 0.025));
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

// The title's board: three planks in a frame hung from a beam, Ziru's
// charm shining on top; the game's name goes on the planks (x 26 to 294,
// y 52 to 140 of 320 x 150).
void titleBoard(cairo_t* cr) {
    // Ropes from the beam.
    for (double x : {70.0, 250.0}) {
        cairo_move_to(cr, x, 10);
        cairo_line_to(cr, x, 44);
        line(cr, hex(0xc8a870), 3);
    }
    roundBox(cr, 20, 4, 280, 12, 5);
    paint(cr, kWood.darker(0.25), 1.6);
    // The frame and the planks.
    roundBox(cr, 6, 40, 308, 108, 14);
    paint(cr, kWood.darker(0.3), 2.2);
    for (int i = 0; i < 3; ++i) {
        const double y = 48 + i * 31.3;
        roundBox(cr, 16, y, 288, 29, 6);
        paint(cr, kWood.lighter(i == 1 ? 0.06 : 0), 1.2);
        grain(cr, 16, y, 288, 29, kWood);
    }
    for (auto [x, y] : {std::pair{16.0, 50.0}, {304.0, 50.0}, {16.0, 138.0}, {304.0, 138.0}})
        nail(cr, x, y, 3.2, false);
    // The charm, in its glow, hung on the board's top edge.
    cairo_pattern_t* glow = cairo_pattern_create_radial(160, 30, 4, 160, 30, 34);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.95, 0.6, 0.9);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.95, 0.6, 0);
    cairo_set_source(cr, glow);
    ellipse(cr, 160, 30, 34, 28);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    starPath(cr, 160, 32, 22, 0.48);
    paint(cr, hex(0xf5c842), 2);
    for (double x : {154.0, 166.0}) {
        ellipse(cr, x, 31, 1.8, 2.2);
        flat(cr, hex(0x3a2a10));
    }
    cairo_arc(cr, 160, 35, 4, M_PI * 0.15, M_PI * 0.85);
    line(cr, hex(0x3a2a10), 1.4);
    for (auto [x, y, r] : {std::tuple{122.0, 22.0, 5.0}, {200.0, 18.0, 6.0}, {110.0, 36.0, 3.5}, {212.0, 36.0, 3.5}}) {
        starPath(cr, x, y, r, 0.35);
        flat(cr, hex(0xffe27a));
    }
    // Hay caught on the frame's corners.
    for (double side : {-1.0, 1.0}) {
        const double x = side < 0 ? 14 : 306;
        for (int i = 0; i < 5; ++i) {
            cairo_move_to(cr, x, 146);
            cairo_line_to(cr, x + side * (4 + i * 4), 132 - i * 2.5 + (i % 2) * 4);
        }
        line(cr, hex(0xe0c060), 1.6);
    }
}

// The stage-clear banner: a red ribbon with gold hems and three stars over
// it; the words go on the band (x 46 to 274, y 60 to 116 of 320 x 140).
void clearBanner(cairo_t* cr) {
    for (auto [x, y, r] : {std::tuple{106.0, 34.0, 15.0}, {214.0, 34.0, 15.0}, {160.0, 24.0, 22.0}}) {
        starPath(cr, x, y, r, 0.45);
        paint(cr, kGold, 1.8);
        ellipse(cr, x - r * 0.25, y - r * 0.2, r * 0.18, r * 0.13);
        flat(cr, hex(0xffffff), 0.6);
    }
    for (auto [x, y] : {std::pair{60.0, 30.0}, {262.0, 26.0}, {76.0, 14.0}, {246.0, 10.0}}) {
        starPath(cr, x, y, 5, 0.3);
        flat(cr, hex(0xffe27a));
    }
    ribbon(cr, 40, 280, 54, 120, 16, hex(0xc8402f), 2);
    // Gold edges inside the hems.
    for (double y : {60.0, 113.0}) {
        cairo_move_to(cr, 44, y);
        cairo_curve_to(cr, 112, y - 6, 208, y - 6, 276, y);
    }
    line(cr, kGold, 2);
}

// The game-over banner: a grey cloth hung from a stick, torn at the bottom
// and dripping; the words go on the cloth (x 48 to 272,
// y 40 to 104 of 320 x 140).
void gameOverBanner(cairo_t* cr) {
    const Rgb cloth = hex(0x6b6f86);
    // The cloth, drooping, its lower edge torn.
    cairo_move_to(cr, 34, 22);
    cairo_line_to(cr, 286, 22);
    cairo_line_to(cr, 282, 110);
    const double tears[][2] = {{262, 118}, {248, 108}, {226, 122}, {204, 112}, {180, 126}, {160, 114},
                               {138, 124}, {116, 110}, {94, 122},  {74, 108},  {52, 118}};
    for (const auto& t : tears) cairo_line_to(cr, t[0], t[1]);
    cairo_line_to(cr, 38, 110);
    cairo_close_path(cr);
    paint(cr, cloth, 2);
    // Creases where it hangs slack.
    for (double x : {58.0, 262.0}) {
        cairo_move_to(cr, x, 28);
        cairo_curve_to(cr, x + 3, 60, x - 3, 84, x, 104);
    }
    set(cr, cloth.darker(0.35), 0.6);
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
    // The stick it hangs from.
    roundBox(cr, 18, 14, 284, 12, 6);
    paint(cr, kWood.darker(0.2), 1.6);
    for (double x : {18.0, 302.0}) {
        ellipse(cr, x, 20, 8, 8);
        paint(cr, kWood.darker(0.35), 1.4);
    }
    // Drops falling from the torn edge.
    for (auto [x, y] : {std::pair{70.0, 128.0}, {170.0, 134.0}, {250.0, 130.0}}) {
        cairo_move_to(cr, x, y - 6);
        cairo_curve_to(cr, x + 4, y, x + 3, y + 4, x, y + 4);
        cairo_curve_to(cr, x - 3, y + 4, x - 4, y, x, y - 6);
        paint(cr, hex(0x8fc4e8), 1);
    }
}

// The signpost of a place newly opened: a plank cut to an arrow pointing
// on, the place's own picture in a medallion at its left end, a burst that
// says it is new; the words go on the plank (x 112 to 318, y 22 to 100 of
// 360 x 150).
void newPlacePost(cairo_t* cr, const std::string& emblem) {
    roundBox(cr, 170, 90, 20, 58, 4);
    paint(cr, kWood.darker(0.2), 1.6);
    for (int i = 0; i < 6; ++i) {
        cairo_move_to(cr, 158 + i * 9, 148);
        cairo_line_to(cr, 156 + i * 9 + (i % 2 ? 5 : -3), 134 + (i % 3) * 3);
    }
    line(cr, hex(0x5a9a48), 2.4);
    polygon(cr, {12, 16, 308, 16, 352, 60, 308, 104, 12, 104});
    paint(cr, kWood, 2.2);
    grain(cr, 16, 18, 290, 84, kWood);
    for (auto [x, y] : {std::pair{22.0, 26.0}, {22.0, 94.0}, {302.0, 26.0}, {302.0, 94.0}}) nail(cr, x, y, 3, false);
    ellipse(cr, 64, 60, 40, 40);
    paint(cr, kGold, 2);
    ellipse(cr, 64, 60, 34, 34);
    paint(cr, hex(0xfdf6e3), 1.4);
    cairo_save(cr);
    ellipse(cr, 64, 60, 33, 33);
    cairo_clip(cr);
    drawFigure(cr, emblem, 34, 30, 60, 60);
    cairo_restore(cr);
    // The burst.
    for (int i = 0; i < 16; ++i) {
        const double a = i * M_PI / 8, r = i % 2 == 0 ? 17 : 11;
        if (i == 0) cairo_move_to(cr, 26 + r * std::cos(a), 16 + r * std::sin(a));
        else
            cairo_line_to(cr, 26 + r * std::cos(a), 16 + r * std::sin(a));
    }
    cairo_close_path(cr);
    paint(cr, hex(0xf0d040), 1.4);
    cairo_move_to(cr, 26, 8);
    cairo_line_to(cr, 26, 18);
    line(cr, hex(0xc0392b), 3);
    ellipse(cr, 26, 23, 1.8, 1.8);
    flat(cr, hex(0xc0392b));
}

// A name plate: a rounded plate in the fill colour with a bevel and a
// screw at each end; the words go between the screws.
void plate(cairo_t* cr, double w, double h, Rgb fill) {
    const double edge = std::max(1.2, h / 26);
    roundBox(cr, edge / 2, edge / 2, w - edge, h - edge, h * 0.28);
    paint(cr, fill, edge);
    roundBox(cr, h * 0.12, h * 0.12, w - h * 0.24, h - h * 0.24, h * 0.2);
    set(cr, fill.lighter(0.4), 0.7);
    cairo_set_line_width(cr, std::max(0.8, h / 40));
    cairo_stroke(cr);
    for (double x : {h * 0.32, w - h * 0.32}) nail(cr, x, h / 2, h * 0.09, true);
}

// A ribbon that fills its box: the band across the top four fifths, the
// tails dropping below it at each end; the words go on the band.
void captionRibbon(cairo_t* cr, double w, double h, Rgb fill) {
    const double band = h * 0.78, drop = h - band - 1;
    const double end = std::min(w * 0.2, band * 0.6);
    ribbon(cr, end, w - end, 1 + band * 0.08, band, drop, fill, std::max(1.2, h / 30));
}

}  // namespace

void addBanners(Library& library) {
    library["sign.logo"] = drawing(320, 150, false, titleBoard);
    library["banner.clear"] = drawing(320, 140, false, clearBanner);
    library["banner.gameOver"] = drawing(320, 140, false, gameOverBanner);
    const std::pair<const char*, const char*> kPlaces[] = {
        {"sign.newPlace.phantomForest", "place.forest"},
        {"sign.newPlace.castleOfKing", "place.castle"},
        {"sign.newPlace.frogVillage", "place.village"},
        {"sign.newPlace.castleOfWitch", "place.witchCastle"},
    };
    for (const auto& [name, emblem] : kPlaces) {
        const std::string drawn = emblem;
        library[name] = drawing(360, 150, false, [drawn](cairo_t* cr) { newPlacePost(cr, drawn); });
    }
    Figure namePlate;
    namePlate.cover = plate;
    library["sign.plate"] = namePlate;
    Figure caption;
    caption.cover = captionRibbon;
    library["sign.ribbon"] = caption;
}

}  // namespace respack::figures
