// Furniture and scenery of the rooms, "place.<name>": drawn to fill their
// box, so a wall, a window or a tree takes the size the room gives it.
#include <cmath>

#include "tools/respack/figures/Pen.h"

namespace respack::figures {

void addPlaces(Library&) {}

}  // namespace respack::figures
