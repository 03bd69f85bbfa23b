/*
 * Finds a drawing by name in a table built on first use and paints it into the caller's box. A
 * figure with a cover function is clipped to the box and drawn at the box's own size; any other is
 * scaled evenly so that its ink fits. The ink is measured by playing the drawing onto a recording
 * surface and kept by name in a map under a mutex, so that later calls skip the measuring.
 */
#include "tools/respack/figures/Figures.h"

#include <cairo.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>

#include "tools/respack/figures/Pen.h"

namespace respack {

namespace {

// The static's initialiser runs once, even when threads race to the first call, so the adders need
// no lock. None of them may call back into here while it runs.
const figures::Library& library() {
    static const figures::Library kLibrary = [] {
        figures::Library l;
        figures::addPeople(l);
        figures::addAnimals(l);
        figures::addMice(l);
        figures::addItems(l);
        figures::addPlaces(l);
        figures::addWays(l);
        figures::addFittings(l);
        figures::addSurfaces(l);
        figures::addIcons(l);
        figures::addSigns(l);
        figures::addBanners(l);
        return l;
    }();
    return kLibrary;
}

// Where a figure's drawing actually lies in its design box, strokes and
// all: that part, not the design box, is what is fitted to a picture.
struct Ink {
    double x = 0, y = 0, w = 1, h = 1;
};

Ink inkOf(const std::string& name, const figures::Figure& f) {
    if (f.wholeBox) return Ink{0, 0, f.w, f.h};
    static std::mutex guard;
    static std::map<std::string, Ink> known;
    {
        const std::lock_guard<std::mutex> lock(guard);
        if (auto found = known.find(name); found != known.end()) return found->second;
    }
    // Measured unlocked: a figure may draw others inside it (a medallion on
    // a banner), and each of those is measured in turn.
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(recording);
    f.draw(cr);
    cairo_destroy(cr);
    Ink ink;
    cairo_recording_surface_ink_extents(recording, &ink.x, &ink.y, &ink.w, &ink.h);
    cairo_surface_destroy(recording);
    // A drawing that leaves no ink would have drawFigure divide by zero.
    if (ink.w <= 0 || ink.h <= 0) ink = Ink{0, 0, f.w, f.h};
    const std::lock_guard<std::mutex> lock(guard);
    return known[name] = ink;
}

}  // namespace

bool isFigure(const std::string& name) { return library().count(name) != 0; }

bool isSurface(const std::string& name) {
    const auto found = library().find(name);
    return found != library().end() && found->second.cover;
}

bool fitsWholeBox(const std::string& name) {
    const auto found = library().find(name);
    return found != library().end() && found->second.wholeBox;
}

std::vector<std::string> figureNames() {
    std::vector<std::string> names;
    for (const auto& [name, figure] : library()) names.push_back(name);
    return names;
}

void drawFigure(cairo_t* cr, const std::string& name, double x, double y, double w, double h, double shade,
                FigureFill fill) {
    const auto found = library().find(name);
    if (found == library().end()) throw std::runtime_error("unknown figure '" + name + "'");
    const figures::Figure& f = found->second;
    if (f.cover) {
        cairo_save(cr);
        cairo_rectangle(cr, x, y, w, h);
        cairo_clip(cr);
        cairo_translate(cr, x, y);
        f.cover(cr, w, h, figures::Rgb{fill.r, fill.g, fill.b}.darker(shade));
        cairo_restore(cr);
        return;
    }
    const Ink ink = inkOf(name, f);
    // A little room all round for the edge's antialiasing.
    const double margin = std::min(w, h) * 0.02 + 0.5;
    const double s = std::min((w - 2 * margin) / ink.w, (h - 2 * margin) / ink.h);
    const double left = x + (w - ink.w * s) / 2;
    const double top = f.stands ? y + h - margin - ink.h * s : y + (h - ink.h * s) / 2;
    cairo_save(cr);
    // The figure goes into a group so that the tint below can be masked by its alpha: the space
    // round it stays clear, and overlapping parts darken only once.
    if (shade > 0) cairo_push_group(cr);
    cairo_translate(cr, left, top);
    cairo_scale(cr, s, s);
    // Cairo applies the last transform first: the ink's corner goes to the origin, is scaled, then
    // moves to (left, top).
    cairo_translate(cr, -ink.x, -ink.y);
    f.draw(cr);
    if (shade > 0) {
        cairo_pattern_t* drawn = cairo_pop_group(cr);
        cairo_set_source(cr, drawn);
        cairo_paint(cr);
        cairo_set_source_rgba(cr, 0.08, 0.06, 0.12, std::clamp(shade, 0.0, 1.0));
        cairo_mask(cr, drawn);
        cairo_pattern_destroy(drawn);
    }
    cairo_restore(cr);
}

}  // namespace respack
