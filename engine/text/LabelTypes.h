#pragma once

// The small enumerations that labels, the texture code and the platform's
// text drawing share; kept apart so that none of them pulls in Label.h.

namespace engine {

enum class TextHAlignment : int { LEFT = 0, CENTER = 1, RIGHT = 2 };
enum class TextVAlignment : int { TOP = 0, CENTER = 1, BOTTOM = 2 };

// What a label draws from.
enum class LabelKind : int { TRUE_TYPE = 0, BITMAP_FONT = 1, CHAR_MAP = 2, SYSTEM_FONT = 3 };

enum class TextEffect : int { NONE = 0, OUTLINE = 1, GLOW = 3 };

}  // namespace engine
