#pragma once

// The base of every modal box, sub-room and close-up of the game: a
// transparent colour layer whose touch listener claims and swallows every
// touch that reaches it, wherever it begins, and which tells its owner when
// it opens, closes and is touched.
//
// Touches reach it in drawing order: whatever is drawn above it (its own
// buttons included) comes first, and nothing drawn below it ever hears a
// touch while it is in the running scene. The priority given to init only
// reaches the log. A pop-up made invisible also stops taking touches.

#include <vector>

#include "Classes/Common/Handler.h"
#include "engine/core/EventKeyboard.h"
#include "engine/scene/LayerColor.h"

namespace engine {
class EventListenerTouchOneByOne;
}

namespace common {

class PopupBase : public engine::LayerColor {
public:
    // The pop-up's own set-up: a transparent layer of that size whose top-left
    // corner is x points from the left and yFromTop points below the top of
    // the window.
    bool init(int priority, float width, float height, float x, float yFromTop);
    bool initFullScreen(int priority);
    using engine::LayerColor::init;

    // Open: the open handler. Close: the close handler, then removal from the
    // parent with cleanup.
    virtual void show();
    virtual void hide();

    void setCallBackOpen(const NodeHandler& handler) { _open = handler; }
    void setCallBackClose(const NodeHandler& handler) { _close = handler; }
    void setCallBackTouch(const NodeHandler& handler) { _touch = handler; }
    template <class T, class Owner>
    void setCallBackOpen(T* target, void (Owner::*handler)(engine::Node*)) {
        _open = NodeHandler(target, handler);
    }
    template <class T, class Owner>
    void setCallBackClose(T* target, void (Owner::*handler)(engine::Node*)) {
        _close = NodeHandler(target, handler);
    }
    template <class T, class Owner>
    void setCallBackTouch(T* target, void (Owner::*handler)(engine::Node*)) {
        _touch = NodeHandler(target, handler);
    }

    void __callBackOpen();
    void __callBackClose();

    // Claims every touch that reaches it, after telling the touch handler.
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    // Hidden, it lets touches through to what lies below.
    void setVisible(bool visible) override;

    engine::EventListenerTouchOneByOne* getTouchListener() const { return _touchListener; }

    // The platform's back key (escape on a keyboard) while this pop-up is
    // the one on top: a box the player opened and can close with a button
    // of its own closes as that button does, and says so. By default the
    // key does nothing here (a close-up busy with a talk, a stage title).
    virtual bool closeByBackKey() { return false; }

    // The pop-ups shown under node (node itself included), in the order
    // they are drawn: the last one is on top. A hidden node hides its own.
    static void collectShown(engine::Node* node, std::vector<PopupBase*>& out);
    // The one on top, or null.
    static PopupBase* topShown(engine::Node* node);

protected:
    PopupBase() = default;

    // The grey veil that modal boxes and close-ups lay over the whole
    // window, added as a child; their content goes on top of it.
    engine::LayerColor* addGreyVeil();
    // A modal box's content (the root of its scene file), hung from just
    // under the top of the window on a grey veil of its own.
    void addBoxOnGreyVeil(engine::Node* box);

private:
    NodeHandler _open;
    NodeHandler _close;
    NodeHandler _touch;
    engine::EventListenerTouchOneByOne* _touchListener = nullptr;  // the dispatcher owns it
};

// The key a player presses to go back: the platform's back key, or escape.
bool isBackKey(engine::EventKeyboard::KeyCode key);

// The back key over a screen: the pop-up on top of what is under root gets
// it first (closeByBackKey). True when a pop-up was there to take it,
// closed or not: the screen under it must not act on the key too.
bool giveBackKeyToTopPopup(engine::Node* root);

}  // namespace common
