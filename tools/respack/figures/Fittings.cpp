// Fittings of particular rooms, "place.<name>" and "item.<name>": the
// Barn's chest locked with a padlock, the strongbox of the padlock puzzle
// shut and open, the padlock sprung, the Barn's cupboard seen close (shut
// and open) and the socket its handle fits, a wall shelf, a heap of straw,
// the bark over the hollow tree and the hollow under it, a candle's flame,
// the bakery's shelf of loaves, the king's throne and the banner over his
// gate.
#include <cmath>
#include <tuple>
#include <utility>

#include "tools/respack/figures/Pen.h"

namespace respack::figures {

namespace {

const Rgb kInk = hex(0x1d2128);
const Rgb kIron = hex(0x5a6068);

// A padlock hanging from (cx, top): shackle and brass body, with a keyhole
// or with a row of number dials.
void hangingPadlock(cairo_t* cr, double cx, double top, double s, bool dials) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, top + 9 * s, 7 * s, M_PI, 2 * M_PI);
    line(cr, hex(0x6a7078), 3.2 * s);
    roundBox(cr, cx - 11 * s, top + 9 * s, 22 * s, 20 * s, 3 * s);
    paint(cr, hex(0xc99a2e), 1.4);
    if (dials) {
        for (int i = 0; i < 4; ++i) {
            roundBox(cr, cx - 9 * s + i * 4.6 * s, top + 14 * s, 3.8 * s, 9 * s, 0.8 * s);
            paint(cr, hex(0xfffbe8), 0.8);
        }
        return;
    }
    ellipse(cr, cx, top + 17 * s, 2.4 * s, 2.4 * s);
    flat(cr, kInk);
    polygon(cr, {cx - 1.4 * s, top + 18 * s, cx + 1.4 * s, top + 18 * s, cx + 2.2 * s, top + 24 * s, cx - 2.2 * s,
                 top + 24 * s});
    flat(cr, kInk);
}

// The iron-bound chest, riveted, its lid closing down to `lidBase`; a lid
// lifted above the body leaves a dark gap.
void chestBody(cairo_t* cr, double lidBase) {
    const Rgb wood = hex(0x8a5e34);
    cairo_move_to(cr, 8, lidBase);
    cairo_curve_to(cr, 8, 12, 92, 12, 92, lidBase);
    cairo_close_path(cr);
    paint(cr, wood.lighter(0.08));
    roundBox(cr, 8, 40, 84, 48, 3);
    paint(cr, wood);
    if (lidBase < 40) {
        roundBox(cr, 10, lidBase, 80, 42 - lidBase, 1);
        flat(cr, hex(0x1a100a));
    }
    for (double y : {56.0, 72.0}) {
        cairo_move_to(cr, 10, y);
        cairo_line_to(cr, 90, y);
    }
    line(cr, wood.darker(0.35), 1.2);
    for (double x : {16.0, 78.0}) {
        roundBox(cr, x, 22, 6, 66, 1);
        paint(cr, kIron, 1.2);
        for (double y : {30.0, 50.0, 80.0}) {
            ellipse(cr, x + 3, y, 1.3, 1.3);
            flat(cr, hex(0xb8bec6));
        }
    }
}

// A chest bound in iron, with a hasp and a padlock on it, so that it reads
// as shut: the Barn's chest with a keyed lock, the stall's box with a
// number lock.
void lockedChest(cairo_t* cr, bool dials) {
    chestBody(cr, 40);
    roundBox(cr, 8, 38, 84, 5, 1);
    paint(cr, kIron, 1.2);
    // The hasp down over the front and the padlock through it.
    roundBox(cr, 45, 30, 10, 22, 2);
    paint(cr, kIron, 1.2);
    hangingPadlock(cr, 50, 42, 1.25, dials);
}

// The padlocked chest once its padlock is open: the hasp swung up, the
// padlock hanging open from it, the lid lifted a little. Its outline is
// the locked chest's, so that it can be laid over it.
void unlockedChest(cairo_t* cr) {
    chestBody(cr, 36);
    roundBox(cr, 45, 18, 10, 16, 2);
    paint(cr, kIron, 1.2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 64, 30, 7, M_PI, 2 * M_PI);
    line(cr, kIron.lighter(0.2), 3);
    roundBox(cr, 55, 30, 16, 14, 3);
    paint(cr, hex(0xc99a2e), 1.2);
}

