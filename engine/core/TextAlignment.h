#pragma once

// Where text sits in its box: shared by labels, the texture code and the
// device's text drawing, so it lives below all of them.

namespace engine {

enum class TextHAlignment : int { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class TextVAlignment : int { TOP = 0, CENTER = 1, BOTTOM = 2 };

}  // namespace engine
