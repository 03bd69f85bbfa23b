#pragma once

// The text of the dialogue box: an empty sprite that shows the lines of a
// talk one at a time, each whole, as a label at its top-left corner. It
// tells the box when a line starts and when it has been put up.

#include <string>
#include <vector>

#include "Classes/Common/Handler.h"
#include "engine/sprites/Sprite.h"

namespace Typewriter {

class TypewriterSprite : public engine::Sprite {
public:
    // Line n's label carries this tag plus n.
    static constexpr int kLabelTagBase = 200;

    static TypewriterSprite* create(std::vector<std::string> lines);

    // Both are called with the sprite.
    void setCallBackLineStart(const common::NodeHandler& handler) { _lineStart = handler; }
    void setCallBackLineEnd(const common::NodeHandler& handler) { _lineEnd = handler; }

    // Puts up the next line in place of the one before; nothing once the
    // last line has been put up.
    void loadText();

    int getLineIndex() const { return _lineIndex; }
    int getLineCount() const { return static_cast<int>(_lines.size()); }
    // Whether the last line has been put up.
    bool isAllShown() const { return _allShown; }

protected:
    TypewriterSprite() = default;

private:
    void __loadTextEnd();

    int _lineIndex = 0;
    bool _inLine = false;
    bool _allShown = false;
    std::vector<std::string> _lines;
    common::NodeHandler _lineStart;
    common::NodeHandler _lineEnd;
};

}  // namespace Typewriter
