// Furniture and scenery of the rooms, "place.<name>": doors, chests, trees,
// stumps, signs, the witch's things. A sign's words are the picture's own
// "label", written over the board.
#include <cmath>
#include <tuple>
#include <utility>

#include "tools/respack/figures/Pen.h"

namespace respack::figures {

namespace {

// Draws each place as layered vector shapes on a cairo context, back to front, so a shape drawn
// later covers what lies under it. Coordinates are units of the small box whose size is given with
// the name in addPlaces, with y growing downwards. A function adds shapes to cairo's current path
// and then calls paint, flat or line on it, and shapes added before one such call share its
// colour. Variants of a place, such as shut and open, come from one function with a flag, an enum
// or a colour, or from a sibling function keeping to the same box. addPlaces binds those choices
// and enters the finished drawings in the library, which is the only way out of this file.
const Rgb kInk = hex(0x1d2128);

// Rules upright seams across a box already painted, c being the colour of the wood beneath. The
// seams are gathered in one path and stroked together at the end. The step must be above zero, or
// the loop would not finish.
void planks(cairo_t* cr, double x, double y, double w, double h, double step, Rgb c) {
    // The first seam lies one step in, and the 1 taken off the width keeps a seam from falling on
    // the right edge when the step divides the width evenly. For the door (x 16, w 68, step 17)
    // seams come at 33, 50 and 67, while 84 fails against 83.
    for (double px = x + step; px < x + w - 1; px += step) {
        cairo_move_to(cr, px, y + 3);
        cairo_line_to(cr, px, y + h - 3);
    }
    line(cr, c.darker(0.35), 1.4);
}

// A door in an arch; without its knob it is a door that stays shut and
// does not ask to be pressed.
void door(cairo_t* cr, Rgb wood, bool knob) {
    cairo_move_to(cr, 8, 160);
    cairo_line_to(cr, 8, 40);
    // From pi to twice pi cairo runs over the top of the circle, as y points down. The arc starts
    // at (8, 40), where the left side ended, so the outline goes on without a jog.
    cairo_arc(cr, 50, 40, 42, M_PI, 2 * M_PI);
    cairo_line_to(cr, 92, 160);
    cairo_close_path(cr);
    paint(cr, wood.darker(0.3));
    cairo_move_to(cr, 16, 160);
    cairo_line_to(cr, 16, 42);
    cairo_arc(cr, 50, 42, 34, M_PI, 2 * M_PI);
    cairo_line_to(cr, 84, 160);
    cairo_close_path(cr);
    paint(cr, wood);
    // The seams start at 14 + 3 = 17, which keeps them inside the arch: at x 33 the inner arch has
    // its edge at about 12.6.
    planks(cr, 16, 14, 68, 146, 17, wood);
    for (double y : {50.0, 130.0}) {
        roundBox(cr, 18, y, 64, 6, 2);
        paint(cr, hex(0x4a4a50), 1.2);
    }
    if (!knob) return;
    ellipse(cr, 74, 96, 5, 5);
    paint(cr, hex(0xf0c040), 1.4);
}

// The chest standing open, its lid thrown back (the locked one is drawn
// with the fittings).
void openChest(cairo_t* cr) {
    const Rgb wood = hex(0x9a6a3a);
    // The lid goes down first, so that the box's rim at y 40 covers its lower edge. It is wider at
    // the top (4 to 96) than at the hinge (10 to 90), which makes it lean towards the viewer.
    polygon(cr, {10, 40, 90, 40, 96, 6, 4, 6});
    paint(cr, wood.darker(0.1));
    roundBox(cr, 8, 40, 84, 50, 4);
    paint(cr, wood);
    roundBox(cr, 14, 40, 72, 14, 2);
    flat(cr, hex(0x2a1a10));
    for (double x : {16.0, 78.0}) {
        roundBox(cr, x, 40, 6, 50, 1);
        paint(cr, hex(0x6a7078), 1.2);
    }
}

void cart(cairo_t* cr) {
    const Rgb wood = hex(0xa7773f);
    polygon(cr, {6, 20, 94, 20, 88, 56, 12, 56});
    paint(cr, wood);
    planks(cr, 6, 20, 88, 36, 22, wood);
    // A short shaft sticking out from the right side. The wheels come after the body and seams, so
    // they stand in front of both.
    cairo_move_to(cr, 94, 40);
    cairo_line_to(cr, 100, 30);
    line(cr, wood.darker(0.4), 4);
    for (double x : {28.0, 72.0}) {
        ellipse(cr, x, 62, 14, 14);
        paint(cr, hex(0x6b4a2b));
        ellipse(cr, x, 62, 4, 4);
        flat(cr, hex(0xc99a2e));
    }
}

// A tall cupboard: two doors over a drawer, as its close-up shows it.
// Plain, its doors have knobs; once the wooden handle is fitted in the
// drawer's socket the knobs are gone (the handle opens it). Open, the doors
// stand back against the sides, within the same outline, so that the open
// look can be laid over the shut one.
enum class Cupboard { Plain, Handled, Open };

// Draws the handle in the cupboard's own coordinates, so it has to move along with the drawer (y
// 116 to 136). The curve tops out at 128 - 0.75 * 10 = 120.5, inside the drawer front.
void cupboardHandle(cairo_t* cr) {
    const Rgb wood = hex(0xa8743f);
    cairo_move_to(cr, 40, 128);
    cairo_curve_to(cr, 40, 118, 60, 118, 60, 128);
    line(cr, wood.darker(0.5), 4.5);
    // The same curve again, narrower and lighter, leaves a dark rim of (4.5 - 2.6) / 2 = 0.95 on
    // either side.
    cairo_move_to(cr, 40, 128);
    cairo_curve_to(cr, 40, 118, 60, 118, 60, 128);
    line(cr, wood, 2.6);
    for (double x : {40.0, 60.0}) {
        ellipse(cr, x, 128, 3.5, 3);
        paint(cr, wood.darker(0.1), 1);
    }
}

// The body, drawer and foot are the same for all looks; only the part above the drawer and the
// handle depend on it. Keep the shared parts outside the branches, or the looks would no longer
// line up when one replaces another.
void cupboard(cairo_t* cr, Rgb wood, Cupboard look) {
    roundBox(cr, 6, 4, 88, 150, 4);
    paint(cr, wood);
    if (look == Cupboard::Open) {
        roundBox(cr, 12, 12, 76, 100, 3);
        paint(cr, hex(0x2a1c12), 1.6);
        // A shelf across the middle, lit from the front.
        roundBox(cr, 14, 60, 72, 4, 1);
        flat(cr, wood.darker(0.25));
        // The doors swung back, seen edge on at either side.
        polygon(cr, {2, 8, 13, 14, 13, 110, 2, 116});
        polygon(cr, {98, 8, 87, 14, 87, 110, 98, 116});
        paint(cr, wood.lighter(0.12), 1.4);
    } else {
        // Two leaves of 37 from x 12 and 51, so they meet with a gap of 2 about the middle. The
        // knobs below sit 6 to either side of that middle.
        for (double x : {12.0, 51.0}) {
            roundBox(cr, x, 12, 37, 100, 3);
            paint(cr, wood.lighter(0.12), 1.6);
        }
        if (look == Cupboard::Plain) {
            for (double x : {44.0, 56.0}) {
                ellipse(cr, x, 64, 3, 3);
                paint(cr, hex(0xf0c040), 1.2);
            }
        }
    }
    roundBox(cr, 12, 116, 76, 20, 2);
    paint(cr, wood.lighter(0.08), 1.4);
    // Tested against Plain and not for Handled, so the open look keeps the handle as well. It must
    // follow the drawer, which would otherwise be painted over it.
    if (look != Cupboard::Plain) cupboardHandle(cr);
    roundBox(cr, 10, 140, 80, 10, 2);
    paint(cr, wood.darker(0.15), 1.4);
}

void bush(cairo_t* cr) {
    const Rgb leaf = hex(0x5f9f4a);
    // The first entry is spelled out as a tuple because the list's type is taken from it; bare
    // braces alone give the compiler nothing to deduce from. Its numbers need their decimal point,
    // or the fields would become whole numbers for all the entries.
    for (auto [x, y, r] : {std::tuple{28.0, 46.0, 24.0}, {72.0, 46.0, 24.0}, {50.0, 32.0, 28.0}, {50.0, 52.0, 26.0}}) {
        ellipse(cr, x, y, r, r * 0.9);
        paint(cr, leaf);
    }
    for (auto [x, y] : {std::pair{36.0, 36.0}, {62.0, 30.0}, {54.0, 54.0}, {26.0, 54.0}}) {
        ellipse(cr, x, y, 3.5, 3.5);
        flat(cr, hex(0xc94c6c));
    }
}

// Made for a box of 100 by 200 with the foot of the trunk at y 200. The forest reuses it scaled
// down and counts on both, so a change of proportions here moves the trees there too.
void tree(cairo_t* cr, bool hollow) {
    const Rgb bark = hex(0x7a5a3a);
    cairo_move_to(cr, 34, 200);
    cairo_curve_to(cr, 40, 150, 38, 90, 40, 60);
    cairo_line_to(cr, 60, 60);
    cairo_curve_to(cr, 62, 90, 60, 150, 66, 200);
    cairo_close_path(cr);
    paint(cr, bark);
    for (double y : {90.0, 130.0, 170.0}) {
        cairo_move_to(cr, 44, y);
        cairo_curve_to(cr, 48, y + 6, 52, y - 4, 56, y + 4);
    }
    line(cr, bark.darker(0.4), 1.4);
    // The hollow comes after the bark marks and spans y 134 to 166. The crown, drawn last, reaches
    // down only to about y 80 and so leaves it clear.
    if (hollow) {
        ellipse(cr, 50, 150, 9, 16);
        paint(cr, hex(0x2a1a0c), 1.6);
    }
    const Rgb leaf = hex(0x3f7f3a);
    for (auto [x, y, r] : {std::tuple{50.0, 30.0, 30.0}, {24.0, 52.0, 22.0}, {76.0, 52.0, 22.0}, {50.0, 60.0, 24.0}}) {
        ellipse(cr, x, y, r, r * 0.85);
        paint(cr, leaf);
    }
}

// Body and roots first, then the cut top, whose ellipse is centred on the body's upper edge at y
// 20 and hides that straight edge.
void stump(cairo_t* cr) {
    const Rgb bark = hex(0x8a6a44);
    roundBox(cr, 14, 20, 72, 46, 6);
    paint(cr, bark);
    polygon(cr, {14, 60, 4, 70, 24, 66});
    polygon(cr, {86, 60, 96, 70, 76, 66});
    paint(cr, bark);
    ellipse(cr, 50, 20, 36, 11);
    paint(cr, hex(0xe0c48e));
    // Both growth rings are put in one path and stroked together.
    ellipse(cr, 50, 20, 20, 6);
    ellipse(cr, 50, 20, 8, 2.5);
    line(cr, hex(0xb08a5a), 1.4);
}

// The posts go first and the board covers their upper ends, from y 40 to 54. The board is left
// bare for the label.
void sign(cairo_t* cr) {
    const Rgb wood = hex(0x9a7040);
    for (double x : {22.0, 72.0}) {
        roundBox(cr, x, 40, 6, 36, 1);
        paint(cr, wood.darker(0.2), 1.4);
    }
    roundBox(cr, 4, 6, 92, 48, 4);
    paint(cr, wood.lighter(0.15));
}

void castleGate(cairo_t* cr) {
    const Rgb wood = hex(0x7a5c3e);
    cairo_move_to(cr, 6, 120);
    cairo_line_to(cr, 6, 46);
    cairo_arc(cr, 50, 46, 44, M_PI, 2 * M_PI);
    cairo_line_to(cr, 94, 120);
    cairo_close_path(cr);
    paint(cr, wood);
    planks(cr, 6, 4, 88, 116, 22, wood);
    for (double y : {40.0, 90.0}) {
        roundBox(cr, 8, y, 84, 7, 2);
        paint(cr, hex(0x4a4a50), 1.2);
    }
    // The rings are only stroked, not filled, so the wood shows through: radius 5 less half the
    // line width of 2.5 leaves an opening of radius 3.75.
    for (double x : {40.0, 60.0}) {
        ellipse(cr, x, 70, 5, 5);
        cairo_set_line_width(cr, 2.5);
        set(cr, hex(0xf0c040));
        cairo_stroke(cr);
    }
}

void shop(cairo_t* cr) {
    // A little shop with an awning, and a board across its middle for the
    // name the picture writes on it.
    roundBox(cr, 6, 28, 88, 92, 3);
    paint(cr, hex(0xf3e3c3));
    polygon(cr, {2, 30, 98, 30, 92, 4, 8, 4});
    paint(cr, hex(0xc0504d));
    // A flap is half as wide as the step, so light flaps alternate with gaps of the same width.
    // They begin at x 8, 24, 40, 56, 72 and 88, the last one ending at 96.
    for (double x = 8; x < 96; x += 16) {
        polygon(cr, {x, 30, x + 8, 30, x + 8, 38, x, 38});
        flat(cr, hex(0xfdf6ea));
    }
    roundBox(cr, 10, 47, 80, 26, 3);
    paint(cr, hex(0xfbf3dc));
    roundBox(cr, 14, 80, 28, 40, 3);
    paint(cr, hex(0x9a6a3a));
    roundBox(cr, 50, 80, 38, 26, 2);
    paint(cr, hex(0xa9d3ea));
    ellipse(cr, 61, 100, 6, 3.5);
    ellipse(cr, 76, 100, 6, 3.5);
    paint(cr, hex(0xd9a441), 1.2);
}

void clock(cairo_t* cr) {
    ellipse(cr, 50, 50, 44, 44);
    paint(cr, hex(0x9a6a3a));
    ellipse(cr, 50, 50, 36, 36);
    paint(cr, hex(0xfbf6e6));
    for (int i = 0; i < 12; ++i) {
        // One twelfth of a turn for each mark, starting at three o'clock. As y points down the
        // marks run clockwise: i = 3 gives a mark from (50, 80) to (50, 84), at six o'clock.
        const double a = i * M_PI / 6;
        cairo_move_to(cr, 50 + 30 * std::cos(a), 50 + 30 * std::sin(a));
        cairo_line_to(cr, 50 + 34 * std::cos(a), 50 + 34 * std::sin(a));
    }
    line(cr, kInk, 2);
    // The long hand goes straight up for 24 units and the short one about 18 units to the lower
    // right, so the clock shows roughly four.
    cairo_move_to(cr, 50, 50);
    cairo_line_to(cr, 50, 26);
    cairo_move_to(cr, 50, 50);
    cairo_line_to(cr, 66, 58);
    line(cr, kInk, 3);
}

void mirror(cairo_t* cr) {
    ellipse(cr, 50, 70, 40, 64);
    paint(cr, hex(0xc99a2e));
    ellipse(cr, 50, 70, 31, 54);
    // The gradient's two points are in the drawing's own units, so the glass shades from light at
    // the upper left to darker at the lower right.
    cairo_pattern_t* glass = cairo_pattern_create_linear(20, 20, 80, 120);
    cairo_pattern_add_color_stop_rgb(glass, 0, 0.85, 0.93, 0.98);
    cairo_pattern_add_color_stop_rgb(glass, 1, 0.55, 0.7, 0.82);
    cairo_set_source(cr, glass);
    cairo_fill(cr);
    // Cairo's context holds its own reference to the source, so ours is given back here; without
    // this a pattern would leak each time the mirror is drawn.
    cairo_pattern_destroy(glass);
    cairo_move_to(cr, 34, 50);
    cairo_line_to(cr, 46, 34);
    cairo_move_to(cr, 36, 66);
    cairo_line_to(cr, 56, 40);
    line(cr, hex(0xffffff), 3);
}

void teapot(cairo_t* cr) {
    const Rgb pot = hex(0x6fa8dc);
    // Handle and spout come before the belly, which then covers the ends where they join it.
    cairo_move_to(cr, 80, 50);
    cairo_curve_to(cr, 98, 46, 96, 74, 78, 70);
    line(cr, pot.darker(0.4), 6);
    polygon(cr, {22, 56, 4, 32, 10, 30, 28, 48});
    paint(cr, pot);
    ellipse(cr, 50, 60, 32, 26);
    paint(cr, pot);
    ellipse(cr, 50, 36, 18, 5);
    paint(cr, pot.darker(0.1));
    ellipse(cr, 50, 28, 5, 5);
    paint(cr, hex(0xf0c040), 1.2);
    ellipse(cr, 50, 62, 10, 7);
    flat(cr, hex(0xffffff), 0.8);
}

// Five books side by side, all standing on y 70. The colours are indexed by the loop counter, so
// another book needs another colour in the array.
void books(cairo_t* cr) {
    const Rgb colours[] = {hex(0xc0504d), hex(0x3a6ea5), hex(0x6aa84f), hex(0xe0b040), hex(0x8e7cc3)};
    double x = 6;
    for (int i = 0; i < 5; ++i) {
        // Widths alternate between 14 and 18, and heights vary without any randomness: 50, 57, 64,
        // 55, 62. With gaps of 2 the row runs from x 6 to 92, just inside the box of 100.
        const double w = 14 + (i % 2) * 4, h = 50 + (i * 7) % 16;
        roundBox(cr, x, 70 - h, w, h, 2);
        paint(cr, colours[i], 1.6);
        cairo_move_to(cr, x + 3, 70 - h + 8);
        cairo_line_to(cr, x + w - 3, 70 - h + 8);
        line(cr, hex(0xf0e0b0), 1.5);
        x += w + 2;
    }
}

void shelf(cairo_t* cr) {
    roundBox(cr, 4, 4, 92, 192, 3);
    paint(cr, hex(0x6b4a2b));
    for (int row = 0; row < 4; ++row) {
        // Recesses 40 high start at 10, 56, 102 and 148, which leaves boards of 6 between them.
        const double top = 10 + row * 46;
        roundBox(cr, 10, top, 80, 40, 2);
        flat(cr, hex(0x2a1a10));
        double x = 12;
        for (int i = 0; i < 6; ++i) {
            const Rgb colours[] = {hex(0xc0504d), hex(0x3a6ea5), hex(0x6aa84f),
                                   hex(0xe0b040), hex(0x8e7cc3), hex(0xd9a066)};
            // Moving on by one colour per row keeps the same colour from standing directly above
            // itself.
            const Rgb c = colours[(i + row) % 6];
            // Heights stay between 26 and 35, below the recess's 40. For row 1 and i 2 the
            // remainder is 13 % 10 = 3, so the book is 29 high and stands from y 67 to 96.
            const double h = 26 + ((i * 5 + row * 3) % 10);
            roundBox(cr, x, top + 40 - h, 11, h, 1.5);
            paint(cr, c, 1.2);
            x += 12.5;
        }
    }
}

void cauldron(cairo_t* cr) {
    for (double x : {28.0, 72.0}) {
        roundBox(cr, x - 4, 70, 8, 20, 2);
        paint(cr, hex(0x2a2a30), 1.2);
    }
    // The belly is one curve from rim to rim. Its lowest point is 30 + 0.75 * 60 = 75, so the
    // legs, which reach y 90, stick out below it.
    cairo_move_to(cr, 10, 30);
    cairo_curve_to(cr, 6, 90, 94, 90, 90, 30);
    cairo_close_path(cr);
    paint(cr, hex(0x3a3a44));
    // The rim is an ellipse with a smaller one of brew laid inside it; together they cover the
    // flat upper edge of the belly.
    ellipse(cr, 50, 30, 42, 10);
    paint(cr, hex(0x2a2a30));
    ellipse(cr, 50, 30, 36, 7);
    flat(cr, hex(0x7ccf5a));
    for (auto [x, y, r] : {std::tuple{40.0, 18.0, 5.0}, {58.0, 12.0, 4.0}, {50.0, 4.0, 3.0}}) {
        ellipse(cr, x, y, r, r);
        paint(cr, hex(0xa8e88a), 1.2);
    }
}

void broom(cairo_t* cr) {
    cairo_move_to(cr, 10, 10);
    cairo_line_to(cr, 70, 50);
    line(cr, hex(0x7a5a3a), 5);
    // The head is laid over the end of the stick, so the stick seems to go into it.
    polygon(cr, {64, 40, 98, 50, 92, 70, 58, 56});
    paint(cr, hex(0xe6c65c));
    // t is a share of the way across the head, so each line joins matching points near its upper
    // and lower edges. For t 0.3 it runs from (73, 44.4) to (68.2, 60.2).
    for (double t : {0.3, 0.6}) {
        cairo_move_to(cr, 64 + 30 * t, 42 + 8 * t);
        cairo_line_to(cr, 58 + 34 * t, 56 + 14 * t);
    }
    line(cr, hex(0xa88a3a), 1.2);
}

void witchHat(cairo_t* cr) {
    ellipse(cr, 50, 78, 46, 10);
    paint(cr, hex(0x2a1e3d));
    // The cone is drawn over the brim and ends at the brim's middle, y 78, so the front half of
    // the brim stays in sight.
    cairo_move_to(cr, 28, 78);
    cairo_curve_to(cr, 34, 50, 48, 16, 78, 4);
    cairo_curve_to(cr, 66, 26, 68, 56, 72, 78);
    cairo_close_path(cr);
    paint(cr, hex(0x3a2a55));
    roundBox(cr, 30, 66, 42, 8, 2);
    flat(cr, hex(0xb48ead));
}

// The lever box: a back plate with a groove for each lever, the levers up
// or pulled down; both states have the same outline, so that the pulled
// one can be laid over the other.
void levers(cairo_t* cr, bool pulled) {
    roundBox(cr, 8, 2, 84, 44, 4);
    paint(cr, hex(0x3a2e4a), 1.6);
    const Rgb knobs[] = {hex(0xe06666), hex(0xf1c232), hex(0x6fa8dc)};
    // The grooves need a loop of their own: they must lie under the front box, which covers them
    // from y 40 down, while the levers have to be drawn over it.
    for (int i = 0; i < 3; ++i) {
        const double x = 22 + i * 28;
        roundBox(cr, x - 3, 6, 6, 40, 3);
        flat(cr, hex(0x15101c));
    }
    roundBox(cr, 4, 40, 92, 30, 4);
    paint(cr, hex(0x4a3b5c));
    for (int i = 0; i < 3; ++i) {
        const double x = 22 + i * 28;
        // Only the knob's height changes between the states. Up, the shaft runs from 52 to 12;
        // pulled, it runs just from 52 to 58, and the knob of radius 8 (y 50 to 66) hides it.
        const double knob = pulled ? 58 : 12;
        cairo_move_to(cr, x, 52);
        cairo_line_to(cr, x, knob);
        line(cr, hex(0x9aa1a8), 4);
        ellipse(cr, x, knob, 8, 8);
        paint(cr, knobs[i], 1.6);
    }
}

// Two of the witch's paintings, a sun and a moon; once every frame shows
// a moon, both are night.
void paintings(cairo_t* cr, bool allMoons) {
    for (int i = 0; i < 2; ++i) {
        // The second painting is a moon in either state; the flag changes only the first.
        const bool moon = allMoons || i == 1;
        const double x = 4 + i * 50;
        roundBox(cr, x, 10, 42, 52, 2);
        paint(cr, hex(0xc99a2e));
        cairo_rectangle(cr, x + 5, 15, 32, 42);
        flat(cr, moon ? hex(0x1f2a4a) : hex(0xf6b26b));
        ellipse(cr, x + 21, 30, 7, 7);
        flat(cr, moon ? hex(0xf3f0c8) : hex(0xffd966));
        if (!moon) continue;
        // The crescent: the night's blue bites into the disc.
        ellipse(cr, x + 25, 27, 6, 6);
        // This has to be the same blue as the night sky above. The bite reaches 5 + 6 = 11 from
        // the disc's centre, past its radius of 7, so another colour would show as a spot on the
        // sky.
        flat(cr, hex(0x1f2a4a));
    }
}

// The witch's snake carved in a stone plaque of the wall: it comes out
// when a seal is broken, and is no creature to tap.
void snakeCarving(cairo_t* cr) {
    const Rgb stone = hex(0x8d8799);
    roundBox(cr, 4, 4, 92, 48, 8);
    paint(cr, stone, 1.6);
    roundBox(cr, 10, 10, 80, 36, 5);
    line(cr, stone.darker(0.3), 1.2);
    const Rgb relief = stone.lighter(0.3);
    cairo_move_to(cr, 16, 38);
    cairo_curve_to(cr, 30, 22, 42, 46, 56, 32);
    cairo_curve_to(cr, 64, 24, 72, 24, 76, 22);
    line(cr, stone.darker(0.35), 7);
    // The body's curve is repeated point for point over its darker, wider stroke, leaving an edge
    // of 1.25 on each side. Change both copies together, or the edge goes uneven.
    cairo_move_to(cr, 16, 38);
    cairo_curve_to(cr, 30, 22, 42, 46, 56, 32);
    cairo_curve_to(cr, 64, 24, 72, 24, 76, 22);
    line(cr, relief, 4.5);
    ellipse(cr, 79, 21, 7, 5.5);
    paint(cr, relief, 1.4);
    ellipse(cr, 81, 19.5, 1.3, 1.3);
    flat(cr, stone.darker(0.45));
}

void frame(cairo_t* cr) {
    roundBox(cr, 4, 4, 92, 70, 3);
    paint(cr, hex(0xa7773f));
    cairo_rectangle(cr, 12, 12, 76, 54);
    flat(cr, hex(0xa9d3ea));
    polygon(cr, {12, 66, 36, 38, 56, 58, 70, 44, 88, 66});
    flat(cr, hex(0x6aa84f));
    ellipse(cr, 72, 24, 6, 6);
    flat(cr, hex(0xffd966));
}

void puzzleBox(cairo_t* cr) {
    roundBox(cr, 6, 14, 88, 72, 4);
    paint(cr, hex(0xc98a4b));
    // Four rows of four, as the puzzle inside has sixteen pieces.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Pieces start at x 14, 33, 52 and 71 and at y 20, 36, 52 and 68, so the last ends at
            // (87, 81), inside the box's 94 and 86.
            roundBox(cr, 14 + c * 19, 20 + r * 16, 16, 13, 2);
            paint(cr, (r + c) % 2 ? hex(0xe0b070) : hex(0xb07a3a), 1.2);
        }
    }
}

