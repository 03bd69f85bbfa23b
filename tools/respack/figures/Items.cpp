// The things the player picks up, "item.<name>", each an icon of the thing
// in a 100 x 100 box, centred: the same icon in the header bar, in the
// close-up and where the thing lies in a room.
#include <cmath>
#include <tuple>

#include "tools/respack/figures/Figures.h"
#include "tools/respack/figures/Pen.h"

namespace respack::figures {

namespace {

// The dark of the helmet's slit, the padlock's keyhole and the lit candle's wick; candleStick
// writes the same value out.
const Rgb kInk = hex(0x1d2128);

// Also drawn by inBag, shrunk, over the lower part of an animal. Moving the neck or the sack's
// width means checking the offsets there.
void bag(cairo_t* cr) {
    // A sturdy cloth sack, gathered at the neck by a drawstring, a patch
    // sewn on its front.
    const Rgb cloth = hex(0xc9b48a);
    cairo_move_to(cr, 36, 30);
    cairo_curve_to(cr, 14, 44, 8, 80, 22, 92);
    cairo_line_to(cr, 78, 92);
    cairo_curve_to(cr, 92, 80, 86, 44, 64, 30);
    cairo_close_path(cr);
    paint(cr, cloth);
    polygon(cr, {36, 30, 30, 12, 42, 18, 50, 8, 58, 18, 70, 12, 64, 30});
    paint(cr, cloth.lighter(0.08), 1.8);
    // The band runs from y 26 to 33 and so hides the seam at y 30, where the gathered top meets
    // the sack.
    roundBox(cr, 34, 26, 32, 7, 3);
    paint(cr, hex(0x8a5a32), 1.4);
    cairo_move_to(cr, 64, 30);
    cairo_curve_to(cr, 74, 36, 78, 46, 72, 52);
    line(cr, hex(0x8a5a32), 2.2);
    roundBox(cr, 36, 56, 28, 22, 3);
    paint(cr, hex(0x7fa0c8), 1.4);
    // The stitching lies 3 units inside the patch on each side: 39 to 61 within 36 to 64.
    roundBox(cr, 39, 59, 22, 16, 2);
    const double stitches[] = {2.5, 2.5};
    cairo_set_dash(cr, stitches, 2, 0);
    line(cr, hex(0xf3ecd9), 1);
    // The dash belongs to the context, not to the path, and would carry over to whatever is
    // stroked next before a cairo_restore.
    cairo_set_dash(cr, nullptr, 0, 0);
}

// Ziru's lucky charm: a small golden star on a cord that shines.
void quorvane(cairo_t* cr) {
    // The gradient fades out at radius 46 but the disc stops at 40, where the alpha is still about
    // 0.13, so the glow ends in a faint edge. It is drawn first to lie behind the charm, and it
    // counts as ink when drawFigure fits the figure.
    cairo_pattern_t* glow = cairo_pattern_create_radial(50, 56, 4, 50, 56, 46);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.95, 0.6, 0.9);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.95, 0.6, 0);
    cairo_set_source(cr, glow);
    ellipse(cr, 50, 56, 40, 40);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    cairo_move_to(cr, 50, 6);
    cairo_curve_to(cr, 36, 14, 40, 26, 50, 26);
    cairo_curve_to(cr, 60, 26, 64, 14, 50, 6);
    line(cr, hex(0xc0392b), 2.5);
    starPath(cr, 50, 58, 34, 0.45);
    paint(cr, hex(0xf5c842), 2.5);
    ellipse(cr, 50, 60, 8, 8);
    paint(cr, hex(0x6fc3e0), 1.6);
    ellipse(cr, 47, 57, 2.5, 2.5);
    flat(cr, hex(0xffffff));
}

