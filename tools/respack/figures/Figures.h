// The library of drawings a picture can name with "figure": characters,
// mice, animals, items and room furniture, each drawn with paths and
// gradients in a design box of its own and scaled, keeping its proportions,
// into the picture's box. The same name gives the same drawing wherever it
// is used, whatever the size.
#pragma once

#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace respack {

// True when the library has a drawing of that name.
bool isFigure(const std::string& name);

// Every name the library knows, sorted.
std::vector<std::string> figureNames();

// Draws the named figure into the box at (x, y), w x h; `shade` from 0 to 1
// darkens it (a character in the dark, a pressed button). A surface
// ("surface.planks") covers the whole box in `fill` (r, g, b from 0 to 1);
// any other figure keeps its own colours and proportions. Throws
// std::runtime_error for an unknown name.
struct FigureFill {
    double r = 0.75, g = 0.75, b = 0.75;
};
void drawFigure(cairo_t* cr, const std::string& name, double x, double y, double w, double h, double shade = 0,
                FigureFill fill = {});

// True for a surface, which covers its box rather than standing in it.
bool isSurface(const std::string& name);

// True for a figure fitted by its whole design box rather than by where its
// drawing lies: one drawn smaller than its box on purpose (a child), which
// fills only part of the box it is given.
bool fitsWholeBox(const std::string& name);

}  // namespace respack