// The puzzle box once solved: the lid stands up behind it, every piece the
// right way up so the rows run straight, and the box gapes dark. It fills
// the shut box's outline exactly, so it can be laid over it.
void puzzleBoxOpen(cairo_t* cr) {
    roundBox(cr, 6, 14, 88, 30, 4);
    paint(cr, hex(0xc98a4b));
    // Only two of the rows show on the lid, ending at y 39, just above the box front that starts
    // at 40. Colour goes by row here and not by chequer, which makes the rows look straight.
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 4; ++c) {
            roundBox(cr, 14 + c * 19, 18 + r * 12, 16, 9, 2);
            paint(cr, r == 0 ? hex(0xe0b070) : hex(0xb07a3a), 1.2);
        }
    }
    roundBox(cr, 6, 40, 88, 46, 4);
    paint(cr, hex(0xc98a4b));
    roundBox(cr, 12, 44, 76, 20, 3);
    flat(cr, hex(0x2a1a10));
    cairo_move_to(cr, 8, 72);
    cairo_line_to(cr, 92, 72);
    line(cr, hex(0x7a5232), 1.2);
}

// The puzzle box's close-up once solved, seen from above: the lid stands
// up at the back with its sixteen pieces in straight rows, every arrow up,
// and the box gapes dark below it, room enough for what lies inside. It
// fills the shut box's square, so the close-up can show it in its place.
void puzzleBoxOpenFromAbove(cairo_t* cr) {
    roundBox(cr, 4, 2, 92, 24, 3);
    paint(cr, hex(0xc98a4b));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const double x = 9 + c * 21;
            // Rows start at 4, 9.3, 14.6 and 19.9, and the last ends at 24.3, within the lid's
            // lower edge at 26.
            const double y = 4 + r * 5.3;
            roundBox(cr, x, y, 19, 4.4, 1);
            paint(cr, hex(0xf7eed9), 0.6);
            // An arrowhead pointing up, centred on the piece: its tip is at 9.5, half of the width
            // of 19.
            polygon(cr, {x + 9.5, y + 0.7, x + 12.5, y + 3.7, x + 6.5, y + 3.7});
            flat(cr, hex(0x3f7d3a));
        }
    }
    roundBox(cr, 2, 26, 96, 72, 4);
    paint(cr, hex(0xc98a4b), 1.2);
    roundBox(cr, 7, 30, 86, 63, 3);
    flat(cr, hex(0x2a1a10));
    // A lighter strip along the back of the opening reads as the inner wall, and gives the dark
    // hole some depth.
    cairo_rectangle(cr, 7, 30, 86, 6);
    flat(cr, hex(0x4a3222));
}

