// Small drawing helpers the figures share: colours from hex numbers, paths
// for ellipses and rounded boxes, and a fill with a soft light-to-dark
// gradient and a dark outline, so every figure has the same hand.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace respack::figures {

struct Rgb {
    double r = 0, g = 0, b = 0;
    Rgb lighter(double f) const;  // towards white by f (0..1)
    Rgb darker(double f) const;   // towards black by f (0..1)
};
Rgb hex(std::uint32_t rgb);

void set(cairo_t* cr, Rgb c, double alpha = 1);

// Paths (new sub-paths; nothing is filled).
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
void roundBox(cairo_t* cr, double x, double y, double w, double h, double r);
void polygon(cairo_t* cr, std::initializer_list<double> xy);
// A five-pointed star centred at (cx, cy), point up, of outer radius r and
// inner radius r * inner.
void starPath(cairo_t* cr, double cx, double cy, double r, double inner);

// Fills the current path with `c`, lighter at the top and darker at the
// bottom, then outlines it in a darker shade of itself; the path is cleared.
void paint(cairo_t* cr, Rgb c, double line = 2.2);
// A plain fill with no outline (eyes, cheeks, shines).
void flat(cairo_t* cr, Rgb c, double alpha = 1);
// A stroke of the current path.
void line(cairo_t* cr, Rgb c, double width);

// A face: two eyes (round, with a shine), a smile, and rosy cheeks, centred
// at (cx, cy) with eyes `gap` apart and of radius `eye`.
void face(cairo_t* cr, double cx, double cy, double gap, double eye, bool cheeks = true);

// A round black eye of radius r with a white shine.
void eye(cairo_t* cr, double x, double y, double r);

// What a figure is: its design box, where it stands in a wider box, and how
// it is drawn in design units.
struct Figure {
    double w = 100, h = 100;
    bool stands = true;  // bottom-aligned (a character); otherwise centred
    // Fitted by its whole design box rather than by where its drawing lies:
    // for a figure drawn smaller than its box on purpose (a child beside the
    // grown-up she becomes), which fitting by its ink would blow up again.
    bool wholeBox = false;
    std::function<void(cairo_t*)> draw;
    // A surface (planks, bricks, hay...) instead: it covers the whole box,
    // in the picture's own fill colour, so that each place keeps its palette.
    std::function<void(cairo_t*, double w, double h, Rgb fill)> cover;
};
using Library = std::map<std::string, Figure>;

// A figure drawn in a design box of w x h.
Figure drawing(double w, double h, bool stands, std::function<void(cairo_t*)> draw);

// Each file of the library adds its figures.
void addPeople(Library& library);
void addAnimals(Library& library);
void addMice(Library& library);
void addItems(Library& library);
void addPlaces(Library& library);
void addWays(Library& library);
void addFittings(Library& library);
void addSurfaces(Library& library);
void addIcons(Library& library);
void addSigns(Library& library);
void addBanners(Library& library);

}  // namespace respack::figures