void carrot(cairo_t* cr) {
    // Three leaves fan out from one point at the carrot's top, leaning right by 0.2, 0.7 and 1.2
    // radians. Each reaches 2 units past that point, and the root, painted afterwards, covers
    // their lower ends.
    for (double a : {-0.5, 0.0, 0.5}) {
        cairo_save(cr);
        cairo_translate(cr, 62, 26);
        cairo_rotate(cr, a + 0.7);
        ellipse(cr, 0, -12, 5, 14);
        paint(cr, hex(0x4f9f3a), 1.6);
        cairo_restore(cr);
    }
    cairo_move_to(cr, 52, 22);
    cairo_curve_to(cr, 66, 26, 76, 36, 72, 42);
    cairo_line_to(cr, 18, 90);
    cairo_line_to(cr, 46, 28);
    cairo_close_path(cr);
    paint(cr, hex(0xee8a2e));
    // The marks step down the root: from t = 0 to 1 the start would move 36 left and 50 down. At t
    // = 0.5 the mark runs from (42, 59) to (48, 63). All three gather in one path, stroked once
    // after the loop.
    for (double t : {0.3, 0.5, 0.7}) {
        cairo_move_to(cr, 60 - 36 * t, 34 + 50 * t);
        cairo_line_to(cr, 66 - 36 * t, 38 + 50 * t);
    }
    line(cr, hex(0xa85a1a), 1.6);
}

void handle(cairo_t* cr) {
    // A cupboard's pull carved of wood: a bow on two round feet, each held
    // by an iron screw.
    const Rgb wood = hex(0xa8743f);
    // The bow is stroked twice along the same curve, 11 wide in the dark tone and then 7 wide in
    // the light one, which leaves an edge of 2 units on either side. Both curves must stay alike.
    cairo_move_to(cr, 22, 60);
    cairo_curve_to(cr, 22, 26, 78, 26, 78, 60);
    line(cr, wood.darker(0.5), 11);
    cairo_move_to(cr, 22, 60);
    cairo_curve_to(cr, 22, 26, 78, 26, 78, 60);
    line(cr, wood, 7);
    // The grain along the bow.
    cairo_move_to(cr, 30, 44);
    cairo_curve_to(cr, 38, 36, 62, 36, 70, 44);
    line(cr, wood.lighter(0.25), 1.2);
    // The feet come after the bow so that they cover its cut ends at y 60.
    for (double x : {22.0, 78.0}) {
        ellipse(cr, x, 62, 11, 9);
        paint(cr, wood.darker(0.1), 1.8);
        ellipse(cr, x, 62, 3, 3);
        flat(cr, hex(0x6a7078));
        cairo_move_to(cr, x - 2.5, 62);
        cairo_line_to(cr, x + 2.5, 62);
        line(cr, hex(0x2a2a30), 1.2);
    }
}

// A wind-up toy mouse: grey, with a key in its back.
void toy(cairo_t* cr) {
    // The tail goes first, so that the body hides the end where it joins.
    cairo_move_to(cr, 22, 70);
    cairo_curve_to(cr, 8, 70, 8, 50, 16, 48);
    line(cr, hex(0xe8a0a8), 3);
    cairo_move_to(cr, 24, 76);
    cairo_curve_to(cr, 24, 40, 60, 34, 84, 66);
    cairo_line_to(cr, 84, 76);
    cairo_close_path(cr);
    paint(cr, hex(0xa8a8b0));
    ellipse(cr, 66, 44, 9, 9);
    paint(cr, hex(0xa8a8b0));
    ellipse(cr, 66, 44, 5, 5);
    flat(cr, hex(0xf2a7b5));
    eye(cr, 74, 58, 2.8);
    ellipse(cr, 86, 70, 3, 3);
    flat(cr, hex(0xe0708a));
    // The wheels span y 74 to 86, overlapping the body's flat underside at y 76, so they must be
    // painted after it.
    for (double x : {36.0, 66.0}) {
        ellipse(cr, x, 80, 6, 6);
        paint(cr, hex(0x3a3a40), 1.4);
    }
    // The winding key.
    cairo_move_to(cr, 44, 42);
    cairo_line_to(cr, 44, 28);
    line(cr, hex(0xc99a2e), 3);
    // Both wings share one path and one paint. They span x 30 to 44 and 44 to 58, meeting just
    // where the shaft stands.
    ellipse(cr, 37, 24, 7, 5);
    ellipse(cr, 51, 24, 7, 5);
    paint(cr, hex(0xf0c040), 1.6);
}

