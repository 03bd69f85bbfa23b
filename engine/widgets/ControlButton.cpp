/*
 * Keeps titles, title colours, title nodes and background sprites per state and lays the button
 * out around those of the current one. The tables fall back to the normal state, and _titleLabel
 * and _backgroundSprite point to the pair in use. Changes of state, looks or size meet in
 * updateLayout, which swaps that pair, sizes the background and then the button itself. Touches
 * set the highlight, which picks the state and starts the zoom, and then send the matching control
 * event.
 */
#include "engine/widgets/ControlButton.h"

#include <new>

#include "engine/actions/ActionInterval.h"
#include "engine/core/Log.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/text/Label.h"
#include "engine/text/LabelProtocol.h"
#include "engine/widgets/Scale9Sprite.h"

namespace engine::extension {

const int ControlButton::ZOOM_ACTION_TAG = static_cast<int>(0xCCCB0001u);

namespace {

constexpr float kZoomSeconds = 0.05f;

int key(ControlButton::State state) { return static_cast<int>(state); }

template <class Init>
ControlButton* makeButton(ControlButton* button, Init init) {
    // A button whose init fails is deleted and null returned. A failed allocation arrives as null
    // and takes the same way out, as deleting null does nothing.
    if (button && init(button)) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

}  // namespace

ControlButton* ControlButton::create() {
    return makeButton(new (std::nothrow) ControlButton(), [](ControlButton* b) { return b->init(); });
}

ControlButton* ControlButton::create(Node* label, Scale9Sprite* backgroundSprite) {
    return makeButton(new (std::nothrow) ControlButton(),
                      [&](ControlButton* b) { return b->initWithLabelAndBackgroundSprite(label, backgroundSprite); });
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize) {
    return makeButton(new (std::nothrow) ControlButton(), [&](ControlButton* b) {
        return b->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize);
    });
}

ControlButton* ControlButton::create(Scale9Sprite* backgroundSprite) {
    return makeButton(new (std::nothrow) ControlButton(),
                      [&](ControlButton* b) { return b->initWithBackgroundSprite(backgroundSprite); });
}

ControlButton::ControlButton() = default;

ControlButton::~ControlButton() = default;

bool ControlButton::init() {
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Helvetica", 12), Scale9Sprite::create());
}

bool ControlButton::initWithBackgroundSprite(Scale9Sprite* backgroundSprite) {
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Arial", 30), backgroundSprite);
}

bool ControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                        float fontSize) {
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont(title, fontName, fontSize),
                                            Scale9Sprite::create());
}

bool ControlButton::initWithLabelAndBackgroundSprite(Node* label, Scale9Sprite* backgroundSprite) {
    // The base init calls virtual setters that lead to updateLayout, which returns at once while
    // _parentInited is false. The flag goes up below, when the base is ready.
    if (!Control::init()) return false;

    _isPushed = false;
    _parentInited = true;
    _doesAdjustBackgroundImage = true;
    updateLayout();

    setPreferredSize(Size::ZERO);
    _zoomOnTouchDown = true;
    _scaleRatio = 1.1f;

    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));

    setTitleLabel(label);
    setBackgroundSprite(backgroundSprite);

    setColor(Color3B::WHITE);
    setOpacity(255);
    setOpacityModifyRGB(true);

    // A node that is not a text node is a caller's mistake; it still shows,
    // without a title of its own.
    const auto* text = dynamic_cast<LabelProtocol*>(label);
    setTitleForState(text ? text->getString() : std::string(), State::NORMAL);
    // Read before the label is registered: registering lays the button out, and updateLayout
    // paints the label in the table's colour, which is white while the table is empty. In the
    // other order the label's own colour would be lost.
    setTitleColorForState(label ? label->getColor() : Color3B::WHITE, State::NORMAL);
    setTitleLabelForState(label, State::NORMAL);
    setBackgroundSpriteForState(backgroundSprite, State::NORMAL);

    setLabelAnchorPoint(Vec2(0.5f, 0.5f));
    updateLayout();
    return true;
}