void ladderSpot(cairo_t* cr) {
    const double dash[] = {6, 5};
    cairo_set_dash(cr, dash, 2, 0);
    roundBox(cr, 6, 6, 48, 148, 4);
    line(cr, hex(0xf1c232), 3);
    // Dashes stay set on the context until changed, so they are switched off here; otherwise the
    // rungs, and anything stroked later on the same context, would be dashed too.
    cairo_set_dash(cr, nullptr, 0, 0);
    // Four rungs, at y 30, 60, 90 and 120; 150 is left out by the comparison.
    for (double y = 30; y < 150; y += 30) {
        cairo_move_to(cr, 16, y);
        cairo_line_to(cr, 44, y);
    }
    line(cr, hex(0xf1c232), 2);
}

// The picture book's places, seen from outside. The barn's door can stand
// open, a dark gap with one leaf swung out.
void barn(cairo_t* cr, bool doorOpen) {
    polygon(cr, {4, 50, 50, 8, 96, 50});
    paint(cr, hex(0x7d2f22));
    roundBox(cr, 10, 48, 80, 52, 1);
    paint(cr, hex(0xb4553a));
    cairo_rectangle(cr, 36, 62, 28, 38);
    paint(cr, hex(0xf1e4c3), 1.6);
    if (doorOpen) {
        cairo_rectangle(cr, 39, 65, 22, 35);
        flat(cr, hex(0x1e140e));
        // The right leaf swung out towards the viewer.
        polygon(cr, {61, 65, 76, 60, 76, 104, 61, 100});
        paint(cr, hex(0xb4553a), 1.4);
        cairo_move_to(cr, 61, 65);
        cairo_line_to(cr, 76, 104);
        line(cr, hex(0xf1e4c3), 2.2);
    } else {
        // Shut, the door gets a cross in the colour of the wall, from corner to corner of the
        // light panel.
        cairo_move_to(cr, 36, 62);
        cairo_line_to(cr, 64, 100);
        cairo_move_to(cr, 64, 62);
        cairo_line_to(cr, 36, 100);
        line(cr, hex(0xb4553a), 3);
    }
    ellipse(cr, 50, 36, 6, 6);
    paint(cr, hex(0xf1e4c3), 1.4);
}