void helmet(cairo_t* cr) {
    polygon(cr, {46, 24, 54, 24, 60, 6, 40, 6});
    paint(cr, hex(0xc0392b));
    // cairo_arc first draws a line from the current point, if there is one, to the arc's start; a
    // new sub-path rules that out. With y growing downwards, the angles from pi to 2 pi go over
    // the top, from (12, 64) by (50, 26) to (88, 64).
    cairo_new_sub_path(cr);
    cairo_arc(cr, 50, 64, 38, M_PI, 2 * M_PI);
    cairo_line_to(cr, 88, 80);
    cairo_line_to(cr, 12, 80);
    cairo_close_path(cr);
    paint(cr, hex(0xc8ced8));
    roundBox(cr, 22, 52, 56, 10, 3);
    flat(cr, kInk, 0.85);
    roundBox(cr, 8, 78, 84, 8, 3);
    paint(cr, hex(0xa8b0bc));
    ellipse(cr, 36, 40, 8, 5);
    flat(cr, hex(0xffffff), 0.7);
}

// Draws one ear with its stalk hanging 28 units down from (x, y), which is also the point it turns
// about. A positive angle swings the stalk's foot to the left, so that the ear leans right.
void wheatEar(cairo_t* cr, double x, double y, double a) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, a);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, 0, 28);
    line(cr, hex(0xc8a040), 1.8);
    for (int i = 0; i < 4; ++i) {
        for (double side : {-1.0, 1.0}) {
            // The four pairs of grains sit at y -2, 4, 10 and 16, so the top pair reaches 7 units
            // above the point given as y.
            ellipse(cr, side * 3.5, -2 + i * 6, 3, 5);
            paint(cr, hex(0xf0c860), 1);
        }
    }
    cairo_restore(cr);
}

// A sack of golden wheat, tied at the neck, with ears showing.
void wheat(cairo_t* cr) {
    // The ears reach above the sack: the whole is drawn a little lower.
    cairo_translate(cr, 5, 8);
    // With the shift of 5, x 50 stays where it was (50 x 0.9 + 5), and the highest grains move
    // from y -3 to 5.3. Nothing is saved here, so the transform lasts until the caller's
    // cairo_restore, which drawFigure does.
    cairo_scale(cr, 0.9, 0.9);
    // The outer ears are turned so that their stalks meet at the neck: the feet come to about (48,
    // 35), (50, 32) and (52, 35), with the neck at y 34.
    wheatEar(cr, 40, 8, -0.3);
    wheatEar(cr, 50, 4, 0);
    wheatEar(cr, 60, 8, 0.3);
    cairo_move_to(cr, 36, 34);
    cairo_line_to(cr, 64, 34);
    cairo_curve_to(cr, 90, 50, 90, 94, 72, 94);
    cairo_line_to(cr, 28, 94);
    cairo_curve_to(cr, 10, 94, 10, 50, 36, 34);
    cairo_close_path(cr);
    paint(cr, hex(0xe6d2a0));
    cairo_move_to(cr, 36, 38);
    cairo_line_to(cr, 64, 38);
    line(cr, hex(0x8a5a2a), 4);
    // Drawn after the sack, so this ear shows on its front instead of behind it.
    wheatEar(cr, 50, 56, 0);
}

// A warm loaf with scores across it.
void bread(cairo_t* cr) {
    cairo_move_to(cr, 10, 74);
    cairo_curve_to(cr, 8, 34, 92, 34, 90, 74);
    cairo_curve_to(cr, 90, 84, 10, 84, 10, 74);
    cairo_close_path(cr);
    paint(cr, hex(0xd9a441));
    for (double x : {32.0, 50.0, 68.0}) {
        cairo_move_to(cr, x - 6, 52);
        cairo_line_to(cr, x + 6, 64);
    }
    line(cr, hex(0xf6dc9a), 3);
    // The wavy lines start at y 34, which is 10 units clear of the crust: the upper curve peaks at
    // y 44, three quarters of the way from 74 to its control points at 34.
    for (double x : {40.0, 60.0}) {
        cairo_move_to(cr, x, 34);
        cairo_curve_to(cr, x - 4, 28, x + 4, 24, x, 18);
    }
    line(cr, hex(0xb0b0b0), 1.6);
}

// The flap's lines meet at (50, 56), where letter centres its seal. Their colour is taken from the
// paper, so another paper keeps a matching fold.
void envelope(cairo_t* cr, Rgb paper) {
    roundBox(cr, 10, 24, 80, 54, 3);
    paint(cr, paper);
    cairo_move_to(cr, 10, 26);
    cairo_line_to(cr, 50, 56);
    cairo_line_to(cr, 90, 26);
    line(cr, paper.darker(0.35), 2);
}

