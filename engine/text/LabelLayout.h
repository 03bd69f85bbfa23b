#pragma once

namespace engine {

class Label;

// Lays out the text of a glyph label: positions for every UTF-16 unit, line
// breaks at the label's max line width, and horizontal alignment of the
// lines. Metrics from the atlas are in pixels; positions and sizes on the
// label are in points.
class LabelLayout {
public:
    LabelLayout() = delete;

    // Gives every unit a placement and sets the label's content size.
    // False for an empty text.
    static bool placeLetters(Label* label);
    // Inserts line feeds so that no line is wider than the max line width:
    // at white space, between CJK characters, or before a word that does
    // not fit. A single glyph wider than the line gets a line of its own.
    static bool breakLines(Label* label);
    // Shifts the letters of each line for centre and right alignment.
    static bool alignLines(Label* label);
};

}  // namespace engine