// One shape for both castles. Besides the colours, spiky gives taller and wider roofs, lit windows
// and no flag.
void castle(cairo_t* cr, Rgb stone, Rgb roof, bool spiky) {
    for (double x : {8.0, 72.0}) {
        roundBox(cr, x, 30, 20, 70, 1);
        paint(cr, stone);
        // Both branches only lay the path; the paint call after them colours whichever roof was
        // chosen.
        if (spiky) polygon(cr, {x - 3, 30, x + 10, 0, x + 23, 30});
        else
            polygon(cr, {x - 2, 30, x + 10, 12, x + 22, 30});
        paint(cr, roof);
    }
    roundBox(cr, 24, 44, 52, 56, 1);
    paint(cr, stone);
    // Battlements 8 wide with gaps of 5, at x 24, 37, 50 and 63. They reach down to y 45, one unit
    // into the wall, so no gap opens between them.
    for (double x = 24; x < 76; x += 13) {
        cairo_rectangle(cr, x, 38, 8, 7);
    }
    paint(cr, stone, 1.4);
    cairo_move_to(cr, 40, 100);
    cairo_line_to(cr, 40, 78);
    cairo_arc(cr, 50, 78, 10, M_PI, 2 * M_PI);
    cairo_line_to(cr, 60, 100);
    cairo_close_path(cr);
    paint(cr, hex(0x5a3d2b));
    for (double x : {14.0, 78.0}) {
        roundBox(cr, x, 50, 8, 12, 4);
        flat(cr, spiky ? hex(0xffd966) : hex(0x2a3a5a));
    }
    if (!spiky) {
        cairo_move_to(cr, 50, 44);
        cairo_line_to(cr, 50, 22);
        line(cr, hex(0x5a3d2b), 2);
        polygon(cr, {50, 22, 66, 27, 50, 32});
        paint(cr, hex(0xc0392b), 1.2);
    }
}