void letter(cairo_t* cr) {
    envelope(cr, hex(0xfbf3dc));
    // The seal, stamped with a crown.
    ellipse(cr, 50, 56, 11, 11);
    paint(cr, hex(0xc0392b), 1.4);
    polygon(cr, {42, 60, 42, 50, 46, 54, 50, 47, 54, 54, 58, 50, 58, 60});
    paint(cr, hex(0xf0c040), 1);
    roundBox(cr, 64, 30, 18, 14, 1);
    paint(cr, hex(0x6fa8dc), 1.2);
}

// An old photo: two figures, Grandma and the young witch, in sepia.
void photo(cairo_t* cr) {
    // Everything up to the restore is placed from the photo's centre, so that the print, the
    // picture and the figures tilt together.
    cairo_save(cr);
    cairo_translate(cr, 50, 50);
    cairo_rotate(cr, -0.08);
    roundBox(cr, -40, -36, 80, 72, 2);
    paint(cr, hex(0xfbf8f0));
    // The picture leaves a border of 6 at the top and sides and a wider one of 14 at the bottom.
    cairo_rectangle(cr, -34, -30, 68, 52);
    flat(cr, hex(0xc9b08a));
    // Two little figures: one in a pointed hat.
    for (double x : {-14.0, 14.0}) {
        ellipse(cr, x, -8, 7, 7);
        flat(cr, hex(0x6b4f32));
        polygon(cr, {x - 9, 22, x + 9, 22, x + 6, 0, x - 6, 0});
        flat(cr, hex(0x6b4f32));
    }
    // The hat belongs to the right-hand figure, whose head is at x 14. Its tip, at y -30, just
    // touches the picture's top edge.
    polygon(cr, {4, -12, 24, -12, 16, -30});
    flat(cr, hex(0x3b2a1c));
    cairo_restore(cr);
}

void match(cairo_t* cr) {
    // A box of matches, its drawer pulled out, the heads showing.
    roundBox(cr, 14, 44, 56, 36, 3);
    paint(cr, hex(0xe6c68a), 1.4);
    for (double x : {24.0, 34.0, 44.0, 54.0}) {
        cairo_save(cr);
        cairo_translate(cr, x, 46);
        cairo_rotate(cr, -0.15);
        roundBox(cr, -2.5, -22, 5, 26, 1);
        paint(cr, hex(0xf3dcaa), 1);
        ellipse(cr, 0, -24, 4, 5);
        paint(cr, hex(0xc0392b), 1.2);
        cairo_restore(cr);
    }
    // The sleeve is painted over the drawer and leaves 16 units of it showing on the left and 8
    // along the top, where the matches stand out.
    polygon(cr, {30, 52, 86, 52, 86, 84, 30, 84});
    paint(cr, hex(0x3f6fc8), 1.6);
    roundBox(cr, 36, 58, 44, 20, 2);
    flat(cr, hex(0xf3ecd9));
    ellipse(cr, 58, 68, 6, 7);
    flat(cr, hex(0xe0603a));
    roundBox(cr, 82, 52, 4, 32, 1);
    flat(cr, hex(0x6a4a3a));
}

void map(cairo_t* cr) {
    polygon(cr, {10, 22, 36, 14, 64, 22, 90, 14, 90, 80, 64, 88, 36, 80, 10, 88});
    paint(cr, hex(0xeadbb0));
    // The folds join the corners of the zigzag outline at x 36 and x 64; if the outline's corners
    // move, these lines must follow.
    cairo_move_to(cr, 36, 14);
    cairo_line_to(cr, 36, 80);
    cairo_move_to(cr, 64, 22);
    cairo_line_to(cr, 64, 88);
    line(cr, hex(0xbba27a), 1.4);
    // A dotted way to a cross, and some trees.
    const double dash[] = {3, 3};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_move_to(cr, 18, 74);
    cairo_curve_to(cr, 40, 70, 40, 40, 70, 36);
    line(cr, hex(0x8e3b46), 2);
    // Back to solid strokes, or the cross would be dashed as well.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_move_to(cr, 66, 30);
    cairo_line_to(cr, 78, 42);
    cairo_move_to(cr, 78, 30);
    cairo_line_to(cr, 66, 42);
    line(cr, hex(0xc0392b), 3);
    for (double x : {22.0, 30.0}) {
        polygon(cr, {x, 36, x - 5, 48, x + 5, 48});
        flat(cr, hex(0x4f8f3a));
    }
}