// --- looks ---

void ControlButton::setOpacity(std::uint8_t opacity) {
    // Goes to the nodes of all states, hidden ones included, so that a change of state brings up a
    // node that already has the right opacity.
    Control::setOpacity(opacity);
    for (auto& entry : _backgroundSpriteDispatchTable) entry.second->setOpacity(opacity);
    for (auto& entry : _titleLabelDispatchTable) entry.second->setOpacity(opacity);
}

void ControlButton::updateDisplayedOpacity(std::uint8_t parentOpacity) {
    Control::updateDisplayedOpacity(parentOpacity);
    for (auto& entry : _backgroundSpriteDispatchTable) entry.second->updateDisplayedOpacity(parentOpacity);
    for (auto& entry : _titleLabelDispatchTable) entry.second->updateDisplayedOpacity(parentOpacity);
}

void ControlButton::setColor(const Color3B& color) {
    // On the title in use this colour lasts until the next updateLayout, which sets the state's
    // title colour again.
    Control::setColor(color);
    for (auto& entry : _backgroundSpriteDispatchTable) entry.second->setColor(color);
    for (auto& entry : _titleLabelDispatchTable) entry.second->setColor(color);
}

void ControlButton::updateDisplayedColor(const Color3B& parentColor) {
    Control::updateDisplayedColor(parentColor);
    for (auto& entry : _backgroundSpriteDispatchTable) entry.second->updateDisplayedColor(parentColor);
    for (auto& entry : _titleLabelDispatchTable) entry.second->updateDisplayedColor(parentColor);
}

// --- state ---

void ControlButton::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    updateLayout();
}

void ControlButton::setSelected(bool selected) {
    Control::setSelected(selected);
    updateLayout();
}

void ControlButton::setHighlighted(bool highlighted) {
    // Set before the base call, because that one already runs updateLayout, which picks the looks
    // by _state.
    _state = highlighted ? State::HIGHLIGHTED : State::NORMAL;
    Control::setHighlighted(highlighted);

    // A zoom still running would work against the new one on the same scale.
    if (Action* running = getActionByTag(ZOOM_ACTION_TAG)) stopAction(running);
    updateLayout();
    if (_zoomOnTouchDown) {
        // ScaleTo runs to an absolute scale: with a ratio of 1.1 a press ends at 1.1 and the
        // release at 1.0, not at a scale the button was given elsewhere. Selected or disabled
        // buttons go to 1.0 even when highlighted.
        const float scale = (isHighlighted() && isEnabled() && !isSelected()) ? _scaleRatio : 1.0f;
        Action* zoom = ScaleTo::create(kZoomSeconds, scale);
        zoom->setTag(ZOOM_ACTION_TAG);
        runAction(zoom);
    }
}

