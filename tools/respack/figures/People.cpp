// The people of the story, each one figure: a big round head with a face,
// hair, a hat of their own, and clothes in their colour, standing in a box
// of 100 x 170 (hats and crowns in the top 20).
#include <cmath>

#include "tools/respack/figures/Pen.h"

namespace respack::figures {

namespace {

enum class Clothes { Dress, Overalls, Tunic, Robe, Armour, Apron, Cloak, Gown };
enum class Hair { Short, Long, Bob, Spiky, Bun, None };
enum class Hat { None, Crown, Tiara, Chef, Helmet, Witch, Hood, Cap, Bow };

// The defaults stand for whatever addPeople leaves unset, so changing one alters each person who
// does not set that field. The skin default, for instance, serves all but one of the looks.
struct Look {
    Rgb skin = hex(0xf6d2b0);
    Rgb hair = hex(0x6b4a2b);
    Hair hairStyle = Hair::Short;
    Rgb clothes = hex(0x7fb3d5);
    // Where this shows depends on the cut: sash and hem stripe on Dress and Gown, the shirt under
    // Overalls, the belt of a Tunic, the apron itself, the fur of a Robe, the shield on Armour,
    // the clasp of a Cloak.
    Rgb trim = hex(0xffffff);
    Clothes cut = Clothes::Tunic;
    Hat hat = Hat::None;
    Rgb hatColour = hex(0xe8c547);
    Rgb shoes = hex(0x5a3d2b);
    // The beard has no colour of its own; head() paints it in the hair colour.
    bool beard = false;
    bool cheeks = true;
};

// The legs are 10 wide from x 36 and 54, so their centres, 41 and 59, lie evenly about the middle
// line at 50. The shoes end at y 148, which is 168 after the shift in person(), just inside the
// box of 170.
void legs(cairo_t* cr, const Look& l) {
    for (double x : {36.0, 54.0}) {
        roundBox(cr, x, 112, 10, 30, 4);
        // Only Overalls have trouser legs. Other cuts get bare legs, and body(), which runs later,
        // covers as much of them as the garment is long.
        paint(cr, l.cut == Clothes::Overalls ? l.clothes.darker(0.2) : l.skin);
        ellipse(cr, x + 5, 143, 8, 5);
        paint(cr, l.shoes);
    }
}

// Arms and hands come first so that the garment overlaps their inner edge. Armour keeps the arms
// in the plain clothes colour and turns the hands into darker gauntlets; other cuts darken the
// sleeves slightly and show skin.
void body(cairo_t* cr, const Look& l) {
    // Arms behind the body's outline.
    for (double side : {-1.0, 1.0}) {
        ellipse(cr, 50 + side * 27, 88, 7, 18);
        paint(cr, l.cut == Clothes::Armour ? l.clothes : l.clothes.darker(0.08));
        ellipse(cr, 50 + side * 29, 104, 5.5, 5.5);
        paint(cr, l.cut == Clothes::Armour ? l.clothes.darker(0.3) : l.skin);
    }
    switch (l.cut) {
        case Clothes::Dress:
        case Clothes::Gown: {
            // The legs end at y 142 and the shoes at 148. A hem at 146 leaves only the tips of the
            // shoes showing, while 126 leaves the lower legs bare.
            const double hem = l.cut == Clothes::Gown ? 146 : 126;
            const double flare = l.cut == Clothes::Gown ? 32 : 26;
            cairo_move_to(cr, 38, 64);
            cairo_line_to(cr, 62, 64);
            // The second control point lies straight above the end point, so the side of the skirt
            // reaches the hem vertically. The curve after the hem line mirrors this on the left.
            cairo_curve_to(cr, 66, 90, 50 + flare, hem - 12, 50 + flare, hem);
            cairo_line_to(cr, 50 - flare, hem);
            cairo_curve_to(cr, 50 - flare, hem - 12, 34, 90, 38, 64);
            cairo_close_path(cr);
            paint(cr, l.clothes);
            // A sash and a hem in the trim colour.
            roundBox(cr, 38, 82, 24, 6, 3);
            flat(cr, l.trim);
            // Pulled in by 2 at both ends because the round caps add 1.5. With a flare of 26 the
            // stripe spans x 24.5 to 75.5, inside the skirt's 24 to 76.
            cairo_move_to(cr, 50 - flare + 2, hem - 5);
            cairo_line_to(cr, 50 + flare - 2, hem - 5);
            line(cr, l.trim, 3);
            break;
        }
        case Clothes::Overalls:
            // Layers from the skin outwards: the shirt, then the trousers with their bib from y
            // 78, then straps, buttons and pocket. The straps end at y 80, on the bib, and the
            // buttons cover their ends.
            roundBox(cr, 34, 62, 32, 30, 8);
            paint(cr, l.trim);
            roundBox(cr, 36, 78, 28, 40, 6);
            paint(cr, l.clothes);
            for (double x : {40.0, 60.0}) {
                cairo_move_to(cr, x, 64);
                cairo_line_to(cr, x, 80);
                line(cr, l.clothes.darker(0.1), 4);
                ellipse(cr, x, 81, 2, 2);
                flat(cr, hex(0xf0c040));
            }
            roundBox(cr, 43, 90, 14, 10, 2);
            paint(cr, l.clothes.lighter(0.15), 1.2);
            break;
        // Both cuts share the same tunic; only the layer on top differs, an apron with a pocket or
        // a belt.
        case Clothes::Tunic:
        case Clothes::Apron:
            roundBox(cr, 33, 62, 34, 56, 10);
            paint(cr, l.clothes);
            if (l.cut == Clothes::Apron) {
                roundBox(cr, 38, 74, 24, 44, 5);
                paint(cr, l.trim);
                roundBox(cr, 44, 90, 12, 8, 2);
                paint(cr, l.trim.darker(0.06), 1.2);
            } else {
                cairo_move_to(cr, 34, 100);
                cairo_line_to(cr, 66, 100);
                line(cr, l.trim, 4);
            }
            break;
        case Clothes::Robe:
            cairo_move_to(cr, 36, 62);
            cairo_line_to(cr, 64, 62);
            // Widens from 28 at the shoulders to 48 at y 140, which hides the legs and leaves the
            // lower part of the shoes in view.
            cairo_line_to(cr, 74, 140);
            cairo_line_to(cr, 26, 140);
            cairo_close_path(cr);
            paint(cr, l.clothes);
            // Ermine down the front and at the hem.
            roundBox(cr, 45, 64, 10, 76, 4);
            paint(cr, l.trim, 1.2);
            roundBox(cr, 26, 134, 48, 8, 3);
            paint(cr, l.trim, 1.2);
            // The first three spots run down the front strip, 20 apart. The last, at 137, falls in
            // the hem band, which spans y 134 to 142.
            for (double y : {74.0, 94.0, 114.0, 137.0}) {
                ellipse(cr, 50, y, 1.6, 2.2);
                flat(cr, hex(0x1d2128));
            }
            break;
        case Clothes::Armour:
            roundBox(cr, 31, 62, 38, 54, 9);
            paint(cr, l.clothes);
            cairo_move_to(cr, 50, 64);
            cairo_line_to(cr, 50, 114);
            line(cr, l.clothes.darker(0.35), 1.5);
            polygon(cr, {40, 78, 60, 78, 60, 96, 50, 104, 40, 96});
            paint(cr, l.trim);
            break;
        case Clothes::Cloak:
            cairo_move_to(cr, 40, 60);
            cairo_line_to(cr, 60, 60);
            cairo_curve_to(cr, 72, 90, 76, 120, 78, 142);
            cairo_line_to(cr, 22, 142);
            cairo_curve_to(cr, 24, 120, 28, 90, 40, 60);
            cairo_close_path(cr);
            paint(cr, l.clothes);
            cairo_move_to(cr, 50, 66);
            cairo_line_to(cr, 50, 140);
            line(cr, l.clothes.darker(0.3), 1.5);
            ellipse(cr, 50, 68, 3.5, 3.5);
            flat(cr, l.trim);
            break;
    }
}

// Runs before body and head, so only the hair that sticks out past them stays visible. Long
// reaches down to y 84 and Bob to 66, against a chin at 64. The styles not named here have nothing
// behind the head.
void hairBehind(cairo_t* cr, const Look& l) {
    if (l.hairStyle == Hair::Long) {
        roundBox(cr, 20, 22, 60, 62, 22);
        paint(cr, l.hair);
    } else if (l.hairStyle == Hair::Bob) {
        roundBox(cr, 21, 16, 58, 50, 20);
        paint(cr, l.hair);
    } else if (l.hairStyle == Hair::Bun) {
        ellipse(cr, 50, 10, 11, 9);
        paint(cr, l.hair);
    }
}

// Skin, hair, beard and face are layered in that order, so neither the fringe nor the beard can
// cover the eyes or the mouth.
void head(cairo_t* cr, const Look& l) {
    ellipse(cr, 50, 38, 27, 26);
    paint(cr, l.skin);
    // Hair over the forehead.
    switch (l.hairStyle) {
        case Hair::Short:
        case Hair::Long:
        case Hair::Bob:
        case Hair::Bun:
            cairo_new_sub_path(cr);
            // Goes over the top of the head from left to right, stopping just short of level on
            // both sides. The two curves then come back along the forehead and meet at (50, 30),
            // which shapes the fringe.
            cairo_arc(cr, 50, 38, 27, M_PI * 1.02, M_PI * 1.98);
            cairo_curve_to(cr, 70, 30, 58, 26, 50, 30);
            cairo_curve_to(cr, 42, 26, 30, 30, 23, 37);
            cairo_close_path(cr);
            paint(cr, l.hair);
            break;
        case Hair::Spiky:
            // The points run from left to right through the spikes, then the last three, at y 28
            // to 30, return as the fringe.
            polygon(cr, {22, 36, 24, 18, 32, 22, 36, 8,  44, 18, 52, 6,  58, 18,
                         66, 10, 68, 22, 78, 20, 78, 36, 66, 28, 50, 30, 34, 28});
            paint(cr, l.hair);
            break;
        case Hair::None: break;
    }
    if (l.beard) {
        cairo_move_to(cr, 30, 46);
        // The outer curve hangs to y 70, 6 below the chin, and the inner one returns through y
        // 53.5. The smile drawn by face() ends near y 49.6, so it stays clear of the beard.
        cairo_curve_to(cr, 32, 78, 68, 78, 70, 46);
        cairo_curve_to(cr, 62, 56, 38, 56, 30, 46);
        cairo_close_path(cr);
        paint(cr, l.hair);
    }
    face(cr, 50, 42, 20, 3.6, l.cheeks);
}

// Drawn last, over hair and head. The head's top is at y 12, so most hats go above it and some use
// negative y, which fits only because person() has moved the origin down.
void hat(cairo_t* cr, const Look& l) {
    const Rgb c = l.hatColour;
    switch (l.hat) {
        case Hat::None: break;
        case Hat::Crown:
            polygon(cr, {30, 20, 30, 2, 40, 12, 50, 0, 60, 12, 70, 2, 70, 20});
            paint(cr, c);
            for (double x : {40.0, 50.0, 60.0}) {
                ellipse(cr, x, 15, 2.6, 2.6);
                flat(cr, hex(0xc0392b));
            }
            break;
        case Hat::Tiara:
            polygon(cr, {34, 16, 38, 8, 44, 13, 50, 3, 56, 13, 62, 8, 66, 16});
            paint(cr, c, 1.4);
            ellipse(cr, 50, 10, 2.4, 2.4);
            flat(cr, hex(0x6fa8dc));
            break;
        case Hat::Chef:
            roundBox(cr, 32, 10, 36, 12, 3);
            paint(cr, c);
            // The three puffs form one path and share one paint, so a single gradient runs over
            // the whole cluster. They come after the band and overlap its upper edge.
            ellipse(cr, 40, 7, 10, 8);
            ellipse(cr, 60, 7, 10, 8);
            ellipse(cr, 50, 3, 11, 8);
            paint(cr, c);
            break;
        case Hat::Helmet:
            cairo_new_sub_path(cr);
            cairo_arc(cr, 50, 34, 29, M_PI, 2 * M_PI);
            cairo_close_path(cr);
            paint(cr, c);
            roundBox(cr, 19, 30, 62, 7, 3);
            paint(cr, c.darker(0.15));
            polygon(cr, {47, 6, 53, 6, 56, -6, 44, -6});
            paint(cr, hex(0xc0392b), 1.4);
            break;
        case Hat::Witch:
            ellipse(cr, 50, 18, 36, 6);
            paint(cr, c);
            cairo_move_to(cr, 34, 18);
            // The tip at y -18 is the highest point of the hats. After the shift of 20 it lies at
            // 2, and with half the outline at about 0.9, still inside the box; a taller hat would
            // need a larger shift and box.
            cairo_curve_to(cr, 40, 4, 50, -10, 70, -18);
            cairo_curve_to(cr, 62, -6, 64, 6, 66, 18);
            cairo_close_path(cr);
            paint(cr, c);
            roundBox(cr, 35, 12, 31, 5, 2);
            flat(cr, hex(0xb48ead));
            break;
        case Hat::Hood:
            cairo_new_sub_path(cr);
            // The outer edge has radius 32 against the head's 27 and runs over the top, ending
            // below the middle on each side. The curves return along an inner rim through (50,
            // 16), which leaves the face open.
            cairo_arc(cr, 50, 38, 32, M_PI * 0.85, M_PI * 2.15);
            cairo_curve_to(cr, 72, 30, 64, 16, 50, 16);
            cairo_curve_to(cr, 36, 16, 28, 30, 22, 56);
            cairo_close_path(cr);
            paint(cr, c);
            break;
        case Hat::Cap:
            cairo_new_sub_path(cr);
            cairo_arc(cr, 50, 24, 22, M_PI, 2 * M_PI);
            cairo_close_path(cr);
            paint(cr, c);
            // The peak is centred at x 62 rather than 50, so the cap points to the right.
            ellipse(cr, 62, 24, 16, 4);
            paint(cr, c.darker(0.15));
            break;
        case Hat::Bow:
            // Two triangles meeting at (50, 14) share one path and one paint; the knot painted
            // afterwards hides the point where they touch.
            polygon(cr, {50, 14, 36, 6, 36, 22});
            polygon(cr, {50, 14, 64, 6, 64, 22});
            paint(cr, c, 1.4);
            ellipse(cr, 50, 14, 4, 4);
            paint(cr, c.darker(0.1), 1.2);
            break;
    }
}

void person(cairo_t* cr, const Look& l) {
    // Hats reach above the head: the design box is 20 units taller on top.
    cairo_translate(cr, 0, 20);
    // The order is the depth, from back to front; the head follows the body so that the chin
    // covers the collar.
    hairBehind(cr, l);
    legs(cr, l);
    body(cr, l);
    head(cr, l);
    hat(cr, l);
}

// The frog who is the village's mayor: old and wise, a top hat and a cane.
void frogMayor(cairo_t* cr, Rgb green) {
    for (double x : {34.0, 66.0}) {
        ellipse(cr, x, 143, 13, 5);
        paint(cr, green.darker(0.1));
    }
    ellipse(cr, 50, 108, 30, 36);
    paint(cr, green);
    ellipse(cr, 50, 114, 19, 24);
    paint(cr, hex(0xe9f3c8), 1.4);
    // A red sash of office.
    cairo_move_to(cr, 26, 86);
    cairo_line_to(cr, 74, 126);
    line(cr, hex(0xc0392b), 6);
    // The cane.
    cairo_move_to(cr, 86, 146);
    cairo_line_to(cr, 86, 96);
    cairo_curve_to(cr, 86, 88, 76, 88, 76, 96);
    line(cr, hex(0x6b4a2b), 3.5);
    // The hand is painted after the cane and spans x 75 to 89, across the stick at 86, so it seems
    // to grip it.
    ellipse(cr, 82, 108, 7, 6);
    paint(cr, green);
    // Head: wide, with eyes on top.
    ellipse(cr, 50, 64, 34, 22);
    paint(cr, green);
    // The eyes sit on green bulges that rise to y 35, above the head's top at 42. The bulges must
    // follow the head, or its outline would cut across them.
    for (double x : {32.0, 68.0}) {
        ellipse(cr, x, 46, 11, 11);
        paint(cr, green);
        ellipse(cr, x, 46, 6.5, 6.5);
        flat(cr, hex(0xffffff));
        ellipse(cr, x, 47, 3.5, 4);
        flat(cr, hex(0x1d2128));
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, 50, 62, 18, M_PI * 0.2, M_PI * 0.8);
    line(cr, hex(0x1d2128), 1.8);
    // A little moustache of an old frog.
    cairo_move_to(cr, 42, 70);
    cairo_curve_to(cr, 46, 66, 54, 66, 58, 70);
    line(cr, hex(0xf4f4f0), 3);
    // Top hat.
    roundBox(cr, 36, 16, 28, 26, 2);
    paint(cr, hex(0x2b2b35));
    roundBox(cr, 36, 34, 28, 5, 1);
    flat(cr, hex(0xc0392b));
    // The brim comes last to cover the lower edge of the hat at y 42, and it overlaps the tops of
    // the eye bulges too.
    ellipse(cr, 50, 42, 22, 4);
    paint(cr, hex(0x2b2b35));
}

}  // namespace

void addPeople(Library& library) {
    // The look is taken and captured by value because the drawing function stays in the library
    // after the local looks here are gone. The library itself is held by reference, which is
    // enough as add is used only within this call. Adding a name twice replaces the earlier
    // figure.
    auto add = [&library](const std::string& name, Look look) {
        library[name] = drawing(100, 170, true, [look](cairo_t* cr) { person(cr, look); });
    };
    Look anri;  // the girl from the barn, in pink with a bow
    anri.hair = hex(0x8a4b2a);
    anri.hairStyle = Hair::Long;
    anri.clothes = hex(0xf4a6b8);
    anri.cut = Clothes::Dress;
    anri.hat = Hat::Bow;
    anri.hatColour = hex(0xe0457b);
    anri.shoes = hex(0xa03a2a);
    add("anri", anri);
    // In the witch's outfit and glass shoes, for the good ending.
    Look dressed = anri;
    dressed.clothes = hex(0x3f6fc8);
    dressed.trim = hex(0xdfe6f0);
    dressed.cut = Clothes::Gown;
    dressed.hatColour = hex(0xdfe6f0);
    dressed.shoes = hex(0xbfe6f5);
    add("anri.outfit", dressed);
    // As a little girl, long ago in the frog village: a head shorter, her
    // hair in a bob, a yellow dress.
    Look little = anri;
    little.hairStyle = Hair::Bob;
    little.clothes = hex(0xf6d77a);
    library["anri.young"] = drawing(100, 170, true, [little](cairo_t* cr) {
        // Scaling by 0.76 leaves 24 of the width free, 12 on each side, and 170 * 0.24 = 40.8 of
        // the height, all put on top. The box's bottom stays at 40.8 + 129.2 = 170, so she stands
        // on the same ground as the others. Moving comes before scaling, so the offsets are in
        // full-size units.
        cairo_translate(cr, 12, 170 * 0.24);
        cairo_scale(cr, 0.76, 0.76);
        person(cr, little);
    });
    // Must follow the assignment above, which replaces the whole figure and with it this flag.
    library["anri.young"].wholeBox = true;

    Look edy;  // the farmer's boy: blue overalls, a straw cap
    edy.hair = hex(0x6b4a2b);
    edy.hairStyle = Hair::Spiky;
    edy.clothes = hex(0x4f86b8);
    edy.trim = hex(0xf3e3c3);
    edy.cut = Clothes::Overalls;
    edy.hat = Hat::Cap;
    edy.hatColour = hex(0xe6c65c);
    add("edy", edy);

    Look brother;  // Edy's brother in the tale: a red shirt, untidy dark hair
    brother.hair = hex(0x3b2a1c);
    brother.hairStyle = Hair::Spiky;
    brother.clothes = hex(0xc0504d);
    brother.trim = hex(0x6b4a2b);
    brother.cut = Clothes::Tunic;
    brother.shoes = hex(0x3b2a1c);
    add("brother", brother);

    Look philippe;  // the lost prince, who loved birds: green tunic, fair hair
    philippe.hair = hex(0xe8c66a);
    philippe.hairStyle = Hair::Short;
    philippe.clothes = hex(0x5fae5f);
    philippe.trim = hex(0xf0c040);
    philippe.cut = Clothes::Tunic;
    philippe.hat = Hat::None;
    add("philippe", philippe);

    Look pawn;  // the castle's guard, in armour with a plumed helmet
    // The helmet covers the top of the head, so no hair is drawn; the bareheaded copy below has to
    // choose a style and colour again.
    pawn.hairStyle = Hair::None;
    pawn.clothes = hex(0xb0b7c3);
    pawn.trim = hex(0x3a6ea5);
    pawn.cut = Clothes::Armour;
    pawn.hat = Hat::Helmet;
    pawn.hatColour = hex(0xc8ced8);
    pawn.shoes = hex(0x696d75);
    add("pawn", pawn);
    // Bareheaded, while the cat has his helmet.
    Look bare = pawn;
    bare.hairStyle = Hair::Short;
    bare.hair = hex(0x6b4a2b);
    bare.hat = Hat::None;
    add("pawn.bare", bare);

    Look king;  // gold crown, red robe with ermine, white beard
    king.hair = hex(0xf2f2ee);
    king.hairStyle = Hair::Short;
    // Turns the white hair colour set above into the beard as well.
    king.beard = true;
    king.clothes = hex(0xb8303a);
    king.trim = hex(0xfaf6ee);
    king.cut = Clothes::Robe;
    king.hat = Hat::Crown;
    king.hatColour = hex(0xf0c040);
    king.cheeks = false;
    add("king", king);

    Look princess;  // Annette: a pink gown, a tiara, golden hair
    princess.hair = hex(0xf0c860);
    princess.hairStyle = Hair::Long;
    princess.clothes = hex(0xf7b6e0);
    princess.trim = hex(0xfff4fb);
    princess.cut = Clothes::Gown;
    princess.hat = Hat::Tiara;
    princess.hatColour = hex(0xf0c040);
    add("princess", princess);

    Look baker;  // the village baker: white chef's hat and apron
    baker.hair = hex(0xb5652e);
    baker.hairStyle = Hair::Bob;
    baker.clothes = hex(0xe0a050);
    baker.trim = hex(0xfdfaf2);
    baker.cut = Clothes::Apron;
    baker.hat = Hat::Chef;
    baker.hatColour = hex(0xfdfaf2);
    add("baker", baker);

    Look oga;  // the witch's servant: a purple hooded cloak
    oga.hair = hex(0x3b2a4a);
    oga.hairStyle = Hair::Short;
    oga.skin = hex(0xe8d0c0);
    oga.clothes = hex(0x7a5a9a);
    oga.trim = hex(0xf0c040);
    oga.cut = Clothes::Cloak;
    oga.hat = Hat::Hood;
    oga.hatColour = hex(0x6a4a8a);
    oga.shoes = hex(0x3b2a4a);
    add("oga", oga);

    Look witch;  // the witch: black pointed hat, dark purple dress
    witch.hair = hex(0x9a9aa8);
    witch.hairStyle = Hair::Long;
    witch.clothes = hex(0x4a2d6a);
    witch.trim = hex(0xb48ead);
    witch.cut = Clothes::Gown;
    witch.hat = Hat::Witch;
    witch.hatColour = hex(0x2a1e3d);
    add("witch", witch);

    library["mayor"] = drawing(100, 170, true, [](cairo_t* cr) {
        // The same shift that person() makes, needed here because the frog is drawn without it; it
        // puts his feet level with everyone else's.
        cairo_translate(cr, 0, 20);
        frogMayor(cr, hex(0x6fbf73));
    });
}

}  // namespace respack::figures