void forest(cairo_t* cr) {
    // The largest tree stands in the middle and comes last, so it is in front of the two at the
    // sides.
    for (auto [x, s] : {std::pair{26.0, 0.8}, {74.0, 0.85}, {50.0, 1.0}}) {
        cairo_save(cr);
        // The shift is made before scaling, so it counts in the forest's own units. It puts the
        // trunk at x and the foot at y 100 whatever the size: for s 0.8 the shift is (6, 20) and
        // the scale 0.4, so (50, 200) lands on (26, 100). The save and restore around it stop one
        // tree's transform from carrying over to the next.
        cairo_translate(cr, x - 50 * s * 0.5, 100 - 200 * s * 0.5);
        cairo_scale(cr, s * 0.5, s * 0.5);
        tree(cr, false);
        cairo_restore(cr);
    }
}

void village(cairo_t* cr) {
    for (auto [x, y, roof] : {std::tuple{6.0, 40.0, hex(0xc0504d)}, {52.0, 30.0, hex(0x6aa84f)}}) {
        // The height makes up for y, so both houses stand on the same ground: 62 + 38 = 100 for y
        // 40, and 52 + 48 = 100 for y 30.
        roundBox(cr, x + 4, y + 22, 38, 70 - y + 8, 1);
        paint(cr, hex(0xf3e3c3));
        polygon(cr, {x, y + 24, x + 23, y, x + 46, y + 24});
        paint(cr, roof);
        roundBox(cr, x + 17, 82, 12, 18, 3);
        paint(cr, hex(0x9a6a3a), 1.2);
    }
    // The water comes last and lies across the feet of both houses.
    ellipse(cr, 50, 96, 46, 5);
    flat(cr, hex(0x8fc3d6));
}

