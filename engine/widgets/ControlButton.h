#pragma once

#include <string>
#include <unordered_map>

#include "engine/core/Map.h"
#include "engine/core/RefPtr.h"
#include "engine/widgets/Control.h"

namespace engine {
class SpriteFrame;
}

namespace engine::extension {

class Scale9Sprite;

// A push button: a title label over a nine-slice background, each with a
// look per state (normal, highlighted, disabled; a state without its own
// look shows the normal one), a short zoom while pressed, and a size that
// wraps the title with margins unless a preferred size is given.
//
// One touch gives touch down, drag enter / exit / inside / outside, and
// touch up inside or outside, or touch cancel.
//
// The order of the virtual operations below is part of the interface.
class ControlButton : public Control {
public:
    using State = Control::ControlState;

    // An empty system-font title in "Helvetica" at 12 points, an empty
    // background.
    static ControlButton* create();
    // The label must be a text node (offer LabelProtocol); the background may be null.
    static ControlButton* create(Node* label, Scale9Sprite* backgroundSprite);
    static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);
    static ControlButton* create(Scale9Sprite* backgroundSprite);
    ~ControlButton() override;

    // Each of these reaches the button, every background and every label.
    void setOpacity(std::uint8_t opacity) override;
    void updateDisplayedOpacity(std::uint8_t parentOpacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    bool init() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    // Also sets the state (highlighted or normal) and runs the zoom.
    void setHighlighted(bool highlighted) override;
    // Swaps in the current state's title, colour, label and background and
    // sizes the button around them.
    void updateLayout() override;

    virtual std::string getTitleForState(State state) const;
    // An empty title falls back to the normal one.
    virtual void setTitleForState(const std::string& title, State state);
    virtual Color3B getTitleColorForState(State state) const;
    virtual void setTitleColorForState(const Color3B& color, State state);
    virtual Node* getTitleLabelForState(State state) const;
    // The label becomes a hidden child until its state is current.
    virtual void setTitleLabelForState(Node* label, State state);
    virtual void setTitleTTFForState(const std::string& fontName, State state);
    virtual std::string getTitleTTFForState(State state) const;
    virtual void setTitleTTFSizeForState(float size, State state);
    virtual float getTitleTTFSizeForState(State state) const;
    // Nothing changes when the font cannot be used.
    virtual void setTitleBMFontForState(const std::string& fontFile, State state);
    virtual std::string getTitleBMFontForState(State state) const;
    virtual Scale9Sprite* getBackgroundSpriteForState(State state) const;
    // Null removes the state's own background (the normal one shows then).
    virtual void setBackgroundSpriteForState(Scale9Sprite* sprite, State state);
    // A null frame changes nothing.
    virtual void setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state);
    virtual void setMargins(int horizontal, int vertical);
    virtual bool initWithLabelAndBackgroundSprite(Node* label, Scale9Sprite* backgroundSprite);
    virtual bool initWithBackgroundSprite(Scale9Sprite* backgroundSprite);
    virtual bool initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                     float fontSize);
    virtual const Color3B& getCurrentTitleColor() const;
    virtual Node* getTitleLabel() const;
    // Only changes which label the layout treats as current.
    virtual void setTitleLabel(Node* label);
    virtual Scale9Sprite* getBackgroundSprite() const;
    virtual void setBackgroundSprite(Scale9Sprite* sprite);
    virtual const Size& getPreferredSize() const;
    // Not (0, 0): every background takes this size (a side of 0 or less
    // follows the title); (0, 0): backgrounds wrap the title with margins.
    virtual void setPreferredSize(const Size& size);
    virtual bool getZoomOnTouchDown() const;
    virtual void setZoomOnTouchDown(bool zoom);
    virtual float getZoomScale() const;
    virtual void setZoomScale(float scale);
    virtual const Vec2& getLabelAnchorPoint() const;
    virtual void setLabelAnchorPoint(const Vec2& point);
    virtual int getVerticalMargin() const;
    virtual int getHorizontalMargin() const;

    const std::string& getCurrentTitle() const { return _currentTitle; }
    bool isPushed() const { return _isPushed; }

    // The tag of the zoom action run on highlight changes.
    static const int ZOOM_ACTION_TAG;

protected:
    ControlButton();

    bool _isPushed = false;
    bool _parentInited = false;
    bool _doesAdjustBackgroundImage = false;
    std::string _currentTitle;
    Color3B _currentTitleColor = Color3B::WHITE;
    RefPtr<Node> _titleLabel;
    RefPtr<Scale9Sprite> _backgroundSprite;
    Size _preferredSize;
    bool _zoomOnTouchDown = false;
    float _scaleRatio = 1.0f;
    Vec2 _labelAnchorPoint;
    std::unordered_map<int, std::string> _titleDispatchTable;
    std::unordered_map<int, Color3B> _titleColorDispatchTable;
    Map<int, Node*> _titleLabelDispatchTable;
    Map<int, Scale9Sprite*> _backgroundSpriteDispatchTable;
    int _marginV = 2;
    int _marginH = 8;
};

}  // namespace engine::extension
