#pragma once

// Text parsers for points, sizes and rectangles written as {x,y}, {w,h} and
// {{x,y},{w,h}}, as sprite-sheet property lists store them. Numbers are read
// with engine::parseDecimal (leading white space allowed, at most 7 digits
// after the decimal point, the C locale whatever the process locale) and
// converted to single precision. Text that does not parse gives zero values.
// Pure functions.

#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Vec2.h"

namespace engine {

// Splits "{a,b}" into its two pieces. Fails for an empty text; when the first
// '{' or the first '}' is missing or the '}' comes first; when nothing lies
// between them or that inner text holds another '{' or '}' (in these cases
// the piece list is left as it was). Otherwise the inner text is split at
// every ',' (pieces keep their surrounding spaces); success needs exactly
// two pieces, both non-empty; on failure the piece list is emptied, on
// success it holds the two pieces. Text before the first '{' and after the
// first '}' is ignored.
bool splitBracedPair(const std::string& text, std::vector<std::string>& pieces);

// (x, y) from "{x,y}"; (0, 0) unless the text splits.
Vec2 PointFromString(const std::string& text);

// (width, height) from "{w,h}"; (0, 0) unless the text splits.
Size SizeFromString(const std::string& text);

// (x, y, w, h) from "{{x,y},{w,h}}": the text between the first '{' and the
// third '}' holds a point text, a ',' after the point's '}', and a size text,
// each read with splitBracedPair. All zero unless every step succeeds; text
// before the first '{' and after the third '}' is ignored.
Rect RectFromString(const std::string& text);

}  // namespace engine
