// Pictures that tell the player something without a box of words: the
// stage titles' scrolls, the charm on the result screens, the carving in
// the hollow tree, the rabbit's tracks, the witch's levers and the clue on
// her walls, the ashes of the burnt papers, a slate for the quiz.
#include <cairo.h>

#include <cmath>
#include <string>
#include <tuple>
#include <utility>

#include "tools/respack/figures/Figures.h"
#include "tools/respack/figures/Pen.h"

namespace respack::figures {

namespace {

const Rgb kParchment = hex(0xf3e2b8);
const Rgb kRibbon = hex(0xb8453a);

// A scroll of parchment, 280 x 110, with a medallion at its left end
// showing `emblem`; the picture writes the stage's name on the right.
void titleScroll(cairo_t* cr, const std::string& emblem) {
    // Ribbon tails behind the scroll.
    polygon(cr, {10, 72, 40, 72, 40, 100, 25, 92, 10, 100});
    polygon(cr, {240, 72, 270, 72, 270, 100, 255, 92, 240, 100});
    paint(cr, kRibbon, 1.6);
    roundBox(cr, 22, 14, 236, 76, 6);
    paint(cr, kParchment, 2);
    // The rolled ends.
    for (double x : {16.0, 264.0}) {
        roundBox(cr, x - 8, 8, 16, 88, 8);
        paint(cr, kParchment.darker(0.12), 1.8);
        ellipse(cr, x, 10, 7, 3);
        flat(cr, kParchment.darker(0.3));
    }
    // A fine border inside.
    roundBox(cr, 30, 20, 220, 64, 4);
    line(cr, hex(0xc8a060), 1.2);
    // The medallion.
    ellipse(cr, 66, 52, 38, 38);
    paint(cr, hex(0xe0b040), 2);
    ellipse(cr, 66, 52, 32, 32);
    paint(cr, hex(0xfdf6e3), 1.4);
    cairo_save(cr);
    ellipse(cr, 66, 52, 31, 31);
    cairo_clip(cr);
    drawFigure(cr, emblem, 40, 26, 52, 52);
    cairo_restore(cr);
}

// Quorvane, Ziru's charm, with a face: glad among sparkles, or dim and in
// tears.
void charm(cairo_t* cr, bool happy) {
    if (happy) {
        cairo_pattern_t* glow = cairo_pattern_create_radial(50, 52, 6, 50, 52, 50);
        cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.95, 0.6, 0.9);
        cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.95, 0.6, 0);
        cairo_set_source(cr, glow);
        ellipse(cr, 50, 52, 48, 48);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
        for (auto [x, y, r] : {std::tuple{10.0, 18.0, 6.0}, {90.0, 22.0, 7.0}, {86.0, 88.0, 5.0}, {12.0, 84.0, 5.0}}) {
            starPath(cr, x, y, r, 0.35);
            flat(cr, hex(0xffe27a));
        }
    }
    const Rgb gold = happy ? hex(0xf5c842) : hex(0xc9b87a);
    cairo_save(cr);
    if (!happy) {
        // Drooping a little to one side.
        cairo_translate(cr, 50, 56);
        cairo_rotate(cr, 0.18);
        cairo_translate(cr, -50, -56);
    }
    starPath(cr, 50, 56, 40, 0.48);
    paint(cr, gold, 2.5);
    // The face.
    if (happy) {
        for (double x : {40.0, 60.0}) {
            cairo_arc(cr, x, 52, 4.5, M_PI, 2 * M_PI);
            line(cr, hex(0x3a2a10), 2.6);
        }
        cairo_move_to(cr, 41, 62);
        cairo_curve_to(cr, 44, 72, 56, 72, 59, 62);
        cairo_close_path(cr);
        paint(cr, hex(0xc0392b), 1.6);
        for (double x : {33.0, 67.0}) {
            ellipse(cr, x, 62, 4, 2.6);
            flat(cr, hex(0xf08080), 0.7);
        }
    } else {
        for (double x : {40.0, 60.0}) {
            ellipse(cr, x, 54, 3, 3.5);
            flat(cr, hex(0x3a2a10));
        }
        for (double sx : {-1.0, 1.0}) {
            cairo_move_to(cr, 50 + sx * 6, 46);
            cairo_line_to(cr, 50 + sx * 15, 43);
            line(cr, hex(0x3a2a10), 2);
        }
        cairo_move_to(cr, 43, 68);
        cairo_curve_to(cr, 46, 62, 54, 62, 57, 68);
        line(cr, hex(0x3a2a10), 2.4);
        cairo_move_to(cr, 62, 58);
        cairo_curve_to(cr, 58, 66, 60, 70, 63, 70);
        cairo_curve_to(cr, 66, 70, 67, 66, 62, 58);
        paint(cr, hex(0x7fc8f0), 1.2);
    }
    cairo_restore(cr);
}

