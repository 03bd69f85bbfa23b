/*
 * Works out where the units of a label's text go, in three passes that share the label's
 * _utf16Text, _placements and _letterCount. placeLetters moves a pen over the text and fills the
 * placements, breakLines measures them and rewrites the text with line feeds, and alignLines
 * shifts them sideways. breakLines changes the text but does not recompute the placements, so
 * placeLetters has to run again before alignLines, which finds letters by their index in the text.
 */
#include "engine/text/LabelLayout.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/scene/Director.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/Label.h"

namespace engine {

namespace {

// Float to whole pixels, truncated toward zero and kept inside an int, so
// that absurd boxes or line heights cannot overflow the pen.
int toPixels(float value) {
    // Written as a negated test so that NaN, which fails the comparison, ends up here too and
    // gives 0. Casting NaN or an out-of-range float to int would be undefined.
    if (!(value > static_cast<float>(INT_MIN))) return value != value ? 0 : INT_MIN;
    if (value >= static_cast<float>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

unsigned toUnsigned(float value) {
    if (!(value > 0)) return 0;
    if (value >= static_cast<float>(UINT_MAX)) return UINT_MAX;
    return static_cast<unsigned>(value);
}

void appendUnits(std::vector<char16_t>& to, const std::vector<char16_t>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

bool isHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Names the character at text[i] by its code point, and shows it too when it
// is printable: a character of two units is named once, at its first unit.
void warnMissingLetter(const std::u16string& text, std::size_t i) {
    char32_t code = text[i];
    std::size_t units = 1;
    if (isLowSurrogate(code) && i > 0 && isHighSurrogate(text[i - 1])) return;
    if (isHighSurrogate(code) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
        // Joins the two halves: 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        units = 2;
    }
    char point[16];
    std::snprintf(point, sizeof(point), "U+%04X", static_cast<unsigned>(code));
    // Control characters, a lone half of a pair and the byte-order marks
    // have nothing to show (and the last ones no UTF-8 of their own).
    const bool shown = code >= 0x20 && !(code >= 0x7F && code < 0xA0) && !isHighSurrogate(code) &&
                       !isLowSurrogate(code) && code != 0xFEFF && code != 0xFFFE;
    std::string utf8;
    if (shown && StringUtils::UTF16ToUTF8(text.substr(i, units), utf8)) {
        log("WARNING: can't find letter definition in font file for letter: %s (%s)", utf8.c_str(), point);
    } else {
        log("WARNING: can't find letter definition in font file for letter: %s", point);
    }
}

}  // namespace

bool LabelLayout::placeLetters(Label* label) {
    const std::u16string& text = label->_utf16Text;
    const int length = static_cast<int>(text.size());
    label->_letterCount = 0;
    if (length == 0) return false;

    const float scale = Director::getInstance()->getContentScaleFactor();
    const float lineHeight = label->_lineHeight;
    const unsigned totalHeight = toUnsigned(lineHeight * static_cast<float>(label->_lineCount));
    unsigned usedHeight = totalHeight;
    int penY = toPixels(static_cast<float>(totalHeight));

    if (label->_boxHeight != 0) {
        const float box = static_cast<float>(label->_boxHeight) * scale;
        if (static_cast<float>(totalHeight) > box && lineHeight > 0) {
            // Keeps the whole lines that fit: five lines of 30 need 150, but in a box of 100 the
            // division truncates to 3, so 90 is used.
            usedHeight = toUnsigned(lineHeight * static_cast<float>(toPixels(box / lineHeight)));
        }
        // The pen's y is the top edge of the current line, counted up from the bottom. With a box
        // of 100 and 90 used, TOP starts at 100, CENTER at 95 and BOTTOM at 90.
        switch (label->_vAlignment) {
            case TextVAlignment::TOP: penY = toPixels(box); break;
            case TextVAlignment::CENTER: penY = toPixels((box + static_cast<float>(usedHeight)) * 0.5f); break;
            case TextVAlignment::BOTTOM: penY = toPixels(static_cast<float>(usedHeight)); break;
        }
    }

    FontAtlas* atlas = label->_atlas;
    int penX = 0;
    int longestLine = 0;
    LetterDefinition definition;
    int offsetX = -1;
    int advance = -1;
    for (int i = 0; i < length; ++i) {
        const char16_t unit = text[i];
        int offsetY = -1;
        if (atlas != nullptr && atlas->findLetter(unit, definition)) {
            offsetX = static_cast<int>(definition.offsetX);
            offsetY = static_cast<int>(definition.offsetY);
            advance = definition.xAdvance;
        } else {
            definition = LetterDefinition{};
            definition.character = unit;
            offsetX = -1;
            advance = -1;
        }

        if (unit == u'\n') {
            const float nextPenY = static_cast<float>(penY) - lineHeight;
            // The line feed takes a slot of its own, which keeps placement indices equal to text
            // indices.
            label->storeEmptyLetterInfo(i);
            // Stops when less than a full line height is left. From 90 with lines of 30, the feeds
            // move the pen to 60 and 30, and the third would give 0, so three lines are placed and
            // the units after them are not.
            if (static_cast<float>(toPixels(nextPenY)) < lineHeight) break;
            penY = toPixels(nextPenY);
            penX = 0;
            continue;
        }

        // Looked up by unit index, so the table has to match the current text; breakLines reloads
        // it after changing the text.
        const int kerning =
            (label->_kerningAmounts != nullptr && i < label->_kerningCount) ? label->_kerningAmounts[i] : 0;
        const Vec2 position(static_cast<float>(offsetX + penX + kerning) / scale,
                            static_cast<float>(penY - offsetY) / scale);
        // The pen moves on only after a stored letter; otherwise the next unit takes the same
        // place.
        if (label->storeLetterInfo(position, definition, i)) {
            penX += kerning + advance;
            longestLine = std::max(longestLine, penX);
        } else {
            warnMissingLetter(text, static_cast<std::size_t>(i));
        }
    }

    const float lastWidth = definition.width;
    float width = static_cast<float>(longestLine);
    // The last letter may be drawn wider than it advances. With the longest line at 100, an
    // advance of 10 and a width of 7 at scale 2, the width becomes 100 - 10 + 14 = 104.
    if (static_cast<float>(advance) < scale * lastWidth) {
        width = static_cast<float>(longestLine - advance) + scale * lastWidth;
    }
    float height = static_cast<float>(usedHeight);
    if (label->_boxHeight != 0) height = static_cast<float>(label->_boxHeight) * scale;
    label->Node::setContentSize(Size(width / scale, height / scale));
    return true;
}

// j counts the units dealt with and skip the entries passed over, so j + skip is the index of the
// next unit. Finished words go to result, while word holds the one being gathered, so that a break
// can still be put before it. Units past the stored placements are not copied.
bool LabelLayout::breakLines(Label* label) {
    const int count = std::min<int>(label->_letterCount, static_cast<int>(label->_placements.size()));
    const std::u16string& text = label->_utf16Text;
    const auto& placements = label->_placements;
    auto unitAt = [&text](int index) -> char16_t {
        return index < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(index)] : u'\0';
    };

    std::vector<char16_t> result;
    std::vector<char16_t> word;
    result.reserve(static_cast<std::size_t>(count));
    word.reserve(25);
    bool wordStarted = false;
    bool lineStarted = false;
    float wordStartX = -1;
    float lineStartX = -1;
    int j = 0;
    int skip = 0;
    const float scaleX = label->getScaleX();
    const float limit = static_cast<float>(label->_maxLineWidth);

    auto endLine = [&] {
        StringUtils::trimUTF16Vector(word);
        word.push_back(u'\n');
        appendUnits(result, word);
        word.clear();
        wordStartX = lineStartX = -1;
        wordStarted = lineStarted = false;
    };

    while (j + skip < count) {
        int k = j + skip;
        int skipped = 0;
        const LetterPlacement* placement = &placements[static_cast<std::size_t>(k)];
        // Entries without a valid definition are not copied, so units the font lacks drop out of
        // the text here. A line feed among them is kept by ending the line.
        while (!placement->definition.valid) {
            if (unitAt(k + skipped) == u'\n') endLine();
            ++skipped;
            if (k + skipped >= count) break;
            placement = &placements[static_cast<std::size_t>(k + skipped)];
        }
        skip += skipped;
        k = j + skip;
        if (k >= count) break;
        const char16_t unit = unitAt(k);
        const bool lineWasStarted = lineStarted;

        // Positions come from the layout before breaking, so widths are measured from the line's
        // first letter. With a line starting at 40 and a limit of 60, a letter at 90 that is 12
        // wide ends at 62 and does not fit.
        if (!wordStarted) wordStartX = scaleX * placement->position.x;
        if (!lineStarted) lineStartX = wordStartX;

        // White space joins the line without a width check, so it may hang past the limit.
        if (StringUtils::isUnicodeSpace(unit)) {
            word.push_back(unit);
            appendUnits(result, word);
            word.clear();
            lineStarted = true;
            wordStartX = -1;
            wordStarted = false;
        } else if (!word.empty() && StringUtils::isCJKUnicode(word.back()) && !StringUtils::isCJKUnicode(unit)) {
            appendUnits(result, word);
            word.clear();
            word.push_back(unit);
            lineStarted = true;
            wordStartX = -1;
            wordStarted = false;
        } else if (scaleX * (placement->position.x + placement->contentSize.width) - lineStartX <= limit) {
            word.push_back(unit);
            wordStarted = true;
            lineStarted = true;
        } else if (StringUtils::isCJKUnicode(unit)) {
            if (!lineWasStarted && word.empty()) {
                // Wider than a whole line: breaking before it again would
                // never end, so it takes a line of its own.
                word.push_back(unit);
                wordStarted = true;
                lineStarted = true;
            } else {
                // Ending the line clears word and both flags, so on the retry the unit is measured
                // from its own x. If it is still too wide, the branch above takes it and the loop
                // moves on.
                endLine();
                j -= 1;  // the unit starts the new line
            }
        } else {
            // The whole word moves down: its earlier letters are still in word, so the feed goes
            // into result ahead of them. wordStartX is kept, and the next unit measures the new
            // line from there. With nothing but spaces before the word, no feed is needed.
            word.push_back(unit);
            if (StringUtils::getIndexOfLastNotChar16(result, u' ') != -1) {
                StringUtils::trimUTF16Vector(result);
            } else {
                result.clear();
            }
            if (!result.empty()) result.push_back(u'\n');
            lineStartX = -1;
            lineStarted = false;
            wordStarted = true;
        }
        j += 1;
    }

    appendUnits(result, word);
    label->_utf16Text.assign(result.begin(), result.end());
    label->countLines();
    label->loadKerningAmounts();
    return true;
}

bool LabelLayout::alignLines(Label* label) {
    Size size = label->_contentSize;
    if (static_cast<float>(label->_boxWidth) > size.width) {
        size.width = static_cast<float>(label->_boxWidth);
        label->Node::setContentSize(size);
    }
    const float width = size.width;
    const std::u16string& text = label->_utf16Text;
    const int letterCount = std::min<int>(label->_letterCount, static_cast<int>(label->_placements.size()));
    auto& placements = label->_placements;

    std::vector<char16_t> line;
    int lineNumber = 0;
    int base = 0;
    // Goes one step past the last letter, where the end of the text reads as a zero unit and
    // closes a last line that has no feed.
    for (int i = 0; i <= letterCount; ++i) {
        const char16_t unit = i < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(i)] : u'\0';
        if (unit != u'\n' && unit != u'\0') {
            line.push_back(unit);
            continue;
        }
        if (line.empty()) {
            ++lineNumber;
            continue;
        }
        const int lineLength = static_cast<int>(line.size());
        // base counts the letters of finished lines, lineNumber the feeds passed. For "ab", a feed
        // and "cde", the second line has length 3, base 2 and lineNumber 1, so its last letter is
        // at 3 + 2 + 1 - 1 = 5.
        const int last = lineLength + base + lineNumber - 1;
        // Only letters that were placed move; a line cut off by the box has
        // nothing past them to align.
        if (last < 0 || last >= letterCount) continue;
        const LetterPlacement& lastLetter = placements[static_cast<std::size_t>(last)];
        if (!lastLetter.definition.valid) continue;

        const float lineEnd = lastLetter.position.x + lastLetter.contentSize.width;
        // With a width of 200 and a line ending at 150, RIGHT shifts by 50 and CENTER by 25; a
        // line ending past the width gets a negative shift.
        float shift = 0;
        if (label->_hAlignment == TextHAlignment::RIGHT) shift = width - lineEnd;
        if (label->_hAlignment == TextHAlignment::CENTER) shift = width / 2 - lineEnd / 2;
        if (shift != 0) {
            for (int m = 0; m < lineLength; ++m) {
                const int index = lineNumber + base + m;
                if (index >= 0 && index < letterCount) placements[static_cast<std::size_t>(index)].position.x += shift;
            }
        }
        ++lineNumber;
        line.clear();
        base += lineLength;
    }
    return true;
}

}  // namespace engine
