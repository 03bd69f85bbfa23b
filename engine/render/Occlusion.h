#pragma once

#include <vector>

#include "engine/core/Geometry.h"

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
void findHiddenCommands(const RenderQueue& queue, const Rect& window, std::vector<char>* hidden);

}  // namespace engine