// The padlock puzzle's strongbox seen from the front: planks, iron
// corners, the staple the padlock held.
void strongbox(cairo_t* cr, bool open) {
    const Rgb wood = hex(0x8a5e34);
    if (open) {
        polygon(cr, {8, 20, 92, 20, 98, 2, 2, 2});
        paint(cr, wood.lighter(0.1));
    }
    roundBox(cr, 4, 20, 92, 32, 2);
    paint(cr, wood);
    if (open) {
        roundBox(cr, 10, 22, 80, 16, 2);
        flat(cr, hex(0x24180e));
    } else {
        cairo_move_to(cr, 4, 27);
        cairo_line_to(cr, 96, 27);
        line(cr, wood.darker(0.4), 1.4);
        roundBox(cr, 46, 22, 8, 10, 1.5);
        paint(cr, kIron, 1);
    }
    for (double y : {40.0, 46.0}) {
        cairo_move_to(cr, 6, y);
        cairo_line_to(cr, 94, y);
    }
    line(cr, wood.darker(0.3), 0.8);
    for (double x : {4.0, 88.0}) {
        roundBox(cr, x, 20, 8, 32, 1.5);
        paint(cr, kIron, 1);
    }
}

// The padlock open: its shackle sprung up and turned aside.
void padlockOpen(cairo_t* cr) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, 62, 26, 18, M_PI, 2 * M_PI);
    cairo_line_to(cr, 80, 36);
    line(cr, hex(0x6a7078), 7);
    cairo_move_to(cr, 44, 26);
    cairo_line_to(cr, 44, 44);
    line(cr, hex(0x6a7078), 7);
    roundBox(cr, 18, 40, 52, 44, 6);
    paint(cr, hex(0xc99a2e));
    ellipse(cr, 44, 58, 5, 5);
    flat(cr, kInk);
    polygon(cr, {41, 60, 47, 60, 49, 74, 39, 74});
    flat(cr, kInk);
}

// The cupboard's socket: an iron plate with four screws and the square
// hole the handle's shank goes into.
void socket(cairo_t* cr) {
    roundBox(cr, 10, 10, 80, 80, 12);
    paint(cr, hex(0x9aa1a8));
    roundBox(cr, 18, 18, 64, 64, 8);
    line(cr, hex(0x6a7078), 1.4);
    for (auto [x, y] : {std::pair{22.0, 22.0}, {78.0, 22.0}, {22.0, 78.0}, {78.0, 78.0}}) {
        ellipse(cr, x, y, 4, 4);
        paint(cr, hex(0xc4cad0), 1);
        cairo_move_to(cr, x - 2.5, y);
        cairo_line_to(cr, x + 2.5, y);
        line(cr, kInk, 1);
    }
    roundBox(cr, 38, 38, 24, 24, 2);
    flat(cr, hex(0x1a1410));
    roundBox(cr, 41, 41, 18, 6, 1);
    flat(cr, hex(0x3a3430));
}

// The opening of the cupboard seen close with its doors open: the dark
// inside, and the two doors swung back against its sides, seen edge on, as
// the room's open cupboard shows them. Drawn in the opening's own box, so
// that it can be laid over the shut doors of the close-up.
void cupboardOpening(cairo_t* cr) {
    const Rgb wood = hex(0x7a5232);
    roundBox(cr, 0, 0, 89, 73, 2);
    paint(cr, hex(0x2a1c12), 1.6);
    roundBox(cr, 9, 66, 71, 5, 1);
    flat(cr, hex(0x3d2a1c));
    polygon(cr, {0, 0, 9, 5, 9, 68, 0, 73});
    polygon(cr, {89, 0, 80, 5, 80, 68, 89, 73});
    paint(cr, wood.lighter(0.12), 1.4);
}

// The Barn's cupboard seen close, as the frame its doors and socket are
// drawn over: a cornice, the dark opening the doors fill, a lower panel for
// the socket and short feet. Its box matches the close-up's, so the doors
// and socket fall on the opening and the panel. Open, the opening shows its
// doors swung back.
void cupboardFront(cairo_t* cr, bool open) {
    const Rgb wood = hex(0x7a5232);
    roundBox(cr, 3, 4, 99, 111, 3);
    paint(cr, wood);
    roundBox(cr, 0, 0, 105, 8, 2);
    paint(cr, wood.lighter(0.12), 1.6);
    roundBox(cr, 8, 9, 89, 73, 2);
    paint(cr, hex(0x2a1c12), 1.6);
    roundBox(cr, 10, 85, 85, 28, 3);
    paint(cr, wood.lighter(0.08), 1.6);
    for (double y : {89.0, 109.0}) {
        cairo_move_to(cr, 14, y);
        cairo_line_to(cr, 91, y);
    }
    line(cr, wood.darker(0.3), 1);
    for (double x : {6.0, 89.0}) {
        roundBox(cr, x, 113, 10, 7, 1.5);
        paint(cr, wood.darker(0.25), 1.2);
    }
    if (open) {
        cairo_save(cr);
        cairo_translate(cr, 8, 9);
        cupboardOpening(cr);
        cairo_restore(cr);
    }
}

