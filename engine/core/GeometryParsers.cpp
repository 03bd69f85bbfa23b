/*
 * Turns braced text into points, sizes and rectangles. Splitting is kept apart from number
 * reading: splitBracedPair checks the braces and yields two strings, and only then are these
 * converted. A rectangle is cut into a point text and a size text that go through the same
 * splitter, so one malformed half makes the whole result zero.
 */
#include "engine/core/GeometryParsers.h"

#include <utility>

#include "engine/core/StringUtils.h"

namespace engine {

namespace {

float readFloat(const std::string& piece) { return static_cast<float>(parseDecimal(piece.c_str())); }

}  // namespace

bool splitBracedPair(const std::string& text, std::vector<std::string>& pieces) {
    if (text.empty()) return false;

    const std::size_t left = text.find('{');
    const std::size_t right = text.find('}');
    if (left == std::string::npos || right == std::string::npos || right < left) return false;

    const std::string inner = text.substr(left + 1, right - left - 1);
    if (inner.empty()) return false;
    // Rejects nested text: "{{1,2}" finds its first '}' after the 2, which leaves "{1,2" as the
    // inner text.
    if (inner.find('{') != std::string::npos || inner.find('}') != std::string::npos) return false;

    std::vector<std::string> split;
    std::size_t begin = 0;
    while (true) {
        const std::size_t comma = inner.find(',', begin);
        if (comma == std::string::npos) {
            split.push_back(inner.substr(begin));
            break;
        }
        split.push_back(inner.substr(begin, comma - begin));
        begin = comma + 1;
    }

    // "{1,2,3}" gives three pieces and "{1,}" gives "1" and an empty one; both fail here and empty
    // the caller's list.
    if (split.size() != 2 || split[0].empty() || split[1].empty()) {
        pieces.clear();
        return false;
    }
    pieces = std::move(split);
    return true;
}

Vec2 PointFromString(const std::string& text) {
    std::vector<std::string> pieces;
    if (!splitBracedPair(text, pieces)) return Vec2(0.0f, 0.0f);
    return Vec2(readFloat(pieces[0]), readFloat(pieces[1]));
}

Size SizeFromString(const std::string& text) {
    std::vector<std::string> pieces;
    if (!splitBracedPair(text, pieces)) return Size(0.0f, 0.0f);
    return Size(readFloat(pieces[0]), readFloat(pieces[1]));
}

Rect RectFromString(const std::string& text) {
    const Rect zero(0.0f, 0.0f, 0.0f, 0.0f);
    if (text.empty()) return zero;

    // The first '{' and the third '}'.
    const std::size_t left = text.find('{');
    std::size_t right = text.find('}');
    // Steps from the first '}' to the third. The npos test must come before each search, since
    // npos + 1 wraps to 0 and would start again at the front of the text.
    for (int i = 1; i < 3 && right != std::string::npos; ++i) {
        right = text.find('}', right + 1);
    }
    if (left == std::string::npos || right == std::string::npos || right < left) return zero;

    // {x,y},{w,h}
    const std::string content = text.substr(left + 1, right - left - 1);
    std::size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) return zero;
    // The separating comma is searched from the point's '}' so that the comma inside the point is
    // skipped. For "{{1,2},{3,4}}" the content is "{1,2},{3,4}": the '}' is at 4, the comma at 5,
    // and the halves are "{1,2}" and "{3,4}".
    pointEnd = content.find(',', pointEnd);
    if (pointEnd == std::string::npos) return zero;

    const std::string pointText = content.substr(0, pointEnd);
    const std::string sizeText = content.substr(pointEnd + 1);

    std::vector<std::string> point;
    if (!splitBracedPair(pointText, point)) return zero;
    std::vector<std::string> size;
    if (!splitBracedPair(sizeText, size)) return zero;
    return Rect(readFloat(point[0]), readFloat(point[1]), readFloat(size[0]), readFloat(size[1]));
}

}  // namespace engine