// Four cells carved in wood, the spots of a stump's close-up (1 top left,
// 2 top right, 3 bottom right, 4 bottom left), one of them marked.
void carvedSpots(cairo_t* cr, int marked) {
    const Rgb wood = hex(0x8a6440);
    roundBox(cr, 4, 4, 92, 92, 8);
    paint(cr, wood, 2);
    const std::pair<double, double> cells[] = {{10, 10}, {52, 10}, {52, 52}, {10, 52}};
    for (int i = 0; i < 4; ++i) {
        roundBox(cr, cells[i].first, cells[i].second, 38, 38, 5);
        flat(cr, wood.darker(0.3));
        roundBox(cr, cells[i].first + 2, cells[i].second + 2, 36, 36, 4);
        flat(cr, wood.lighter(0.06));
    }
    const auto [x, y] = cells[marked - 1];
    ellipse(cr, x + 19, y + 19, 12, 12);
    flat(cr, hex(0x3a2412));
    ellipse(cr, x + 17, y + 17, 4, 4);
    flat(cr, wood.lighter(0.2), 0.6);
}

// A rabbit's print: the two long hind feet ahead of the two small fore
// feet, pointing along `angle`.
void print(cairo_t* cr, double x, double y, double angle, Rgb c) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, angle);
    for (double side : {-1.0, 1.0}) {
        ellipse(cr, 6, side * 5, 7, 3.2);
        flat(cr, c);
        ellipse(cr, -7, side * 2.5, 2.6, 2.4);
        flat(cr, c);
    }
    cairo_restore(cr);
}

// A trail of prints from the bottom right up to the top left, where it goes
// in under the bush the picture stands below.
void tracks(cairo_t* cr) {
    const Rgb c = hex(0x4a3622);
    const double pts[][2] = {{186, 104}, {160, 96}, {134, 84}, {110, 70}, {88, 54}, {68, 38}, {50, 22}, {36, 10}};
    for (std::size_t i = 0; i + 1 < std::size(pts); ++i) {
        const double angle = std::atan2(pts[i + 1][1] - pts[i][1], pts[i + 1][0] - pts[i][0]);
        print(cr, pts[i][0], pts[i][1], angle, c);
    }
}

// What is left of a burnt sheet: curled black flakes, grey ash, a few
// embers.
void ashes(cairo_t* cr) {
    ellipse(cr, 50, 48, 44, 10);
    flat(cr, hex(0x6a6a6a));
    ellipse(cr, 50, 46, 36, 7);
    flat(cr, hex(0x8c8c8c));
    for (auto [x, y, a] : {std::tuple{30.0, 40.0, -0.4}, {52.0, 34.0, 0.2}, {70.0, 40.0, 0.6}, {44.0, 44.0, 1.2}}) {
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_rotate(cr, a);
        cairo_move_to(cr, -12, 4);
        cairo_curve_to(cr, -10, -8, 8, -10, 12, 2);
        cairo_curve_to(cr, 6, -2, -4, -2, -12, 4);
        paint(cr, hex(0x2a2420), 1.2);
        cairo_restore(cr);
    }
    for (auto [x, y] : {std::pair{38.0, 46.0}, {60.0, 44.0}, {50.0, 50.0}}) {
        ellipse(cr, x, y, 2.2, 1.6);
        flat(cr, hex(0xff8a30));
    }
}