// A plank shelf on two iron brackets, for a thing that stands against a
// wall: its top edge is where that thing's bottom goes.
void wallShelf(cairo_t* cr) {
    const Rgb wood = hex(0x8a5e34);
    for (double x : {12.0, 80.0}) {
        polygon(cr, {x, 7, x + 8, 7, x, 22});
        paint(cr, kIron, 1.2);
    }
    roundBox(cr, 0, 0, 100, 7, 1.5);
    paint(cr, wood, 1.4);
}

// A heap of loose straw, high in the middle, with stalks sticking out of
// it: something small can sit behind it with only its head showing.
void strawHeap(cairo_t* cr) {
    const Rgb straw = hex(0xe2c15e);
    cairo_move_to(cr, 0, 50);
    cairo_curve_to(cr, 8, 22, 30, 8, 50, 6);
    cairo_curve_to(cr, 70, 8, 92, 22, 100, 50);
    cairo_close_path(cr);
    paint(cr, straw, 1.6);
    const double stalks[][4] = {{20, 30, 10, 14}, {34, 16, 30, 2},  {46, 12, 52, 0},  {58, 14, 70, 3},
                                {72, 24, 86, 14}, {28, 38, 40, 26}, {60, 36, 50, 22}, {80, 40, 70, 28}};
    for (const auto& s : stalks) {
        cairo_move_to(cr, s[0], s[1]);
        cairo_line_to(cr, s[2], s[3]);
    }
    line(cr, straw.darker(0.3), 1.6);
}

// The hollow the bark hides: a dark hole in the trunk, no wider than the
// trunk it is cut in, its rim of torn wood lighter than the bark.
void treeHole(cairo_t* cr) {
    const Rgb bark = hex(0x7a5a3a);
    cairo_move_to(cr, 55, 10);
    cairo_curve_to(cr, 70, 12, 78, 32, 76, 52);
    cairo_curve_to(cr, 75, 72, 68, 90, 55, 91);
    cairo_curve_to(cr, 42, 90, 34, 72, 34, 52);
    cairo_curve_to(cr, 32, 32, 40, 12, 55, 10);
    cairo_close_path(cr);
    paint(cr, bark.lighter(0.25), 1.6);
    cairo_move_to(cr, 55, 18);
    cairo_curve_to(cr, 66, 19, 70, 36, 69, 52);
    cairo_curve_to(cr, 68, 70, 63, 83, 55, 84);
    cairo_curve_to(cr, 47, 83, 41, 70, 41, 52);
    cairo_curve_to(cr, 40, 36, 45, 19, 55, 18);
    cairo_close_path(cr);
    cairo_pattern_t* dark = cairo_pattern_create_linear(0, 18, 0, 84);
    cairo_pattern_add_color_stop_rgb(dark, 0, 0.04, 0.03, 0.02);
    cairo_pattern_add_color_stop_rgb(dark, 1, 0.2, 0.13, 0.07);
    cairo_set_source(cr, dark);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(dark);
    line(cr, bark.darker(0.5), 1.4);
    // Splinters at the rim, where the wood broke.
    for (auto [x0, y0, x1, y1] : {std::tuple{42.0, 30.0, 46.0, 36.0},
                                  {68.0, 34.0, 64.0, 40.0},
                                  {44.0, 74.0, 48.0, 70.0},
                                  {66.0, 72.0, 62.0, 68.0}}) {
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
    }
    line(cr, bark.lighter(0.4), 1.6);
}

// A candle's flame with the glow round it. The glow reaches well below the
// flame, over the candle's top, so that the flame stands over the wick in a
// box that covers the candle's head.
void flame(cairo_t* cr) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(50, 62, 6, 50, 64, 64);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.85, 0.4, 0.7);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.85, 0.4, 0);
    cairo_set_source(cr, glow);
    ellipse(cr, 50, 64, 50, 64);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    cairo_move_to(cr, 50, 86);
    cairo_curve_to(cr, 32, 82, 30, 62, 38, 48);
    cairo_curve_to(cr, 44, 38, 46, 26, 50, 10);
    cairo_curve_to(cr, 56, 26, 70, 40, 68, 64);
    cairo_curve_to(cr, 67, 78, 60, 85, 50, 86);
    cairo_close_path(cr);
    paint(cr, hex(0xff9a2e), 1.4);
    cairo_move_to(cr, 50, 83);
    cairo_curve_to(cr, 42, 80, 40, 68, 45, 58);
    cairo_curve_to(cr, 48, 52, 49, 45, 51, 38);
    cairo_curve_to(cr, 55, 50, 61, 58, 60, 70);
    cairo_curve_to(cr, 59, 79, 56, 82, 50, 83);
    cairo_close_path(cr);
    flat(cr, hex(0xffe27a));
    ellipse(cr, 50, 77, 4.5, 6);
    flat(cr, hex(0xfffbe8));
}

