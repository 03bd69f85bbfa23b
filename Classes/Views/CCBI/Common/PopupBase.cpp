/*
 * Runs the life of a modal layer: init registers a swallowing touch listener and places the layer,
 * show and hide report to the owner's handlers, and leaving the scene removes the listener.
 * Handlers may release the pop-up, so the methods that call them hold a reference to it meanwhile.
 * The free functions at the end use the draw-order walk of collectShown to hand the back key to
 * the topmost pop-up.
 */
#include "Classes/Views/CCBI/Common/PopupBase.h"

#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/scene/Director.h"

namespace common {

bool PopupBase::init(int priority, float width, float height, float x, float yFromTop) {
    if (!engine::LayerColor::init()) return false;
    engine::log("PopupBase::init priority[%d]", priority);

    _touchListener = engine::EventListenerTouchOneByOne::create();
    // Forwards to the virtual method, so a subclass that overrides onTouchBegan decides what is
    // claimed.
    _touchListener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) {
        return onTouchBegan(touch, event);
    };
    _touchListener->setSwallowTouches(true);
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    // Only listeners at a fixed priority are moved by this: the pop-up keeps
    // taking touches in drawing order, whatever the number says.
    dispatcher->setPriority(_touchListener, priority);

    if (!initWithColor(engine::Color4B(0, 0, 0, 0), width, height)) return false;
    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(engine::Vec2(0, 1));
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    // Window y grows upwards: in a window 600 high, yFromTop 50 puts the top-left corner at y 550.
    setPosition(engine::Vec2(x, window.height - yFromTop));
    return true;
}

bool PopupBase::initFullScreen(int priority) {
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    return init(priority, window.width, window.height, 0, 0);
}

// The veil is pinned by its top-left corner to the window's, which matches the window only when
// the pop-up itself starts at that corner, as after initFullScreen.
engine::LayerColor* PopupBase::addGreyVeil() {
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    auto* veil = engine::LayerColor::create(engine::Color4B(125, 125, 125, 125), window.width, window.height);
    veil->setIgnoreAnchorPointForPosition(false);
    veil->setAnchorPoint(engine::Vec2(0, 1));
    veil->setPosition(engine::Vec2(0, window.height));
    addChild(veil);
    return veil;
}

void PopupBase::addBoxOnGreyVeil(engine::Node* box) {
    // The boxes' files are laid out from the top-left corner of the window;
    // a box hangs just under it.
    constexpr float kBoxDrop = 100;
    // An anchor above 1 lies over the box's top edge. For a box 500 high it sits at 505, so the
    // top edge hangs 5 points below the drop, 105 under the window's top.
    constexpr float kBoxAnchorY = 1.01f;
    box->setAnchorPoint(engine::Vec2(0, kBoxAnchorY));
    box->setPosition(engine::Vec2(0, engine::Director::getInstance()->getWinSize().height - kBoxDrop));
    addGreyVeil()->addChild(box);
}

// Reports the opening and nothing more; the pop-up is not added to a parent here, so that remains
// with the caller.
void PopupBase::show() {
    engine::logTrace("PopupBase::show");
    __callBackOpen();
}

void PopupBase::hide() {
    engine::logTrace("PopupBase::hide");
    // The close handler may already remove the pop-up, and the removal below may release the last
    // other reference; this one lasts until both are done.
    const engine::RefPtr keep(this);
    __callBackClose();
    removeFromParentAndCleanup(true);
}

void PopupBase::__callBackOpen() {
    const engine::RefPtr keep(this);
    _open.callOrLog(this, "__callBackOpen:: non _handler");
}

void PopupBase::__callBackClose() {
    const engine::RefPtr keep(this);
    _close.callOrLog(this, "__callBackClose:: non _handler");
}

bool PopupBase::onTouchBegan(engine::Touch*, engine::Event*) {
    engine::logTrace("PopupBase::onTouchBegan");
    const engine::RefPtr keep(this);
    _touch(this);
    return true;
}

void PopupBase::onEnter() {
    engine::logTrace("PopupBase::onEnter");
    engine::LayerColor::onEnter();
}

void PopupBase::onEnterTransitionDidFinish() {
    engine::logTrace("PopupBase::onEnterTransitionDidFinish");
    engine::LayerColor::onEnterTransitionDidFinish();
}

void PopupBase::onExit() {
    engine::logTrace("PopupBase::onExit");
    if (_touchListener != nullptr) {
        engine::Director::getInstance()->getEventDispatcher()->removeEventListener(_touchListener);
        // Cleared because the dispatcher may free the listener once it is removed; setVisible
        // tests for null and so stays usable after the exit.
        _touchListener = nullptr;
    }
    engine::LayerColor::onExit();
}

void PopupBase::setVisible(bool visible) {
    engine::LayerColor::setVisible(visible);
    if (_touchListener != nullptr) _touchListener->setEnabled(visible);
}

void PopupBase::collectShown(engine::Node* node, std::vector<PopupBase*>& out) {
    if (node == nullptr || !node->isVisible()) return;
    if (auto* popup = dynamic_cast<PopupBase*>(node)) out.push_back(popup);
    // Children are put in drawing order before the walk, since topShown relies on the last entry
    // being the one on top.
    node->sortAllChildren();
    for (engine::Node* child : node->getChildren()) collectShown(child, out);
}

PopupBase* PopupBase::topShown(engine::Node* node) {
    std::vector<PopupBase*> shown;
    collectShown(node, shown);
    return shown.empty() ? nullptr : shown.back();
}

bool isBackKey(engine::EventKeyboard::KeyCode key) {
    using Key = engine::EventKeyboard::KeyCode;
    return key == Key::KEY_BACK || key == Key::KEY_ESCAPE;
}

// The result tells whether a pop-up was on top, not whether it closed: one that keeps the default
// closeByBackKey stays open and still returns true.
bool giveBackKeyToTopPopup(engine::Node* root) {
    PopupBase* top = PopupBase::topShown(root);
    if (top == nullptr) return false;
    // Closing takes the pop-up out of the scene.
    const engine::RefPtr keep(top);
    if (top->closeByBackKey()) engine::log("back key: the pop-up on top closes");
    return true;
}

}  // namespace common