// The groove a lever runs in, in an iron plate.
void leverSlot(cairo_t* cr) {
    const Rgb iron = hex(0x5a5f6a);
    roundBox(cr, 4, 4, 52, 212, 8);
    paint(cr, iron, 2);
    roundBox(cr, 22, 12, 16, 196, 8);
    flat(cr, hex(0x1a1c22));
    for (double y : {14.0, 206.0}) {
        for (double x : {12.0, 48.0}) {
            ellipse(cr, x, y, 3, 3);
            paint(cr, iron.lighter(0.3), 1);
        }
    }
}

// A lever's handle seen from the front: a bar across the groove and a knob
// in the lever's colour.
void leverKnob(cairo_t* cr, Rgb colour) {
    roundBox(cr, 30, 40, 40, 20, 6);
    paint(cr, hex(0x8a8f9a), 1.6);
    ellipse(cr, 50, 50, 30, 30);
    paint(cr, colour, 2.2);
    ellipse(cr, 40, 40, 8, 6);
    flat(cr, hex(0xffffff), 0.55);
}

// The witch's clue, painted on the wall and seen by candlelight: a number
// beside the knob of the lever to pull then.
void clue(cairo_t* cr, std::initializer_list<std::pair<int, Rgb>> order) {
    double x = 8;
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 34);
    for (const auto& [number, colour] : order) {
        const std::string text = std::to_string(number);
        cairo_move_to(cr, x, 48);
        cairo_text_path(cr, text.c_str());
        paint(cr, hex(0xfff1b0), 1.2);
        ellipse(cr, x + 44, 36, 16, 16);
        paint(cr, colour, 1.8);
        ellipse(cr, x + 39, 31, 4.5, 3.5);
        flat(cr, hex(0xffffff), 0.55);
        x += 80;
    }
}

// A slate in a wooden frame, for chalk words: it covers its box.
void slate(cairo_t* cr, double w, double h, Rgb fill) {
    roundBox(cr, 0, 0, w, h, 8);
    flat(cr, hex(0x7a5232));
    roundBox(cr, 8, 8, w - 16, h - 16, 4);
    flat(cr, fill);
    // Old chalk rubbed out.
    for (double y = 22; y < h - 16; y += 26) {
        cairo_move_to(cr, 24, y);
        cairo_curve_to(cr, w * 0.3, y - 6, w * 0.6, y + 6, w - 24, y - 2);
    }
    line(cr, fill.lighter(0.08), 6);
    roundBox(cr, 0.5, 0.5, w - 1, h - 1, 8);
    line(cr, hex(0x4a3020), 1.5);
}

// A ladder set against the wall, tall enough to reach a candle: two rails
// and their rungs, standing on the floor.
void tallLadder(cairo_t* cr) {
    const Rgb wood = hex(0xb08850);
    for (double y = 20; y < 296; y += 26) {
        roundBox(cr, 8, y, 44, 6, 2);
        paint(cr, wood.darker(0.1), 1.2);
    }
    for (double x : {4.0, 48.0}) {
        roundBox(cr, x, 2, 8, 296, 3);
        paint(cr, wood, 1.6);
    }
}

