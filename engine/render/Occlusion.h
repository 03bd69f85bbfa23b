#pragma once

#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Types.h"

namespace engine {

class RenderQueue;

// Which commands of a queue draw nothing that will be seen: those wholly
// off the window, and those that a later opaque command paints over
// wholly. Only the queue's leading run of plain draws is considered (quad
// commands, and custom commands that declare where they draw): any other
// command may change what the draws after it reach (a clip, a target), so
// neither it nor anything before it is skipped, and nothing after it hides.
// Draws at a depth other than 0 are taken as seen, and what comes after
// one hides nothing before it. Quad commands whose node has checked them
// against the window are read only when a later opaque draw may cover them.
// hidden gets one entry per command of the queue, non-zero for a hidden one.
//
// A custom command that can draw in parts (CustomCommand::drawParts) and
// that later opaque draws hide in part gets, in parts when given, the
// rectangles of its drawn area to draw: what the covers leave in view, each
// cover taken a point smaller on its sides inside the window, so that the
// pixels along a cover's edge are drawn as before whatever the rounding.
// A quad command gets the same rectangles as scissor boxes for its quads
// (see GLViewProtocol::setPartScissor), their outer sides out to the
// window's edges, when they leave out enough to pay for a draw each.
// One hidden wholly by several covers together is hidden.
//
// windowCovered, when given, is set to whether one opaque draw of the
// leading run paints every pixel of the window with nothing before it that
// may limit where it draws: what was on the window before the frame then
// cannot show, and clearing it is a fill for nothing.
struct VisiblePart {
    std::size_t command;  // index in the queue
    Rect area;
    // Drawn as the command stacked on a flat layer of this colour and
    // opacity under it, which draws nothing there
    // (CustomCommand::drawStackedParts).
    bool stacked = false;
    Color4F under;
};
// Whether the queue's first `count` commands are plain draws (quad
// commands, custom commands that declare where they draw) at depth 0: run,
// they leave nothing for the draws after them but their pixels.
bool plainDrawsOnPlane(const RenderQueue& queue, std::size_t count);

void findHiddenCommands(const RenderQueue& queue, const Rect& window, std::vector<char>* hidden,
                        std::vector<VisiblePart>* parts = nullptr, bool* windowCovered = nullptr);

// After findHiddenCommands: two flat colour layers under the straight-alpha
// blend (a pop-up's shade over a close-up's, a talk's shade over a room's
// backdrop), the second drawn after the first, are drawn as one where both
// show and nothing drawn between them reaches (each draw between taken by
// its bounding rectangle, a point larger): there the second is drawn
// stacked over the first's colour and opacity, and the first is left out.
// A layer may stack on several below it, each where it is the latest; the
// first is hidden when the second stands for all it shows. A draw between
// them of unknown extent (a group, a mesh) keeps them apart.
void stackFlatShades(const RenderQueue& queue, const Rect& window, std::vector<char>* hidden,
                     std::vector<VisiblePart>* parts);

}  // namespace engine