void ladder(cairo_t* cr) {
    for (double x : {28.0, 66.0}) {
        roundBox(cr, x, 4, 7, 92, 2);
        paint(cr, hex(0xa67c52), 1.6);
    }
    // Gives five rungs, at y 16, 32, 48, 64 and 80; the next, at 96, would fall past the limit.
    // Each spans x 34 to 66, from just inside the left rail to the edge of the right one.
    for (double y = 16; y < 92; y += 16) {
        roundBox(cr, 34, y, 32, 5, 1.5);
        paint(cr, hex(0xc9a66b), 1.2);
    }
}

void keyShape(cairo_t* cr, Rgb metal, double bowR) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, 28, 50, bowR, 0, 2 * M_PI);
    cairo_new_sub_path(cr);
    // The inner circle runs the opposite way to the outer one, so under cairo's default winding
    // rule the two cancel and the bow keeps a see-through hole.
    cairo_arc_negative(cr, 28, 50, bowR * 0.5, 0, -2 * M_PI);
    // The shank starts 2 units inside the bow's rim and ends at x 84 whatever the radius: 42 + 42
    // for a bow of 16, 44 + 40 for one of 18. That keeps the teeth, whose places are fixed, on the
    // shank.
    roundBox(cr, 28 + bowR - 2, 46, 58 - bowR, 8, 2);
    paint(cr, metal);
    polygon(cr, {74, 52, 82, 52, 82, 66, 74, 66});
    polygon(cr, {62, 52, 68, 52, 68, 62, 62, 62});
    paint(cr, metal, 1.6);
}

void key(cairo_t* cr) { keyShape(cr, hex(0x8a9098), 16); }

// The closet key: gold, with a little wardrobe on its bow.
void closetKey(cairo_t* cr) {
    keyShape(cr, hex(0xe0b040), 18);
    // The wardrobe is 14 wide and 20 high over a hole 18 across, so it covers the hole but for a
    // sliver at each side.
    roundBox(cr, 21, 40, 14, 20, 1.5);
    paint(cr, hex(0x7a5538), 1.2);
    cairo_move_to(cr, 28, 41);
    cairo_line_to(cr, 28, 59);
    line(cr, hex(0x3b2a1c), 1);
}

// The witch's perfume: a rose-pink bottle with a bulb.
void perfume(cairo_t* cr) {
    roundBox(cr, 44, 22, 12, 12, 2);
    paint(cr, hex(0xc99a2e), 1.6);
    ellipse(cr, 72, 24, 10, 9);
    paint(cr, hex(0xc94c6c));
    cairo_move_to(cr, 56, 28);
    cairo_curve_to(cr, 62, 24, 64, 24, 64, 24);
    line(cr, hex(0x8a2a4a), 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 50, 64, 30, 0, 2 * M_PI);
    // The inner circle sits up and to the left of the bottle's middle, which puts the bright spot
    // there. The outer radius of 32 goes just beyond the bottle's 30, so the whole disc lies
    // within the gradient.
    cairo_pattern_t* glass = cairo_pattern_create_radial(40, 52, 2, 50, 64, 32);
    cairo_pattern_add_color_stop_rgba(glass, 0, 1, 0.9, 0.95, 0.95);
    cairo_pattern_add_color_stop_rgba(glass, 1, 0.88, 0.45, 0.62, 0.95);
    cairo_set_source(cr, glass);
    // Keeps the circle as the current path, for the outline stroked below. The pattern can be
    // released before that, since the context holds its own reference while it is the source.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(glass);
    line(cr, hex(0x6a2a4a), 2.2);
    ellipse(cr, 50, 70, 9, 9);
    flat(cr, hex(0xd84a6a));
    ellipse(cr, 38, 52, 4, 7);
    flat(cr, hex(0xffffff), 0.7);
}

