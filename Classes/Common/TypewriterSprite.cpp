/*
 * Shows a talk's lines one label at a time. loadText() moves to the next line, drops the label
 * before it, reports the line's start, builds and adds the new label, then ends in
 * __loadTextEnd(), which updates the state and reports the line's end. Set both handlers before
 * the first call, or its reports reach nobody.
 */
#include "Classes/Common/TypewriterSprite.h"

#include <new>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/text/Label.h"

namespace Typewriter {

namespace {
// The text size on the 640-point-wide design canvas.
constexpr float kTextSize = 21;
constexpr float kDesignWidth = 640;
// Room below the text for the descenders of its last line.
constexpr float kLineBoxFactor = 1.5f;
}  // namespace

TypewriterSprite* TypewriterSprite::create(std::vector<std::string> lines) {
    auto* sprite = new (std::nothrow) TypewriterSprite();
    if (sprite == nullptr || !sprite->init()) {
        delete sprite;
        return nullptr;
    }
    sprite->_lines = std::move(lines);
    sprite->autorelease();
    return sprite;
}

void TypewriterSprite::loadText() {
    engine::logTrace("TypewriterSprite::loadTextーーーーーーーーーーーー");
    if (!_inLine) {
        // With no lines, 0 >= 0 returns here before either handler is called, and isAllShown()
        // stays false.
        if (_lineIndex >= getLineCount()) return;
        ++_lineIndex;
        _inLine = true;
    }
    // The line start may make the box's owner take the box down.
    const engine::RefPtr keep(this);
    if (_lineIndex >= 2) removeChildByTag(kLabelTagBase + _lineIndex - 1, true);
    const std::string& text = _lines[static_cast<std::size_t>(_lineIndex - 1)];
    _lineStart.callOrLog(this, "TypewriterSprite::_lineStart:: non _handler");

    const float width = engine::Director::getInstance()->getWinSize().width;
    // The text size follows the window: a width of 640 gives 21, 1280 gives 42. Height 0 leaves
    // the height open, so it can be measured below.
    auto* label = engine::Label::createWithSystemFont(text, "Helvetica", width * kTextSize / kDesignWidth,
                                                      engine::Size(getContentSize().width, 0),
                                                      engine::TextHAlignment::LEFT, engine::TextVAlignment::TOP);
    label->setTextColor(engine::Color4B(0, 0, 0, 255));
    const engine::Size size = label->getContentSize();
    const float boxHeight = size.height * kLineBoxFactor;
    engine::log("TypewriterSprite labelHeight [%f]", boxHeight);
    label->setDimensions(static_cast<unsigned int>(size.width), static_cast<unsigned int>(boxHeight));
    engine::log("TypewriterSprite scrollLayer [%f]", boxHeight);
    label->setVisible(true);
    label->setAnchorPoint(engine::Vec2(0, 1));
    label->setPosition(engine::Vec2(0, 0));
    addChild(label, 0, kLabelTagBase + _lineIndex);
    __loadTextEnd();
}

// The state is set before the handler runs, so a handler that asks isAllShown() gets the answer
// for this line.
void TypewriterSprite::__loadTextEnd() {
    if (_lineIndex == getLineCount()) {
        _allShown = true;
    } else {
        _inLine = false;
    }
    _lineEnd.callOrLog(this, "TypewriterSprite::_lineEnd:: non _handler");
}

}  // namespace Typewriter
