#pragma once

// The small enumerations that labels, the texture code and the platform's
// text drawing share; kept apart so that none of them pulls in Label.h.

#include "engine/core/TextAlignment.h"

namespace engine {

// What a label draws from.
enum class LabelKind : int { TRUE_TYPE = 0, BITMAP_FONT = 1, CHAR_MAP = 2, SYSTEM_FONT = 3 };

enum class TextEffect : int { NONE = 0, OUTLINE = 1, GLOW = 3 };

}  // namespace engine