void feast(cairo_t* cr) {
    roundBox(cr, 4, 40, 92, 10, 3);
    paint(cr, hex(0xfbf6ea));
    for (double x : {12.0, 84.0}) {
        roundBox(cr, x, 48, 5, 22, 1);
        paint(cr, hex(0x9a6a3a), 1.2);
    }
    // The food rests on the table's upper edge at y 40; move the table and these shapes have to
    // move with it.
    cairo_move_to(cr, 10, 40);
    cairo_curve_to(cr, 10, 22, 40, 22, 40, 40);
    cairo_close_path(cr);
    paint(cr, hex(0xd9a441), 1.4);
    roundBox(cr, 44, 22, 20, 18, 3);
    paint(cr, hex(0xf7b6e0), 1.4);
    ellipse(cr, 54, 20, 3, 3);
    flat(cr, hex(0xc0392b));
    ellipse(cr, 80, 34, 10, 5);
    paint(cr, hex(0xe0a050), 1.4);
}

}  // namespace

// Enters all the drawings under their names. The sizes given are the boxes the functions draw in,
// so a size and its function's coordinates must change together. Functions that need only the
// context are passed as they are, and a lambda fixes the extra choices of the others.
void addPlaces(Library& library) {
    library["place.door"] = drawing(100, 160, true, [](cairo_t* cr) { door(cr, hex(0xa7773f), true); });
    library["place.darkDoor"] = drawing(100, 160, true, [](cairo_t* cr) { door(cr, hex(0x5a3d2b), true); });
    library["place.shutDoor"] = drawing(100, 160, true, [](cairo_t* cr) { door(cr, hex(0x5a3d2b), false); });
    library["place.shutLightDoor"] = drawing(100, 160, true, [](cairo_t* cr) { door(cr, hex(0xa7773f), false); });
    library["place.chestOpen"] = drawing(100, 90, true, openChest);
    library["place.cart"] = drawing(100, 78, true, cart);
    library["place.cupboard"] =
        drawing(100, 156, true, [](cairo_t* cr) { cupboard(cr, hex(0x7a5232), Cupboard::Plain); });
    // Looks of one thing keep one size, here 100 by 156, so that one can take the other's place
    // without shifting; the same goes for the levers, the paintings and the shut and open puzzle
    // box.
    library["place.cupboardHandled"] =
        drawing(100, 156, true, [](cairo_t* cr) { cupboard(cr, hex(0x7a5232), Cupboard::Handled); });
    library["place.cupboardOpen"] =
        drawing(100, 156, true, [](cairo_t* cr) { cupboard(cr, hex(0x7a5232), Cupboard::Open); });
    library["place.closet"] =
        drawing(100, 156, true, [](cairo_t* cr) { cupboard(cr, hex(0x7a5538), Cupboard::Plain); });
    library["place.closetOpen"] =
        drawing(100, 156, true, [](cairo_t* cr) { cupboard(cr, hex(0x7a5538), Cupboard::Open); });
    library["place.bush"] = drawing(100, 80, true, bush);
    library["place.tree"] = drawing(100, 200, true, [](cairo_t* cr) { tree(cr, false); });
    library["place.hollowTree"] = drawing(100, 200, true, [](cairo_t* cr) { tree(cr, true); });
    library["place.stump"] = drawing(100, 72, true, stump);
    library["place.sign"] = drawing(100, 76, true, sign);
    library["place.castleGate"] = drawing(100, 120, true, castleGate);
    library["place.shop"] = drawing(100, 120, true, shop);
    library["place.clock"] = drawing(100, 100, false, clock);
    library["place.mirror"] = drawing(100, 140, false, mirror);
    library["place.teapot"] = drawing(100, 90, false, teapot);
    library["place.books"] = drawing(100, 72, true, books);
    library["place.bookshelf"] = drawing(100, 200, true, shelf);
    library["place.cauldron"] = drawing(100, 92, true, cauldron);
    library["place.broom"] = drawing(100, 72, false, broom);
    library["place.witchHat"] = drawing(100, 90, false, witchHat);
    library["place.levers"] = drawing(100, 72, false, [](cairo_t* cr) { levers(cr, false); });
    library["place.leversPulled"] = drawing(100, 72, false, [](cairo_t* cr) { levers(cr, true); });
    library["place.paintings"] = drawing(100, 64, false, [](cairo_t* cr) { paintings(cr, false); });
    library["place.paintingsMoons"] = drawing(100, 64, false, [](cairo_t* cr) { paintings(cr, true); });
    library["place.snakeCarving"] = drawing(100, 56, false, snakeCarving);
    library["place.picture"] = drawing(100, 78, false, frame);
    library["place.puzzleBox"] = drawing(100, 90, false, puzzleBox);
    library["place.puzzleBoxOpen"] = drawing(100, 90, false, puzzleBoxOpen);
    library["place.puzzleBoxOpenFromAbove"] = drawing(100, 100, false, puzzleBoxOpenFromAbove);
    library["place.barn"] = drawing(100, 100, true, [](cairo_t* cr) { barn(cr, false); });
    library["place.barnDoorOpen"] = drawing(100, 100, true, [](cairo_t* cr) { barn(cr, true); });
    library["place.castle"] =
        drawing(100, 100, true, [](cairo_t* cr) { castle(cr, hex(0xc9c3b5), hex(0x3a6ea5), false); });
    library["place.witchCastle"] =
        drawing(100, 100, true, [](cairo_t* cr) { castle(cr, hex(0x5a4a72), hex(0x2a1e3d), true); });
    library["place.forest"] = drawing(100, 100, true, forest);
    library["place.village"] = drawing(100, 100, true, village);
    library["place.feast"] = drawing(100, 70, true, feast);
    library["place.ladderSpot"] = drawing(60, 160, false, ladderSpot);
}

}  // namespace respack::figures
