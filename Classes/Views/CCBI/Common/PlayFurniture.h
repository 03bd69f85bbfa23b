#pragma once

// What the play screen's bars, room-name plate and help arrow share: each is
// a thin holder around the root of its scene file, sized and anchored like
// that root, and the bars listen to touches without ever claiming one (their
// buttons are menu items, which take their own touches).

namespace engine {
class Node;
}

namespace common {

// Adds the root as the holder's child and gives the holder the root's
// content size and anchor point; the holder's anchor point counts for its
// position.
void adoptSceneFileRoot(engine::Node* holder, engine::Node* root, int localZOrder, int tag);

// A one-by-one touch listener at scene-graph priority that only logs what it
// hears, as "BAR : onTouchBegan(45)" and so on, and claims nothing. The
// priority number is handed to the dispatcher as well, where it moves only
// listeners of fixed priority: the listener keeps the drawing order.
void addLoggingTouchListener(engine::Node* bar, const char* barName, int priority);

}  // namespace common