void loaf(cairo_t* cr, double x, double y, double w, double h) {
    cairo_move_to(cr, x, y);
    cairo_curve_to(cr, x, y - h * 1.3, x + w, y - h * 1.3, x + w, y);
    cairo_close_path(cr);
    paint(cr, hex(0xd9a441), 1.2);
    for (double t : {0.3, 0.5, 0.7}) {
        cairo_move_to(cr, x + w * t - 2, y - h * 0.75);
        cairo_line_to(cr, x + w * t + 2, y - h * 0.35);
    }
    line(cr, hex(0xa86f22), 1);
}

// The bakery's shelf: two boards of loaves and rolls, the middle of the
// lower board kept clear for the loaf the baker hands over.
// The bakery's shelf, full, or bare (out of wheat, no bread): the boards
// and a few crumbs.
void bakeryShelf(cairo_t* cr, bool full) {
    const Rgb wood = hex(0xc89b6a);
    roundBox(cr, 2, 2, 96, 62, 2);
    paint(cr, wood.darker(0.25));
    roundBox(cr, 6, 5, 88, 56, 1);
    flat(cr, wood.darker(0.45));
    for (double y : {26.0, 46.0}) {
        roundBox(cr, 4, y, 92, 4, 1);
        paint(cr, wood, 1);
    }
    roundBox(cr, 2, 60, 96, 5, 1);
    paint(cr, wood, 1);
    if (!full) {
        for (auto [x, y] : {std::pair{30.0, 25.0}, {34.0, 24.5}, {62.0, 45.0}, {70.0, 25.0}}) {
            ellipse(cr, x, y, 1.2, 0.9);
            flat(cr, hex(0xe0b060));
        }
        return;
    }
    // Top board: a row of rolls and a long loaf.
    for (double x : {12.0, 22.0, 32.0}) {
        ellipse(cr, x, 22, 5, 4);
        paint(cr, hex(0xe0b060), 1);
    }
    loaf(cr, 46, 26, 30, 8);
    for (double x : {82.0, 90.0}) {
        ellipse(cr, x, 22, 4, 4);
        paint(cr, hex(0xc98a3a), 1);
    }
    // Lower board: loaves at both ends.
    loaf(cr, 7, 46, 14, 9);
    loaf(cr, 80, 46, 14, 9);
}

// The king's throne: a gold frame, a tall red back under a crown, a
// cushioned seat and armrests.
void throne(cairo_t* cr) {
    const Rgb gold = hex(0xc99a2e);
    const Rgb red = hex(0xb8454f);
    cairo_move_to(cr, 18, 84);
    cairo_line_to(cr, 18, 30);
    cairo_curve_to(cr, 18, 14, 34, 12, 40, 14);
    cairo_line_to(cr, 60, 14);
    cairo_curve_to(cr, 66, 12, 82, 14, 82, 30);
    cairo_line_to(cr, 82, 84);
    cairo_close_path(cr);
    paint(cr, gold);
    roundBox(cr, 27, 24, 46, 58, 10);
    paint(cr, red, 1.6);
    for (auto [x, y] : {std::pair{38.0, 40.0}, {62.0, 40.0}, {50.0, 54.0}, {38.0, 68.0}, {62.0, 68.0}}) {
        ellipse(cr, x, y, 1.8, 1.8);
        flat(cr, gold.lighter(0.3));
    }
    polygon(cr, {36, 14, 36, 2, 43, 8, 50, 0, 57, 8, 64, 2, 64, 14});
    paint(cr, gold.lighter(0.15), 1.4);
    for (double x : {36.0, 50.0, 64.0}) {
        ellipse(cr, x, x == 50 ? 1.5 : 3.5, 2, 2);
        flat(cr, hex(0xc0392b));
    }
    for (double x : {6.0, 76.0}) {
        roundBox(cr, x, 70, 18, 10, 4);
        paint(cr, gold.darker(0.05));
    }
    roundBox(cr, 16, 82, 68, 14, 5);
    paint(cr, red.lighter(0.1));
    roundBox(cr, 14, 94, 72, 8, 2);
    paint(cr, gold);
    for (double x : {18.0, 76.0}) {
        roundBox(cr, x, 100, 6, 20, 1.5);
        paint(cr, gold.darker(0.15), 1.2);
    }
}

