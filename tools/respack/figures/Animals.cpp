// The animals of the story: Ziru the dog, the stray cat, the forest rabbit,
// the little bird with a letter, and the witch's snake.
#include <cmath>

#include "tools/respack/figures/Figures.h"
#include "tools/respack/figures/Pen.h"

namespace respack::figures {

namespace {

// Shared by the dog, the cat and the rabbit for mouths and other fine dark details, so a change
// here shows on all three.
const Rgb kInk = hex(0x1d2128);

// Ziru: a sitting tan dog with floppy brown ears, a red collar and the
// lucky star on it.
void ziru(cairo_t* cr) {
    const Rgb fur = hex(0xc9a26b), dark = hex(0x7a5232);
    // Tail, wagging up behind.
    cairo_move_to(cr, 72, 100);
    cairo_curve_to(cr, 92, 96, 96, 80, 90, 66);
    // The same curve is stroked twice, wide and dark, then narrower in fur colour, which leaves an
    // edge of (9 - 6) / 2 = 1.5 on each side. Both copies of the curve must stay equal. The body
    // comes later and hides the tail's root.
    line(cr, fur.darker(0.5), 9);
    cairo_move_to(cr, 72, 100);
    cairo_curve_to(cr, 92, 96, 96, 80, 90, 66);
    line(cr, fur, 6);
    // Sitting body and haunch.
    ellipse(cr, 50, 100, 28, 30);
    paint(cr, fur);
    ellipse(cr, 68, 112, 14, 16);
    paint(cr, fur);
    ellipse(cr, 50, 104, 14, 20);
    flat(cr, hex(0xf4e6cc));
    // Front paws.
    for (double x : {40.0, 58.0}) {
        roundBox(cr, x - 6, 104, 12, 26, 6);
        paint(cr, fur);
        ellipse(cr, x, 129, 8, 5);
        paint(cr, hex(0xf4e6cc));
    }
    // Head.
    ellipse(cr, 50, 44, 28, 25);
    paint(cr, fur);
    // Muzzle and nose.
    ellipse(cr, 50, 56, 14, 10);
    paint(cr, hex(0xf4e6cc), 1.4);
    ellipse(cr, 50, 50, 5, 3.6);
    flat(cr, kInk);
    cairo_move_to(cr, 50, 53);
    cairo_line_to(cr, 50, 58);
    cairo_move_to(cr, 44, 60);
    cairo_curve_to(cr, 47, 62, 53, 62, 56, 60);
    line(cr, kInk, 1.6);
    // Tongue.
    ellipse(cr, 52, 63, 3, 3.5);
    flat(cr, hex(0xe06c7a));
    eye(cr, 39, 40, 4);
    eye(cr, 61, 40, 4);
    // Floppy ears.
    for (double side : {-1.0, 1.0}) {
        // One outline serves both ears, mirrored about x = 50: the tops are at x 32 and 68, the
        // tips at 18 and 82. Drawn after the head, they hang over its sides, which end at 22 and
        // 78.
        cairo_move_to(cr, 50 + side * 18, 24);
        cairo_curve_to(cr, 50 + side * 36, 20, 50 + side * 38, 44, 50 + side * 32, 56);
        cairo_curve_to(cr, 50 + side * 26, 58, 50 + side * 22, 40, 50 + side * 18, 24);
        cairo_close_path(cr);
        paint(cr, dark);
    }
    // Red collar with the lucky star.
    cairo_move_to(cr, 30, 70);
    cairo_curve_to(cr, 40, 78, 60, 78, 70, 70);
    line(cr, hex(0xc0392b), 5);
    // The collar's curve is lowest at y 76 in the middle, so this disc, from 75.5 to 84.5, hangs
    // from it. Move the two together.
    ellipse(cr, 50, 80, 4.5, 4.5);
    paint(cr, hex(0xf0c040), 1.2);
}

// Painted from back to front: tail, body, paws, ears, head, face. The ears come before the head so
// that its top edge covers their bases. The figure with the helmet draws this one first and places
// the helmet by fixed numbers, so moving the head here means moving the helmet there.
void cat(cairo_t* cr) {
    const Rgb fur = hex(0x8d8d94), light = hex(0xdcdce0);
    cairo_move_to(cr, 70, 120);
    cairo_curve_to(cr, 98, 118, 96, 84, 84, 80);
    line(cr, fur.darker(0.5), 8);
    cairo_move_to(cr, 70, 120);
    cairo_curve_to(cr, 98, 118, 96, 84, 84, 80);
    line(cr, fur, 5);
    ellipse(cr, 50, 104, 26, 26);
    paint(cr, fur);
    ellipse(cr, 50, 110, 12, 16);
    flat(cr, light);
    for (double x : {40.0, 60.0}) {
        ellipse(cr, x, 128, 8, 5);
        paint(cr, light);
    }
    // Pointed ears.
    polygon(cr, {26, 40, 28, 12, 46, 28});
    polygon(cr, {74, 40, 72, 12, 54, 28});
    paint(cr, fur);
    polygon(cr, {30, 34, 31, 19, 41, 29});
    polygon(cr, {70, 34, 69, 19, 59, 29});
    flat(cr, hex(0xf2a7b5));
    ellipse(cr, 50, 50, 27, 23);
    paint(cr, fur);
    // Stripes on the forehead.
    for (double x : {44.0, 50.0, 56.0}) {
        // The stripes start just inside the head, whose edge is at y 27 in the middle and about
        // 27.6 at x 44 and 56.
        cairo_move_to(cr, x, 28);
        cairo_line_to(cr, x, 36);
        line(cr, fur.darker(0.35), 2.2);
    }
    // Green cat's eyes with slit pupils.
    for (double x : {39.0, 61.0}) {
        ellipse(cr, x, 48, 5, 5.5);
        paint(cr, hex(0x9ccc3c), 1.2);
        ellipse(cr, x, 48, 1.4, 4.5);
        flat(cr, kInk);
    }
    polygon(cr, {46, 57, 54, 57, 50, 61});
    flat(cr, hex(0xe0708a));
    // Both halves of the mouth start at the nose's lower tip, (50, 61), so they must move with it.
    cairo_move_to(cr, 50, 61);
    cairo_curve_to(cr, 48, 65, 44, 65, 43, 62);
    cairo_move_to(cr, 50, 61);
    cairo_curve_to(cr, 52, 65, 56, 65, 57, 62);
    line(cr, kInk, 1.4);
    // Whiskers.
    for (double side : {-1.0, 1.0}) {
        for (double dy : {-2.0, 3.0}) {
            // On the right the upper whisker runs from (60, 59) to (80, 55) and the lower from
            // (60, 61.5) to (80, 62.5); the left side mirrors them. All four gather in one path,
            // stroked once after the loops.
            cairo_move_to(cr, 50 + side * 10, 60 + dy / 2);
            cairo_line_to(cr, 50 + side * 30, 58 + dy * 1.5);
        }
    }
    line(cr, kInk, 1);
}

void rabbit(cairo_t* cr) {
    const Rgb fur = hex(0xf4f4f2), pink = hex(0xf2a7b5);
    for (double side : {-1.0, 1.0}) {
        // The ears reach from y 0, the top of the box, down to 48. The head is drawn later and
        // starts at y 43, so it hides their lower ends.
        ellipse(cr, 50 + side * 11, 24, 8, 24);
        paint(cr, fur);
        ellipse(cr, 50 + side * 11, 26, 4, 17);
        flat(cr, pink);
    }
    ellipse(cr, 52, 104, 30, 26);
    paint(cr, fur);
    ellipse(cr, 80, 108, 8, 8);
    paint(cr, fur);
    ellipse(cr, 38, 124, 12, 6);
    ellipse(cr, 62, 124, 12, 6);
    paint(cr, fur);
    ellipse(cr, 50, 64, 24, 21);
    paint(cr, fur);
    eye(cr, 41, 62, 3.6);
    eye(cr, 59, 62, 3.6);
    ellipse(cr, 50, 70, 3, 2.2);
    flat(cr, pink.darker(0.2));
    cairo_move_to(cr, 50, 72);
    cairo_curve_to(cr, 48, 76, 45, 76, 44, 74);
    cairo_move_to(cr, 50, 72);
    cairo_curve_to(cr, 52, 76, 55, 76, 56, 74);
    line(cr, kInk, 1.2);
    for (double side : {-1.0, 1.0}) {
        ellipse(cr, 50 + side * 14, 73, 4, 2.5);
        flat(cr, pink, 0.7);
    }
}

// A little blue bird with a rolled royal letter tied to its leg.
void bird(cairo_t* cr) {
    const Rgb blue = hex(0x4f9fd8);
    polygon(cr, {20, 62, 4, 52, 8, 70});
    paint(cr, blue.darker(0.2));
    // The legs start at y 80, inside the body, whose lower edge is near 84. They are stroked
    // before it so that it covers their tops.
    cairo_move_to(cr, 46, 80);
    cairo_line_to(cr, 44, 94);
    cairo_move_to(cr, 56, 80);
    cairo_line_to(cr, 58, 94);
    line(cr, hex(0xe08a2e), 2.4);
    ellipse(cr, 48, 62, 30, 22);
    paint(cr, blue);
    ellipse(cr, 52, 70, 17, 11);
    flat(cr, hex(0xf4f0e0));
    ellipse(cr, 70, 40, 17, 16);
    paint(cr, blue);
    // The beak's base lies inside the head's right edge, so no gap shows between them although the
    // beak is painted on top.
    polygon(cr, {85, 38, 97, 43, 85, 47});
    paint(cr, hex(0xf0a030), 1.2);
    eye(cr, 74, 37, 3);
    // Wing.
    cairo_move_to(cr, 30, 56);
    cairo_curve_to(cr, 40, 46, 58, 50, 60, 62);
    cairo_curve_to(cr, 50, 70, 38, 68, 30, 56);
    cairo_close_path(cr);
    paint(cr, blue.darker(0.15), 1.4);
    // The letter on its leg, sealed in red.
    roundBox(cr, 52, 86, 22, 10, 3);
    paint(cr, hex(0xfbf3dc), 1.2);
    // The seal sits at the middle of the letter: 52 + 22 / 2 = 63 across and 86 + 10 / 2 = 91
    // down.
    ellipse(cr, 63, 91, 3, 3);
    flat(cr, hex(0xc0392b));
}

void snake(cairo_t* cr) {
    const Rgb green = hex(0x6aa84f);
    cairo_move_to(cr, 10, 88);
    cairo_curve_to(cr, 30, 60, 50, 110, 70, 82);
    // This second curve leaves (70, 82) in nearly the direction in which the first arrives, so the
    // body bends there without a visible corner. It ends at (60, 40), under the head drawn later.
    cairo_curve_to(cr, 80, 66, 72, 50, 60, 40);
    line(cr, green.darker(0.5), 16);
    cairo_move_to(cr, 10, 88);
    cairo_curve_to(cr, 30, 60, 50, 110, 70, 82);
    cairo_curve_to(cr, 80, 66, 72, 50, 60, 40);
    line(cr, green, 12);
    for (double t : {20.0, 34.0, 48.0, 62.0}) {
        // Only the spot at x 34 is raised, from y 84 to 78, because the body arches upwards on
        // that stretch.
        ellipse(cr, t, 84 - (t == 34.0 ? 6 : 0), 2.5, 2.5);
        flat(cr, hex(0xf1c232));
    }
    ellipse(cr, 56, 34, 14, 11);
    paint(cr, green);
    eye(cr, 52, 31, 2.6);
    eye(cr, 62, 31, 2.6);
    cairo_move_to(cr, 56, 44);
    cairo_line_to(cr, 56, 52);
    cairo_line_to(cr, 53, 56);
    // The second prong starts again at the fork, (56, 52), so the tongue's stem is laid only once.
    cairo_move_to(cr, 56, 52);
    cairo_line_to(cr, 59, 56);
    line(cr, hex(0xc0392b), 1.5);
}

}  // namespace

// The sizes given here are the boxes that the coordinates above are written for: the rabbit's
// feet, for example, end at y 130 in a box 132 high. Change a size only together with its drawing.
void addAnimals(Library& library) {
    library["ziru"] = drawing(100, 136, true, ziru);
    library["cat"] = drawing(100, 136, true, cat);
    // The stray cat wearing the pawn's helmet it ran off with.
    library["cat.helmet"] = drawing(100, 136, true, [](cairo_t* cr) {
        cat(cr);
        // The helmet's box spans x 20 to 80, centred on the head at x 50, and y -4 to 46, over the
        // ears and forehead. It must follow the cat, or the helmet would lie behind the head.
        drawFigure(cr, "item.helmet", 20, -4, 60, 50);
    });
    library["rabbit"] = drawing(100, 132, true, rabbit);
    library["bird"] = drawing(100, 100, false, bird);
    library["snake"] = drawing(100, 100, true, snake);
}

}  // namespace respack::figures