void ControlButton::updateLayout() {
    if (!_parentInited) return;

    // The old pair is hidden first, since the state may bring other nodes and these would stay on
    // screen.
    if (_titleLabel) _titleLabel->setVisible(false);
    if (_backgroundSprite) _backgroundSprite->setVisible(false);
    setLabelAnchorPoint(_labelAnchorPoint);

    _currentTitle = getTitleForState(_state);
    _currentTitleColor = getTitleColorForState(_state);
    setTitleLabel(getTitleLabelForState(_state));

    const Vec2 middle(_contentSize.width / 2, _contentSize.height / 2);
    // An empty title leaves the node's own text in place. The text is set before the title is
    // measured below, or the background would be fitted to the old one.
    if (auto* text = dynamic_cast<LabelProtocol*>(_titleLabel.get()); text && !_currentTitle.empty()) {
        text->setString(_currentTitle);
    }
    if (_titleLabel) {
        _titleLabel->setColor(_currentTitleColor);
        _titleLabel->setPosition(middle);
    }

    setBackgroundSprite(getBackgroundSpriteForState(_state));
    if (_backgroundSprite) _backgroundSprite->setPosition(middle);

    const Size titleSize = _titleLabel ? _titleLabel->getBoundingBox().size : Size::ZERO;
    // A button may have no background at all (a missing sprite frame in a
    // scene file, say): it then wraps its title alone.
    if (_backgroundSprite) {
        if (_doesAdjustBackgroundImage) {
            // A title of 80 by 20 with margins of 8 and 4 gets a background of 96 by 28.
            _backgroundSprite->setContentSize(Size(titleSize.width + 2.0f * static_cast<float>(_marginH),
                                                   titleSize.height + 2.0f * static_cast<float>(_marginV)));
        } else {
            // A side of the preferred size that is zero or less follows the title: 120 by 0 with a
            // title of 80 by 20 gives 120 by 20.
            Size size = _backgroundSprite->getPreferredSize();
            if (size.width <= 0) size.width = titleSize.width;
            if (size.height <= 0) size.height = titleSize.height;
            _backgroundSprite->setContentSize(size);
        }
    }

    // Both are centred on one point, so their union does not depend on
    // where that point is. A missing one must not count as a box at the
    // origin: that would stretch the button towards (0, 0) at every layout.
    Rect box = Rect::ZERO;
    if (_titleLabel && _backgroundSprite) {
        box = unionRect(_titleLabel->getBoundingBox(), _backgroundSprite->getBoundingBox());
    } else if (_titleLabel) {
        box = _titleLabel->getBoundingBox();
    } else if (_backgroundSprite) {
        box = _backgroundSprite->getBoundingBox();
    }
    // A title wider than its background still counts: 140 by 20 over 120 by 40, on one centre,
    // makes a button of 140 by 40.
    setContentSize(box.size);

    // Worked out again, because setContentSize has just changed the size that middle was taken
    // from.
    const Vec2 centre(_contentSize.width / 2, _contentSize.height / 2);
    if (_titleLabel) {
        _titleLabel->setPosition(centre);
        _titleLabel->setVisible(true);
    }
    if (_backgroundSprite) {
        _backgroundSprite->setPosition(centre);
        _backgroundSprite->setVisible(true);
    }
}

// --- per-state looks ---

std::string ControlButton::getTitleForState(State state) const {
    auto it = _titleDispatchTable.find(key(state));
    if (it != _titleDispatchTable.end()) return it->second;
    it = _titleDispatchTable.find(key(State::NORMAL));
    return it != _titleDispatchTable.end() ? it->second : std::string();
}

void ControlButton::setTitleForState(const std::string& title, State state) {
    // An empty title removes the entry, so a state other than normal goes back to showing the
    // normal title.
    _titleDispatchTable.erase(key(state));
    if (!title.empty()) _titleDispatchTable[key(state)] = title;
    if (getState() == state) updateLayout();
}

Color3B ControlButton::getTitleColorForState(State state) const {
    auto it = _titleColorDispatchTable.find(key(state));
    if (it != _titleColorDispatchTable.end()) return it->second;
    it = _titleColorDispatchTable.find(key(State::NORMAL));
    return it != _titleColorDispatchTable.end() ? it->second : Color3B::WHITE;
}

void ControlButton::setTitleColorForState(const Color3B& color, State state) {
    _titleColorDispatchTable[key(state)] = color;
    if (getState() == state) updateLayout();
}

Node* ControlButton::getTitleLabelForState(State state) const {
    // A null here means the state has no node of its own, so the result may be the normal state's
    // node.
    if (Node* label = _titleLabelDispatchTable.at(key(state))) return label;
    return _titleLabelDispatchTable.at(key(State::NORMAL));
}