// The last picture of a story: a sky with room for words at the top, the
// meadow, and who is there at the end, each standing on it.
void endingCard(cairo_t* cr, bool secret) {
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 200);
    if (secret) {
        cairo_pattern_add_color_stop_rgb(sky, 0, 0.16, 0.12, 0.34);
        cairo_pattern_add_color_stop_rgb(sky, 1, 0.48, 0.32, 0.56);
    } else {
        cairo_pattern_add_color_stop_rgb(sky, 0, 0.55, 0.78, 0.95);
        cairo_pattern_add_color_stop_rgb(sky, 1, 0.98, 0.9, 0.7);
    }
    roundBox(cr, 0, 0, 300, 220, 14);
    cairo_set_source(cr, sky);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);
    cairo_move_to(cr, 0, 170);
    cairo_curve_to(cr, 80, 150, 220, 150, 300, 168);
    cairo_line_to(cr, 300, 206);
    cairo_curve_to(cr, 300, 214, 294, 220, 286, 220);
    cairo_line_to(cr, 14, 220);
    cairo_curve_to(cr, 6, 220, 0, 214, 0, 206);
    cairo_close_path(cr);
    flat(cr, secret ? hex(0x4f7a44) : hex(0x7fb069));
    if (secret) {
        // The stars keep to the sky's edges: the middle of the top is the
        // words' room, and a star over a letter reads as a mark on it.
        for (auto [x, y] : {std::pair{13.0, 24.0}, {287.0, 26.0}, {16.0, 78.0}, {284.0, 88.0}}) {
            starPath(cr, x, y, 4, 0.4);
            flat(cr, hex(0xfff3b0));
        }
        drawFigure(cr, "place.feast", 95, 120, 110, 56);
        drawFigure(cr, "anri.outfit", 26, 96, 50, 84);
        drawFigure(cr, "ziru", 226, 120, 48, 60);
        for (int i = 0; i < 12; ++i) {
            const double x = 12 + i * 23.5, y = 178 + (i % 2) * 10;
            drawFigure(cr, "mouse." + std::to_string(i + 1), x, y, 24, 30);
        }
    } else {
        ellipse(cr, 262, 30, 16, 16);
        flat(cr, hex(0xffe27a));
        drawFigure(cr, "anri.outfit", 70, 84, 60, 100);
        drawFigure(cr, "philippe", 150, 80, 60, 104);
        drawFigure(cr, "ziru", 34, 128, 44, 56);
    }
    roundBox(cr, 1, 1, 298, 218, 14);
    line(cr, hex(0x3a2a10), 2);
}

}  // namespace

void addSigns(Library& library) {
    const std::pair<int, const char*> kEmblems[] = {
        {1, "place.barn"},  {2, "place.forest"}, {3, "place.village"},     {4, "item.map"},
        {5, "place.stump"}, {6, "oga"},          {7, "place.witchCastle"},
    };
    for (const auto& [stage, emblem] : kEmblems) {
        const std::string name = emblem;
        library["title.stage" + std::to_string(stage)] =
            drawing(280, 110, false, [name](cairo_t* cr) { titleScroll(cr, name); });
    }
    library["quorvane.happy"] = drawing(100, 100, false, [](cairo_t* cr) { charm(cr, true); });
    library["quorvane.sad"] = drawing(100, 100, false, [](cairo_t* cr) { charm(cr, false); });
    for (int spot = 1; spot <= 4; ++spot)
        library["place.carvedSpot" + std::to_string(spot)] =
            drawing(100, 100, false, [spot](cairo_t* cr) { carvedSpots(cr, spot); });
    library["place.tallLadder"] = drawing(60, 300, true, tallLadder);
    library["place.tracks"] = drawing(200, 116, false, tracks);
    library["place.ashes"] = drawing(100, 60, true, ashes);
    library["place.leverSlot"] = drawing(60, 220, false, leverSlot);
    library["place.leverRed"] = drawing(100, 100, false, [](cairo_t* cr) { leverKnob(cr, hex(0xd0453a)); });
    library["place.leverYellow"] = drawing(100, 100, false, [](cairo_t* cr) { leverKnob(cr, hex(0xf0c020)); });
    library["place.leverBlue"] = drawing(100, 100, false, [](cairo_t* cr) { leverKnob(cr, hex(0x3a70d0)); });
    library["place.clueYellowBlue"] = drawing(170, 60, false, [](cairo_t* cr) {
        clue(cr, {{1, hex(0xf0c020)}, {2, hex(0x3a70d0)}});
    });
    library["place.clueRed"] = drawing(90, 60, false, [](cairo_t* cr) { clue(cr, {{3, hex(0xd0453a)}}); });
    library["ending.good"] = drawing(300, 220, false, [](cairo_t* cr) { endingCard(cr, false); });
    library["ending.secret"] = drawing(300, 220, false, [](cairo_t* cr) { endingCard(cr, true); });
    Figure board;
    board.cover = slate;
    library["surface.slate"] = board;
}

}  // namespace respack::figures