// The king's banner on its staff: gold, with a crown and a swallowtail.
void flag(cairo_t* cr) {
    cairo_move_to(cr, 6, 2);
    cairo_line_to(cr, 6, 58);
    line(cr, hex(0x5a3d2b), 3);
    ellipse(cr, 6, 3, 3, 3);
    paint(cr, hex(0xe8c547), 1);
    cairo_move_to(cr, 8, 6);
    cairo_curve_to(cr, 34, 0, 62, 12, 96, 6);
    cairo_line_to(cr, 84, 22);
    cairo_line_to(cr, 96, 38);
    cairo_curve_to(cr, 62, 44, 34, 32, 8, 38);
    cairo_close_path(cr);
    paint(cr, hex(0xe8c547), 1.4);
    polygon(cr, {36, 28, 36, 16, 43, 22, 50, 13, 57, 22, 64, 16, 64, 28});
    paint(cr, hex(0xc0392b), 1.2);
}

// A loose piece of bark over the hollow of a tree: ridged, with a knot,
// its edge uneven.
void barkPatch(cairo_t* cr) {
    const Rgb bark = hex(0x7a5a3a);
    cairo_move_to(cr, 36, 2);
    cairo_curve_to(cr, 58, 0, 70, 20, 67, 44);
    cairo_curve_to(cr, 64, 62, 72, 84, 56, 97);
    cairo_curve_to(cr, 40, 102, 14, 100, 6, 84);
    cairo_curve_to(cr, 0, 64, 6, 44, 3, 28);
    cairo_curve_to(cr, 4, 10, 20, 3, 36, 2);
    cairo_close_path(cr);
    paint(cr, bark, 2);
    for (double x : {14.0, 26.0, 38.0, 50.0, 60.0}) {
        cairo_move_to(cr, x, 8 + (x == 14.0 || x == 60.0 ? 12 : 0));
        cairo_curve_to(cr, x - 4, 34, x + 4, 60, x - 2, 90 - (x == 14.0 || x == 60.0 ? 8 : 0));
    }
    line(cr, bark.darker(0.4), 1.8);
    ellipse(cr, 40, 52, 7, 10);
    paint(cr, bark.darker(0.2), 1.4);
    ellipse(cr, 40, 52, 3, 5);
    flat(cr, bark.darker(0.5));
}

}  // namespace

void addFittings(Library& library) {
    library["place.lockedChest"] = drawing(100, 90, true, [](cairo_t* cr) { lockedChest(cr, false); });
    library["place.padlockedBox"] = drawing(100, 90, true, [](cairo_t* cr) { lockedChest(cr, true); });
    library["place.unlockedBox"] = drawing(100, 90, true, unlockedChest);
    library["place.strongbox"] = drawing(100, 54, false, [](cairo_t* cr) { strongbox(cr, false); });
    library["place.strongboxOpen"] = drawing(100, 54, false, [](cairo_t* cr) { strongbox(cr, true); });
    library["item.padlockOpen"] = drawing(100, 100, false, padlockOpen);
    library["place.socket"] = drawing(100, 100, false, socket);
    library["place.flame"] = drawing(100, 128, true, flame);
    library["place.bakeryShelf"] = drawing(100, 66, true, [](cairo_t* cr) { bakeryShelf(cr, true); });
    library["place.bakeryShelfEmpty"] = drawing(100, 66, true, [](cairo_t* cr) { bakeryShelf(cr, false); });
    library["place.throne"] = drawing(100, 122, true, throne);
    library["place.flag"] = drawing(100, 60, false, flag);
    library["place.barkPatch"] = drawing(70, 100, false, barkPatch);
    library["place.treeHole"] = drawing(110, 100, false, treeHole);
    library["place.cupboardFront"] = drawing(105, 120, false, [](cairo_t* cr) { cupboardFront(cr, false); });
    library["place.cupboardFrontOpen"] = drawing(105, 120, false, [](cairo_t* cr) { cupboardFront(cr, true); });
    library["place.cupboardOpening"] = drawing(89, 73, false, cupboardOpening);
    library["place.wallShelf"] = drawing(100, 22, false, wallShelf);
    library["place.strawHeap"] = drawing(100, 50, true, strawHeap);
}

}  // namespace respack::figures