void ControlButton::setTitleLabelForState(Node* label, State state) {
    // The new label may be the one it replaces.
    const RefPtr<Node> keep(label);
    // The old node leaves both the children and the table, so a null label takes the state back to
    // the normal one's node.
    if (Node* previous = _titleLabelDispatchTable.at(key(state))) {
        removeChild(previous, true);
        _titleLabelDispatchTable.erase(key(state));
    }
    if (label) {
        _titleLabelDispatchTable.insert(key(state), label);
        label->setVisible(false);
        label->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Local z-order 1 puts the title over a background of order 0.
        addChild(label, 1);
    }
    if (getState() == state) updateLayout();
}

void ControlButton::setTitleTTFForState(const std::string& fontName, State state) {
    // Builds a new label at size 12 in place of the old one, so a size set earlier is lost: set
    // the font first, then the size.
    setTitleLabelForState(Label::createWithSystemFont(getTitleForState(state), fontName, 12), state);
}

std::string ControlButton::getTitleTTFForState(State state) const {
    const auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getSystemFontName() : std::string();
}

void ControlButton::setTitleTTFSizeForState(float size, State state) {
    // For a state without a label of its own this finds, and resizes, the normal state's label.
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    if (label == nullptr) return;
    label->setSystemFontSize(size);
    // The title's size changed: the button must wrap it anew.
    if (getState() == state) updateLayout();
}

float ControlButton::getTitleTTFSizeForState(State state) const {
    const auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getSystemFontSize() : 0.0f;
}

void ControlButton::setTitleBMFontForState(const std::string& fontFile, State state) {
    Label* label = Label::createWithBMFont(fontFile, getTitleForState(state), TextHAlignment::LEFT, 0, Vec2::ZERO);
    // When the font cannot be used, the label already there stays.
    if (label == nullptr) {
        log("ControlButton: cannot use the bitmap font \"%s\"", fontFile.c_str());
        return;
    }
    setTitleLabelForState(label, state);
}

std::string ControlButton::getTitleBMFontForState(State state) const {
    const auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getBMFontFilePath() : std::string();
}

Scale9Sprite* ControlButton::getBackgroundSpriteForState(State state) const {
    if (Scale9Sprite* sprite = _backgroundSpriteDispatchTable.at(key(state))) return sprite;
    return _backgroundSpriteDispatchTable.at(key(State::NORMAL));
}

void ControlButton::setBackgroundSpriteForState(Scale9Sprite* sprite, State state) {
    // The sprite may be the one already registered: without this reference, removeChild and erase
    // could drop the last hold on it before insert takes it.
    const RefPtr<Scale9Sprite> keep(sprite);
    if (Scale9Sprite* previous = _backgroundSpriteDispatchTable.at(key(state))) {
        removeChild(previous, true);
        _backgroundSpriteDispatchTable.erase(key(state));
    }
    if (sprite) {
        _backgroundSpriteDispatchTable.insert(key(state), sprite);
        sprite->setVisible(false);
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        addChild(sprite, sprite->getLocalZOrder());
        // updateLayout asks the sprite, not the button, for the preferred size, so a sprite that
        // comes after setPreferredSize has to be given it here.
        if (!_preferredSize.equals(Size::ZERO)) sprite->setPreferredSize(_preferredSize);
    }
    if (getState() == state) updateLayout();
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state) {
    if (spriteFrame == nullptr) {
        log("ControlButton: no sprite frame for the background of state %d", key(state));
        return;
    }
    if (Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(spriteFrame)) {
        setBackgroundSpriteForState(sprite, state);
    }
}

// --- other settings ---

void ControlButton::setMargins(int horizontal, int vertical) {
    // Margins count while the background wraps the title; with a preferred size set they are
    // stored but change nothing.
    _marginH = horizontal;
    _marginV = vertical;
    updateLayout();
}

const Color3B& ControlButton::getCurrentTitleColor() const { return _currentTitleColor; }

Node* ControlButton::getTitleLabel() const { return _titleLabel.get(); }

