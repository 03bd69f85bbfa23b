// Ways in and out, "place.<name>": a door barred shut and the doorway it
// leaves when it opens, the forest's stone gate sealed and opened, a path
// leading on, a rabbit's burrow. A way that cannot be taken yet is drawn
// shut (bars, vines), with no knob or ring that asks to be pressed.
#include <cmath>
#include <tuple>
#include <utility>

#include "tools/respack/figures/Pen.h"

namespace respack::figures {

namespace {

void archPath(cairo_t* cr, double left, double right, double springY, double bottom) {
    const double r = (right - left) / 2;
    cairo_move_to(cr, left, bottom);
    cairo_line_to(cr, left, springY);
    cairo_arc(cr, left + r, springY, r, M_PI, 2 * M_PI);
    cairo_line_to(cr, right, bottom);
    cairo_close_path(cr);
}

void nail(cairo_t* cr, double x, double y) {
    ellipse(cr, x, y, 2.6, 2.6);
    paint(cr, hex(0x3a3a40), 1);
}

// The witch's door while the spell holds it: dark planks under two boards
// nailed crosswise and a chain, and no handle.
void sealedDoor(cairo_t* cr) {
    const Rgb wood = hex(0x5a3d2b);
    archPath(cr, 6, 94, 46, 150);
    paint(cr, hex(0x6b6276));
    archPath(cr, 14, 86, 48, 150);
    paint(cr, wood);
    for (double x = 28; x < 86; x += 14) {
        cairo_move_to(cr, x, 20);
        cairo_line_to(cr, x, 147);
    }
    line(cr, wood.darker(0.4), 1.4);
    const Rgb board = hex(0x8a6a48);
    for (auto [x0, y0, x1, y1] : {std::tuple{10.0, 62.0, 90.0, 112.0}, {90.0, 62.0, 10.0, 112.0}}) {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        line(cr, board.darker(0.45), 13);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        line(cr, board, 10);
        nail(cr, x0 + (x1 - x0) * 0.06, y0 + (y1 - y0) * 0.06);
        nail(cr, x0 + (x1 - x0) * 0.94, y0 + (y1 - y0) * 0.94);
    }
    // A chain across the middle, link by link.
    for (double x = 14; x < 88; x += 9) {
        ellipse(cr, x + 4, 132 + std::sin(x / 12) * 2, 5, 3);
        line(cr, hex(0x4a4a52), 2.4);
    }
}

// The same doorway with the door swung in: a lit hall beyond, the door's
// edge at one side and light spilling over the threshold.
void doorway(cairo_t* cr) {
    archPath(cr, 6, 94, 46, 150);
    paint(cr, hex(0x6b6276));
    archPath(cr, 14, 86, 48, 150);
    cairo_pattern_t* hall = cairo_pattern_create_linear(0, 10, 0, 150);
    cairo_pattern_add_color_stop_rgb(hall, 0, 0.08, 0.05, 0.12);
    cairo_pattern_add_color_stop_rgb(hall, 0.55, 0.35, 0.22, 0.2);
    cairo_pattern_add_color_stop_rgb(hall, 1, 0.98, 0.82, 0.45);
    cairo_set_source(cr, hall);
    cairo_fill(cr);
    cairo_pattern_destroy(hall);
    // The far end of the hall, a warm arch of light.
    archPath(cr, 38, 62, 84, 118);
    flat(cr, hex(0xffd966), 0.85);
    polygon(cr, {38, 118, 62, 118, 86, 150, 14, 150});
    flat(cr, hex(0xffe9a8), 0.55);
    // The door itself, turned on its hinges against the left side.
    polygon(cr, {14, 48, 30, 58, 30, 140, 14, 150});
    paint(cr, hex(0x5a3d2b), 1.4);
}

void stoneArch(cairo_t* cr, Rgb stone) {
    roundBox(cr, 4, 10, 92, 110, 4);
    paint(cr, stone);
    for (double y = 30; y < 120; y += 20) {
        cairo_move_to(cr, 4, y);
        cairo_line_to(cr, 24, y);
        cairo_move_to(cr, 76, y);
        cairo_line_to(cr, 96, y);
    }
    cairo_move_to(cr, 4, 30);
    cairo_line_to(cr, 96, 30);
    line(cr, stone.darker(0.3), 1.4);
}

// The gate in the deep forest while it is shut: one slab of stone filling
// the arch, cracked and grown over with ivy.
void sealedStoneGate(cairo_t* cr) {
    const Rgb stone = hex(0x8f948c);
    stoneArch(cr, stone);
    archPath(cr, 24, 76, 60, 120);
    paint(cr, hex(0x6e736a));
    cairo_move_to(cr, 50, 36);
    cairo_line_to(cr, 46, 60);
    cairo_line_to(cr, 54, 78);
    cairo_line_to(cr, 48, 100);
    cairo_line_to(cr, 52, 119);
    cairo_move_to(cr, 46, 60);
    cairo_line_to(cr, 32, 70);
    line(cr, hex(0x45483f), 1.6);
    const Rgb ivy = hex(0x4f8f3a);
    cairo_move_to(cr, 20, 12);
    cairo_curve_to(cr, 40, 40, 70, 44, 82, 80);
    cairo_curve_to(cr, 86, 96, 74, 108, 80, 120);
    line(cr, hex(0x2f5f22), 2.2);
    for (auto [x, y] :
         {std::pair{28.0, 24.0}, {42.0, 38.0}, {58.0, 46.0}, {72.0, 60.0}, {80.0, 78.0}, {82.0, 96.0}, {76.0, 110.0}}) {
        ellipse(cr, x - 4, y, 5, 3.4);
        paint(cr, ivy, 1);
        ellipse(cr, x + 4, y + 3, 4.4, 3);
        paint(cr, ivy.lighter(0.15), 1);
    }
}

// The same gate open: the slab gone and daylight through the arch.
void openStoneGate(cairo_t* cr) {
    stoneArch(cr, hex(0x8f948c));
    archPath(cr, 24, 76, 60, 120);
    cairo_pattern_t* light = cairo_pattern_create_linear(0, 34, 0, 120);
    cairo_pattern_add_color_stop_rgb(light, 0, 0.98, 0.95, 0.82);
    cairo_pattern_add_color_stop_rgb(light, 1, 0.84, 0.9, 0.66);
    cairo_set_source(cr, light);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(light);
    line(cr, hex(0x5e6258), 2);
    for (double x : {32.0, 68.0}) {
        cairo_move_to(cr, x, 120);
        cairo_curve_to(cr, x, 100, x + (x < 50 ? 6 : -6), 90, x + (x < 50 ? 4 : -4), 80);
    }
    line(cr, hex(0x6aa84f), 3);
}

// A trodden path winding off between the trees into the dark: where the
// player goes next.
void path(cairo_t* cr) {
    // A clearing of grass running off into the dark of the wood, with low
    // bushes either side of where the path goes in.
    cairo_move_to(cr, 2, 120);
    cairo_curve_to(cr, 4, 80, 20, 44, 34, 36);
    cairo_line_to(cr, 66, 36);
    cairo_curve_to(cr, 80, 44, 96, 80, 98, 120);
    cairo_close_path(cr);
    cairo_pattern_t* grass = cairo_pattern_create_linear(0, 36, 0, 120);
    cairo_pattern_add_color_stop_rgb(grass, 0, 0.1, 0.2, 0.12);
    cairo_pattern_add_color_stop_rgb(grass, 1, 0.46, 0.66, 0.34);
    cairo_set_source(cr, grass);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(grass);
    line(cr, hex(0x1d3524), 1.4);
    for (auto [x, y, r] : {std::tuple{30.0, 44.0, 9.0}, {70.0, 44.0, 9.0}, {20.0, 60.0, 8.0}, {80.0, 60.0, 8.0}}) {
        ellipse(cr, x, y, r * 1.3, r * 0.8);
        paint(cr, hex(0x2b4a30), 1.2);
    }
    cairo_move_to(cr, 14, 120);
    cairo_curve_to(cr, 26, 92, 60, 80, 44, 42);
    cairo_line_to(cr, 54, 42);
    cairo_curve_to(cr, 74, 78, 48, 96, 86, 120);
    cairo_close_path(cr);
    cairo_pattern_t* earth = cairo_pattern_create_linear(0, 42, 0, 120);
    cairo_pattern_add_color_stop_rgb(earth, 0, 0.3, 0.24, 0.16);
    cairo_pattern_add_color_stop_rgb(earth, 1, 0.88, 0.76, 0.54);
    cairo_set_source(cr, earth);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(earth);
    line(cr, hex(0x5a4630), 1.6);
    // Stepping stones, smaller as they go.
    for (auto [x, y, s] : {std::tuple{50.0, 110.0, 1.0},
                           {44.0, 94.0, 0.8},
                           {50.0, 78.0, 0.62},
                           {54.0, 64.0, 0.48},
                           {50.0, 52.0, 0.36}}) {
        ellipse(cr, x, y, 8 * s, 4 * s);
        paint(cr, hex(0xd8cdb4), 1);
    }
    for (auto [x, y] : {std::pair{10.0, 108.0}, {90.0, 110.0}, {24.0, 88.0}, {78.0, 90.0}}) {
        cairo_move_to(cr, x - 5, y + 6);
        cairo_line_to(cr, x - 2, y - 4);
        cairo_move_to(cr, x, y + 6);
        cairo_line_to(cr, x + 1, y - 6);
        cairo_move_to(cr, x + 5, y + 6);
        cairo_line_to(cr, x + 4, y - 3);
    }
    line(cr, hex(0x3f7f3a), 2);
}

// A rabbit's burrow: a mound of earth with a dark hole, grass around it.
void burrow(cairo_t* cr) {
    cairo_move_to(cr, 4, 60);
    cairo_curve_to(cr, 10, 14, 90, 14, 96, 60);
    cairo_close_path(cr);
    paint(cr, hex(0x8a6440));
    for (auto [x, y] : {std::pair{20.0, 44.0}, {78.0, 40.0}, {64.0, 26.0}, {30.0, 28.0}}) {
        ellipse(cr, x, y, 3, 2);
        flat(cr, hex(0x6a4a2a));
    }
    ellipse(cr, 50, 48, 22, 13);
    paint(cr, hex(0x1a120a), 1.6);
    ellipse(cr, 50, 52, 14, 7);
    flat(cr, hex(0x000000), 0.6);
    for (double x = 6; x < 96; x += 8) {
        cairo_move_to(cr, x, 62);
        cairo_line_to(cr, x + 2, 54 - std::fmod(x * 7, 5));
        cairo_move_to(cr, x + 3, 62);
        cairo_line_to(cr, x + 6, 56);
    }
    line(cr, hex(0x4f8f3a), 2);
}

}  // namespace

void addWays(Library& library) {
    library["place.sealedDoor"] = drawing(100, 150, true, sealedDoor);
    library["place.doorway"] = drawing(100, 150, true, doorway);
    library["place.stoneGate"] = drawing(100, 120, true, sealedStoneGate);
    library["place.stoneGateOpen"] = drawing(100, 120, true, openStoneGate);
    library["place.path"] = drawing(100, 120, true, path);
    library["place.burrow"] = drawing(100, 64, true, burrow);
}

}  // namespace respack::figures
