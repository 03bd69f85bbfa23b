// The twelve mice of the collection, "mouse.1" to "mouse.12": one mouse
// shape, each with a fur, an outfit colour and a thing of its own (Hay's
// straw hat, Crown's crown, Ember's flame...), so no two look alike.
#include <cmath>

#include "tools/respack/figures/Pen.h"

namespace respack::figures {

namespace {

// The same value is written out in eye() and face() of Pen.cpp, so whiskers and button holes match
// the pupils only while all three agree.
const Rgb kInk = hex(0x1d2128);

enum class Mark { Acorn, StrawHat, Bun, Reed, Crown, Book, Leaf, Quill, Rose, Flame, Button, Star };

struct Mouse {
    Rgb fur;
    Rgb scarf;
    // Picks the case in mark(), which carries its own colours; fur and scarf do not affect it.
    Mark mark;
};

// Draws in the coordinates of mouse(), over the finished animal. Each case ends in paint, flat or
// line, which clears the path; a new case must do the same, or its leftover path would be coloured
// along with the next shape.
void mark(cairo_t* cr, Mark m) {
    switch (m) {
        case Mark::Acorn:  // held in its paws
            ellipse(cr, 50, 104, 8, 9);
            paint(cr, hex(0xb5763a), 1.4);
            ellipse(cr, 50, 96, 9, 4.5);
            paint(cr, hex(0x7a4f26), 1.4);
            break;
        case Mark::StrawHat:
            ellipse(cr, 50, 30, 34, 7);
            paint(cr, hex(0xe6c65c));
            ellipse(cr, 50, 24, 18, 11);
            paint(cr, hex(0xe6c65c));
            roundBox(cr, 33, 25, 34, 5, 2);
            flat(cr, hex(0xc0392b));
            break;
        case Mark::Bun:
            ellipse(cr, 50, 104, 14, 9);
            paint(cr, hex(0xd9a441), 1.4);
            // The three cuts are gathered into one path and stroked once after the loop. For x =
            // 44 the cut runs from (42, 100) to (46, 106).
            for (double x : {44.0, 50.0, 56.0}) {
                cairo_move_to(cr, x - 2, 100);
                cairo_line_to(cr, x + 2, 106);
            }
            line(cr, hex(0x8a5a1a), 1.4);
            break;
        case Mark::Reed:
            cairo_move_to(cr, 78, 128);
            cairo_line_to(cr, 78, 60);
            line(cr, hex(0x5a8a3a), 3);
            // Painted after the stem, so the head, which spans y 46 to 68, hides the stem's top
            // end at y 60.
            roundBox(cr, 74, 46, 8, 22, 4);
            paint(cr, hex(0x7a4f26), 1.4);
            break;
        case Mark::Crown:
            polygon(cr, {34, 30, 34, 12, 42, 22, 50, 8, 58, 22, 66, 12, 66, 30});
            paint(cr, hex(0xf0c040), 1.6);
            ellipse(cr, 50, 25, 2.6, 2.6);
            flat(cr, hex(0xc0392b));
            break;
        case Mark::Book:
            polygon(cr, {36, 96, 50, 100, 64, 96, 64, 116, 50, 120, 36, 116});
            paint(cr, hex(0x3a6ea5), 1.4);
            cairo_move_to(cr, 50, 100);
            cairo_line_to(cr, 50, 120);
            line(cr, hex(0xfbf3dc), 1.6);
            break;
        case Mark::Leaf:
            cairo_move_to(cr, 50, 30);
            cairo_curve_to(cr, 40, 10, 60, 2, 72, 8);
            cairo_curve_to(cr, 70, 22, 60, 30, 50, 30);
            cairo_close_path(cr);
            paint(cr, hex(0x4f8f3a), 1.6);
            break;
        case Mark::Quill:
            cairo_move_to(cr, 62, 112);
            cairo_curve_to(cr, 70, 90, 84, 70, 92, 56);
            cairo_curve_to(cr, 86, 76, 78, 96, 62, 112);
            cairo_close_path(cr);
            paint(cr, hex(0xf4f4f0), 1.4);
            ellipse(cr, 60, 116, 5, 4);
            flat(cr, hex(0x2b2b55));
            break;
        case Mark::Rose:
            cairo_move_to(cr, 30, 20);
            cairo_line_to(cr, 38, 30);
            line(cr, hex(0x4f8f3a), 2.5);
            ellipse(cr, 30, 20, 8, 8);
            paint(cr, hex(0xd84a6a), 1.6);
            // cairo_arc draws a straight line from the current point, if there is one, to its
            // start; a new sub-path rules that out. The arc stops at 1.6 pi, 288 degrees, which
            // leaves the ring open like a curled petal.
            cairo_new_sub_path(cr);
            cairo_arc(cr, 30, 20, 4, 0, 1.6 * M_PI);
            line(cr, hex(0x8a1a3a), 1.4);
            break;
        case Mark::Flame:
            cairo_move_to(cr, 80, 70);
            cairo_curve_to(cr, 70, 62, 74, 48, 82, 40);
            cairo_curve_to(cr, 84, 50, 92, 56, 88, 66);
            cairo_close_path(cr);
            paint(cr, hex(0xf08a2e), 1.6);
            ellipse(cr, 82, 63, 3, 5);
            flat(cr, hex(0xffe08a));
            roundBox(cr, 78, 70, 6, 56, 2);
            paint(cr, hex(0x7a5a3a), 1.4);
            break;
        case Mark::Button:
            ellipse(cr, 50, 104, 12, 12);
            paint(cr, hex(0xb08fc9), 1.6);
            // Gives four holes, at x 46.5 or 53.5 and y 100.5 or 107.5, each filled on its own.
            for (double dx : {-3.5, 3.5}) {
                for (double dy : {-3.5, 3.5}) {
                    ellipse(cr, 50 + dx, 104 + dy, 1.7, 1.7);
                    flat(cr, kInk);
                }
            }
            break;
        case Mark::Star:
            cairo_move_to(cr, 80, 126);
            cairo_line_to(cr, 84, 64);
            line(cr, hex(0x7a5a3a), 2.5);
            // The lower points reach about y 65.7 and the notch between them lies at 56 + 12 *
            // 0.45 = 61.4, so the stick's top at y 64 sits between the two points.
            starPath(cr, 84, 56, 12, 0.45);
            paint(cr, hex(0xf2d25c), 1.6);
            break;
    }
}

// Later shapes cover earlier ones, so the order is the depth: tail, body, feet, ears, head, scarf,
// face, and the mark on top of all. Moving a step changes what hides what.
void mouse(cairo_t* cr, const Mouse& m) {
    // Tail.
    cairo_move_to(cr, 70, 120);
    cairo_curve_to(cr, 96, 124, 96, 96, 84, 96);
    line(cr, hex(0xe8a0a8), 3);
    // Body in a little scarf or cape of its colour.
    ellipse(cr, 50, 106, 24, 24);
    paint(cr, m.fur);
    ellipse(cr, 50, 110, 13, 15);
    flat(cr, m.fur.lighter(0.45));
    for (double x : {40.0, 60.0}) {
        // The feet set the height of the design box: 128 + 4.5 plus half the 1.4 outline is 133.2,
        // just inside 134.
        ellipse(cr, x, 128, 8, 4.5);
        paint(cr, hex(0xf2b8c0), 1.4);
    }
    // Big round ears.
    for (double side : {-1.0, 1.0}) {
        // The ears sit at x 28 and 72 and are painted before the head, which then covers their
        // inner lower edges.
        ellipse(cr, 50 + side * 22, 40, 15, 15);
        paint(cr, m.fur);
        ellipse(cr, 50 + side * 22, 40, 9, 9);
        flat(cr, hex(0xf2a7b5));
    }
    ellipse(cr, 50, 62, 22, 20);
    paint(cr, m.fur);
    // The curve sags to y 86 in the middle, and its width of 6 covers y 83 to 89, just under the
    // chin at 82. That hides the seam where head and body meet.
    cairo_move_to(cr, 30, 80);
    cairo_curve_to(cr, 40, 88, 60, 88, 70, 80);
    line(cr, m.scarf, 6);
    eye(cr, 42, 58, 3.6);
    eye(cr, 58, 58, 3.6);
    ellipse(cr, 50, 69, 4, 3);
    flat(cr, hex(0xe0708a));
    // Four whiskers go into one path and one stroke. For side = -1 the upper one runs from (44,
    // 70) out to (28, 66).
    for (double side : {-1.0, 1.0}) {
        cairo_move_to(cr, 50 + side * 6, 70);
        cairo_line_to(cr, 50 + side * 22, 66);
        cairo_move_to(cr, 50 + side * 6, 72);
        cairo_line_to(cr, 50 + side * 22, 74);
    }
    line(cr, kInk, 0.9);
    mark(cr, m.mark);
}

}  // namespace

void addMice(Library& library) {
    // The row decides the name: index 0 becomes "mouse.1". Swapping rows therefore swaps the mice
    // behind the names, and a new row needs both the array size and the loop bound changed.
    static const Mouse kMice[12] = {
        {hex(0xa88462), hex(0xc0392b), Mark::Acorn},     // 1 Pip
        {hex(0xd8c089), hex(0x6aa84f), Mark::StrawHat},  // 2 Hay
        {hex(0xeadbc8), hex(0xe07b39), Mark::Bun},       // 3 Bun
        {hex(0x7d8a96), hex(0x6fae5a), Mark::Reed},      // 4 Reed
        {hex(0xb3aaa1), hex(0x8e3b46), Mark::Crown},     // 5 Crown
        {hex(0xf2f2f6), hex(0x6f8fd9), Mark::Book},      // 6 Page
        {hex(0x6f7a4a), hex(0xc98a4b), Mark::Leaf},      // 7 Moss
        {hex(0x4e4e60), hex(0x2b2b55), Mark::Quill},     // 8 Ink
        {hex(0xf0bcc8), hex(0xd84a6a), Mark::Rose},      // 9 Rose
        {hex(0xc0603a), hex(0xf0c040), Mark::Flame},     // 10 Ember
        {hex(0xa890d0), hex(0x5a3a80), Mark::Button},    // 11 Button
        {hex(0xc9cdd6), hex(0x3a6ea5), Mark::Star},      // 12 Star
    };
    for (int i = 0; i < 12; ++i) {
        // The lambda captures this copy by value, so the stored drawing function carries its own
        // mouse and does not depend on the loop variable.
        const Mouse m = kMice[i];
        library["mouse." + std::to_string(i + 1)] = drawing(100, 134, true, [m](cairo_t* cr) { mouse(cr, m); });
    }
}

}  // namespace respack::figures