// Changes just the pointer to the title in use. The node is neither made a child nor entered in
// the tables, so the next updateLayout puts the state's own node back.
void ControlButton::setTitleLabel(Node* label) {
    if (label == _titleLabel) return;
    _titleLabel = label;
}

Scale9Sprite* ControlButton::getBackgroundSprite() const { return _backgroundSprite.get(); }

void ControlButton::setBackgroundSprite(Scale9Sprite* sprite) {
    if (sprite == _backgroundSprite) return;
    _backgroundSprite = sprite;
}

const Size& ControlButton::getPreferredSize() const { return _preferredSize; }

void ControlButton::setPreferredSize(const Size& size) {
    // Zero goes back to wrapping the title. The sprites keep their old preferred size, which
    // updateLayout does not read in that mode.
    if (size.equals(Size::ZERO)) {
        _doesAdjustBackgroundImage = true;
    } else {
        _doesAdjustBackgroundImage = false;
        for (auto& entry : _backgroundSpriteDispatchTable) entry.second->setPreferredSize(size);
    }
    _preferredSize = size;
    updateLayout();
}

bool ControlButton::getZoomOnTouchDown() const { return _zoomOnTouchDown; }
// Takes effect at the next change of highlight; a zoom already running goes on.
void ControlButton::setZoomOnTouchDown(bool zoom) { _zoomOnTouchDown = zoom; }
float ControlButton::getZoomScale() const { return _scaleRatio; }
void ControlButton::setZoomScale(float scale) { _scaleRatio = scale; }

const Vec2& ControlButton::getLabelAnchorPoint() const { return _labelAnchorPoint; }

void ControlButton::setLabelAnchorPoint(const Vec2& point) {
    _labelAnchorPoint = point;
    if (_titleLabel) _titleLabel->setAnchorPoint(point);
}

int ControlButton::getVerticalMargin() const { return _marginV; }
int ControlButton::getHorizontalMargin() const { return _marginH; }

// --- touches ---

bool ControlButton::onTouchBegan(Touch* touch, Event*) {
    // Returning false leaves the touch to other listeners; returning true claims it, and its moves
    // and its end or cancellation are then reported here.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
    _isPushed = true;
    setHighlighted(true);
    sendControlEvents(ControlEvent::TOUCH_DOWN);
    return true;
}

void ControlButton::onTouchMoved(Touch* touch, Event*) {
    // Covers a button disabled or selected in mid-touch: the highlight goes and no drag event is
    // sent.
    if (!isEnabled() || !_isPushed || isSelected()) {
        if (isHighlighted()) setHighlighted(false);
        return;
    }
    // The highlight remembers whether the touch was inside before. A finger that moves within the
    // button, leaves, stays out and comes back sends DRAG_INSIDE, DRAG_EXIT, DRAG_OUTSIDE and
    // DRAG_ENTER.
    const bool inside = isTouchInside(touch);
    if (inside && !isHighlighted()) {
        setHighlighted(true);
        sendControlEvents(ControlEvent::DRAG_ENTER);
    } else if (inside) {
        sendControlEvents(ControlEvent::DRAG_INSIDE);
    } else if (isHighlighted()) {
        setHighlighted(false);
        sendControlEvents(ControlEvent::DRAG_EXIT);
    } else {
        sendControlEvents(ControlEvent::DRAG_OUTSIDE);
    }
}

void ControlButton::onTouchEnded(Touch* touch, Event*) {
    _isPushed = false;
    setHighlighted(false);
    // The touch is tested after the highlight is gone, so against the layout of the normal state.
    // The send comes last because a handler may let go of the button, and nothing after it may use
    // a member.
    sendControlEvents(isTouchInside(touch) ? ControlEvent::TOUCH_UP_INSIDE : ControlEvent::TOUCH_UP_OUTSIDE);
}

void ControlButton::onTouchCancelled(Touch*, Event*) {
    _isPushed = false;
    setHighlighted(false);
    sendControlEvents(ControlEvent::TOUCH_CANCEL);
}

}  // namespace engine::extension