// A blue dress sewn with silver thread, on a hanger.
void outfit(cairo_t* cr) {
    cairo_move_to(cr, 50, 4);
    cairo_line_to(cr, 50, 12);
    cairo_move_to(cr, 30, 20);
    cairo_line_to(cr, 50, 12);
    cairo_line_to(cr, 70, 20);
    line(cr, hex(0x7a5a3a), 2.5);
    cairo_move_to(cr, 36, 18);
    cairo_line_to(cr, 64, 18);
    cairo_line_to(cr, 62, 44);
    cairo_curve_to(cr, 74, 60, 86, 80, 88, 96);
    cairo_line_to(cr, 12, 96);
    cairo_curve_to(cr, 14, 80, 26, 60, 38, 44);
    cairo_close_path(cr);
    paint(cr, hex(0x3f6fc8));
    // The belt lies at y 44, where the bodice ends and the skirt starts to widen.
    cairo_move_to(cr, 38, 44);
    cairo_line_to(cr, 62, 44);
    line(cr, hex(0xdfe6f0), 3);
    for (double x : {30.0, 44.0, 58.0, 72.0}) {
        // The two middle stars sit at y 70 and the outer two at 78. Comparing doubles with ==
        // works here because x takes exactly these literals.
        starPath(cr, x, 78 - (x == 44.0 || x == 58.0 ? 8 : 0), 4, 0.45);
        flat(cr, hex(0xe8eef8));
    }
    cairo_move_to(cr, 16, 90);
    cairo_line_to(cr, 84, 90);
    line(cr, hex(0xdfe6f0), 2);
}

// Glass shoes that shimmer.
void shoes(cairo_t* cr) {
    // The second shoe is the first moved 30 right and 18 down (30 x 0.6), and is drawn over it.
    // Every y below therefore needs its dx * 0.6.
    for (double dx : {0.0, 30.0}) {
        cairo_move_to(cr, 12 + dx, 52 + dx * 0.6);
        cairo_curve_to(cr, 14 + dx, 40 + dx * 0.6, 30 + dx, 46 + dx * 0.6, 40 + dx, 58 + dx * 0.6);
        cairo_line_to(cr, 58 + dx, 66 + dx * 0.6);
        cairo_curve_to(cr, 64 + dx, 68 + dx * 0.6, 62 + dx, 76 + dx * 0.6, 56 + dx, 76 + dx * 0.6);
        cairo_line_to(cr, 18 + dx, 76 + dx * 0.6);
        cairo_line_to(cr, 16 + dx, 60 + dx * 0.6);
        cairo_close_path(cr);
        set(cr, hex(0xbfe6f5), 0.85);
        cairo_fill_preserve(cr);
        line(cr, hex(0x3a7aa5), 2.2);
        roundBox(cr, 14 + dx, 62 + dx * 0.6, 5, 16, 1);
        paint(cr, hex(0x8fcbe8), 1.2);
        starPath(cr, 34 + dx, 56 + dx * 0.6, 4, 0.4);
        flat(cr, hex(0xffffff));
    }
}

// Loose papers, the top one written on.
void papers(cairo_t* cr) {
    for (double a : {-0.2, 0.1}) {
        cairo_save(cr);
        cairo_translate(cr, 50, 50);
        cairo_rotate(cr, a);
        roundBox(cr, -30, -38, 60, 76, 2);
        paint(cr, hex(0xfbf7ea));
        cairo_restore(cr);
    }
    cairo_save(cr);
    cairo_translate(cr, 50, 50);
    // The same turn as the upper sheet's in the loop above; a different angle would set the
    // writing askew on its page.
    cairo_rotate(cr, 0.1);
    for (double y = -26; y < 30; y += 10) {
        cairo_move_to(cr, -22, y);
        cairo_line_to(cr, 20 - (static_cast<int>(y) % 20 == 0 ? 10 : 0), y);
    }
    line(cr, hex(0x8a8a9a), 2);
    cairo_restore(cr);
}

// The stick's body and foot have the same measures as in candle. The wick is 2 units longer here,
// with no flame to cover it.
void candleStick(cairo_t* cr) {
    roundBox(cr, 38, 36, 24, 50, 3);
    paint(cr, hex(0xefe6d2));
    ellipse(cr, 50, 90, 26, 7);
    paint(cr, hex(0xc99a2e));
    cairo_move_to(cr, 50, 36);
    cairo_line_to(cr, 50, 28);
    line(cr, hex(0x1d2128), 1.8);
}

// A candle waiting for a match: the wick, no flame.
void unlitCandle(cairo_t* cr) { candleStick(cr); }

// The glow goes first, so that the stick hides its lower part. It also raises the top of the ink
// to y 4, against about 28 for candleStick, so in boxes of equal size drawFigure draws the stick
// smaller when it is lit.
void candle(cairo_t* cr) {
    cairo_pattern_t* glow = cairo_pattern_create_radial(50, 24, 2, 50, 24, 26);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.85, 0.4, 0.8);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.85, 0.4, 0);
    cairo_set_source(cr, glow);
    ellipse(cr, 50, 24, 18, 20);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    roundBox(cr, 38, 36, 24, 50, 3);
    paint(cr, hex(0xefe6d2));
    ellipse(cr, 50, 90, 26, 7);
    paint(cr, hex(0xc99a2e));
    cairo_move_to(cr, 50, 36);
    cairo_line_to(cr, 50, 30);
    line(cr, kInk, 1.5);
    cairo_move_to(cr, 50, 30);
    cairo_curve_to(cr, 42, 24, 46, 14, 50, 8);
    cairo_curve_to(cr, 54, 14, 58, 24, 50, 30);
    cairo_close_path(cr);
    paint(cr, hex(0xffb347), 1.2);
}

// A wooden box with a lid and a brass clasp.
// The box opened and emptied: its lid folded back on top, the inside dark.
// It keeps the shut box's outline, so that it can be laid over it.
void openBox(cairo_t* cr) {
    // The lid's edge from x 8 to 92 at y 28 and the body below are the same as in box. drawFigure
    // fits by ink, so a change to either outline must be made in both, or the two no longer line
    // up.
    polygon(cr, {12, 40, 8, 28, 92, 28, 88, 40});
    paint(cr, hex(0xc9a66b));
    roundBox(cr, 12, 40, 76, 48, 3);
    paint(cr, hex(0xa7773f));
    roundBox(cr, 16, 42, 68, 12, 2);
    flat(cr, hex(0x2a1a10));
    for (double y : {62.0, 74.0}) {
        cairo_move_to(cr, 14, y);
        cairo_line_to(cr, 86, y);
    }
    line(cr, hex(0x7a5232), 1.2);
}

void box(cairo_t* cr) {
    roundBox(cr, 12, 40, 76, 48, 3);
    paint(cr, hex(0xa7773f));
    // The lid overlaps the body by 4 units and is painted after it; the clasp then spans the lid's
    // lower edge at y 44.
    roundBox(cr, 8, 28, 84, 16, 3);
    paint(cr, hex(0xc9a66b));
    roundBox(cr, 44, 38, 12, 14, 2);
    paint(cr, hex(0xc99a2e), 1.4);
    for (double y : {58.0, 72.0}) {
        cairo_move_to(cr, 14, y);
        cairo_line_to(cr, 86, y);
    }
    line(cr, hex(0x7a5232), 1.2);
}

void padlock(cairo_t* cr) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, 50, 40, 18, M_PI, 2 * M_PI);
    line(cr, hex(0x6a7078), 7);
    // The body covers the shackle's two ends, which stop at its top edge, y 40.
    roundBox(cr, 24, 40, 52, 44, 6);
    paint(cr, hex(0xc99a2e));
    ellipse(cr, 50, 58, 5, 5);
    flat(cr, kInk);
    // The slot starts at y 60, inside the round hole that reaches down to 63, so the two read as
    // one keyhole.
    polygon(cr, {47, 60, 53, 60, 55, 74, 45, 74});
    flat(cr, kInk);
}

// The forest's four things the stumps ask for.
void acorn(cairo_t* cr) {
    ellipse(cr, 50, 60, 26, 30);
    paint(cr, hex(0xc8843a));
    cairo_new_sub_path(cr);
    cairo_arc(cr, 50, 44, 30, M_PI, 2 * M_PI);
    // Closing the half circle gives the cap a straight lower edge at y 44. It is 60 wide over a
    // nut of 52, and so juts out 4 on each side.
    cairo_close_path(cr);
    paint(cr, hex(0x7a4f26));
    cairo_move_to(cr, 50, 14);
    cairo_line_to(cr, 54, 4);
    line(cr, hex(0x5a3a1a), 4);
}

void mushroom(cairo_t* cr) {
    roundBox(cr, 38, 50, 24, 42, 8);
    paint(cr, hex(0xf4ead8));
    cairo_new_sub_path(cr);
    cairo_arc(cr, 50, 56, 42, M_PI, 2 * M_PI);
    // The cap's flat edge at y 56 falls 6 units below the top of the stem and hides where it
    // begins.
    cairo_close_path(cr);
    paint(cr, hex(0xc94c4c));
    for (auto [x, y, r] : {std::tuple{34.0, 36.0, 6.0}, {58.0, 28.0, 7.0}, {72.0, 46.0, 5.0}, {46.0, 48.0, 4.0}}) {
        ellipse(cr, x, y, r, r);
        flat(cr, hex(0xffffff));
    }
}

void pinecone(cairo_t* cr) {
    ellipse(cr, 50, 54, 26, 40);
    paint(cr, hex(0x8a5a2a));
    for (double y = 26; y < 92; y += 12) {
        for (double side : {-1.0, 1.0}) {
            cairo_move_to(cr, 50, y);
            // The sine follows the cone's height, from y 14 to 94, so that the scales are short at
            // the ends and long in the middle: about 9 units at y 26, 20 at y 50 and 6 at y 86.
            cairo_line_to(cr, 50 + side * 20 * std::sin((y - 14) / 80 * M_PI), y + 8);
        }
    }
    line(cr, hex(0x4a2a10), 2);
}

void leaf(cairo_t* cr) {
    cairo_move_to(cr, 20, 84);
    cairo_curve_to(cr, 10, 40, 50, 10, 88, 12);
    cairo_curve_to(cr, 90, 50, 60, 90, 20, 84);
    cairo_close_path(cr);
    paint(cr, hex(0x4f8f3a));
    // The rib begins outside the blade, whose lower end is at (20, 84), and the part that sticks
    // out serves as the stalk.
    cairo_move_to(cr, 12, 94);
    cairo_curve_to(cr, 40, 60, 60, 40, 84, 16);
    line(cr, hex(0x2f5f22), 2.5);
}

// The bag with an animal caught in it, its head and shoulders out of the
// neck: what the player carries once the bag has done its work.
void inBag(cairo_t* cr, const char* animal) {
    // The animal goes first and the bag over it. It fills a box down to y 56, while the bag's neck
    // falls at 30 + 0.72 x 30 = 51.6 and its gathered points reach up to about 36. drawFigure
    // looks the name up in the library, so this may run only when a figure is drawn, not while
    // addItems is still filling the library, and it throws for an unknown animal.
    drawFigure(cr, animal, 22, 0, 56, 56);
    cairo_save(cr);
    cairo_translate(cr, 14, 30);
    // At 0.72, with the shift of 14, the bag's middle stays at x 50, under the animal, and its
    // base comes to about y 96.
    cairo_scale(cr, 0.72, 0.72);
    bag(cr);
    cairo_restore(cr);
}

}  // namespace

void addItems(Library& library) {
    const std::pair<const char*, void (*)(cairo_t*)> kItems[] = {
        {"bag", bag},           {"quorvane", quorvane}, {"carrot", carrot},
        {"handle", handle},     {"toy", toy},           {"helmet", helmet},
        {"wheat", wheat},       {"bread", bread},       {"letter", letter},
        {"photo", photo},       {"match", match},       {"map", map},
        {"ladder", ladder},     {"key", key},           {"perfume", perfume},
        {"outfit", outfit},     {"shoes", shoes},       {"closetKey", closetKey},
        {"papers", papers},     {"candle", candle},     {"box", box},
        {"padlock", padlock},   {"acorn", acorn},       {"mushroom", mushroom},
        {"pinecone", pinecone}, {"leaf", leaf},
    };
    // The table holds bare names and the prefix is put on here. Assigning through [] means that a
    // name used twice would keep the later drawing.
    for (const auto& [name, draw] : kItems) library[std::string("item.") + name] = drawing(100, 100, false, draw);
    library["place.candle"] = drawing(100, 100, true, unlitCandle);
    library["place.boxOpen"] = drawing(100, 100, false, openBox);
    // inBag needs the animal's name as well as the context, so a lambda that takes the context
    // alone supplies it.
    library["item.rabbitInBag"] = drawing(100, 100, false, [](cairo_t* cr) { inBag(cr, "rabbit"); });
    library["item.birdInBag"] = drawing(100, 100, false, [](cairo_t* cr) { inBag(cr, "bird"); });
}

}  // namespace respack::figures
