/*
 * Builds the menu layer and runs its touch handling as a two-state machine. onTouchBegan() moves
 * it from WAITING to TRACKING_TOUCH when itemForTouch() finds an item, and ending, cancelling or
 * leaving the scene moves it back. The selected item is a bare pointer shared by the handlers, so
 * the removal methods clear it before a child can go away.
 */
#include "engine/widgets/Menu.h"

#include <new>

#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/RefPtr.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Touch.h"
#include "engine/scene/Director.h"
#include "engine/widgets/MenuItem.h"

namespace engine {

Menu* Menu::create() { return createWithItems(Vector<MenuItem*>()); }

Menu* Menu::createWithItems(const Vector<MenuItem*>& items) {
    auto* menu = new (std::nothrow) Menu();
    if (menu && menu->initWithItems(items)) {
        menu->autorelease();
        return menu;
    }
    // Reached with null when the allocation failed, which delete accepts, or with a menu whose
    // initialisation failed.
    delete menu;
    return nullptr;
}

std::string Menu::getDescription() const { return formatString("<Menu | Tag = %d>", _tag); }

bool Menu::init() { return initWithItems(Vector<MenuItem*>()); }

bool Menu::initWithItems(const Vector<MenuItem*>& items) {
    if (!Layer::init()) return false;
    _enabled = true;

    // With the anchor ignored for positioning, the menu's origin sits at
    // the window's centre: an item at (0, 0) shows in the middle.
    const Size winSize = Director::getInstance()->getWinSize();
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(winSize);
    // In an 800 by 600 window this is (400, 300).
    setPosition(winSize.width * 0.5f, winSize.height * 0.5f);

    int z = 0;
    // Rising z orders draw later items over earlier ones, and the hit test follows the same order.
    for (MenuItem* item : items) addChild(item, z++);

    _state = State::WAITING;
    _selectedItem = nullptr;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    // The lambdas hold a bare pointer to the menu, so the listener is registered against this node
    // below.
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void Menu::addChild(Node* child) { Layer::addChild(child); }
void Menu::addChild(Node* child, int localZOrder) { Layer::addChild(child, localZOrder); }
void Menu::addChild(Node* child, int localZOrder, int tag) { Layer::addChild(child, localZOrder, tag); }
void Menu::addChild(Node* child, int localZOrder, const std::string& name) {
    Layer::addChild(child, localZOrder, name);
}

void Menu::removeChild(Node* child, bool cleanup) {
    // Must come before the base call, which may destroy the child. The state is left alone: a
    // touch being tracked goes on and can select another item when it moves.
    if (child != nullptr && child == _selectedItem) _selectedItem = nullptr;
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup) {
    _selectedItem = nullptr;
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void Menu::onEnter() { Layer::onEnter(); }

void Menu::onExit() {
    if (_state == State::TRACKING_TOUCH) {
        if (_selectedItem) {
            _selectedItem->unselected();
            _selectedItem = nullptr;
        }
        // Left at TRACKING_TOUCH, a menu that enters a scene again would refuse every new touch.
        _state = State::WAITING;
    }
    Layer::onExit();
}

void Menu::setOpacityModifyRGB(bool) {}
bool Menu::isOpacityModifyRGB() const { return false; }

bool Menu::isEnabled() const { return _enabled; }
// The flag is read only when a touch begins, so a touch already being tracked carries on.
void Menu::setEnabled(bool enabled) { _enabled = enabled; }

// Starts at the parent, as onTouchBegan() checks the menu's own flag; with no parent the answer is
// true.
bool Menu::ancestorsVisible() const {
    for (const Node* node = getParent(); node != nullptr; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

MenuItem* Menu::itemForTouch(Touch* touch) {
    const Vec2 location = touch->getLocation();
    // Last to first in drawing order: of overlapping items the one drawn
    // on top wins, also before the first draw has sorted the list.
    sortAllChildren();
    // The test comes before the decrement: three children are visited as 2, 1, 0, and an empty
    // list ends at once without the unsigned index being used.
    for (std::size_t i = _children.size(); i-- > 0;) {
        auto* item = dynamic_cast<MenuItem*>(_children.at(i));
        // Skipped items do not block the touch; an enabled item beneath them can still take it.
        if (item == nullptr || !item->isVisible() || !item->isEnabled()) continue;
        const Vec2 local = item->convertToNodeSpace(location);
        const Size& size = item->getContentSize();
        if (Rect(0.0f, 0.0f, size.width, size.height).containsPoint(local)) return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
    if (_state != State::WAITING || !_visible || !_enabled || !ancestorsVisible()) return false;
    // Overwrites whatever the previous touch left here, since onTouchEnded() does not clear it.
    _selectedItem = itemForTouch(touch);
    if (_selectedItem == nullptr) return false;
    _state = State::TRACKING_TOUCH;
    _selectedItem->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    MenuItem* item = itemForTouch(touch);
    // Moving within one item, or outside all of them, changes nothing. Sliding from an item into a
    // gap releases it and stores null, so lifting there activates nothing.
    if (item == _selectedItem) return;
    if (_selectedItem) _selectedItem->unselected();
    _selectedItem = item;
    if (_selectedItem) _selectedItem->selected();
}

void Menu::onTouchEnded(Touch*, Event*) {
    // The callback may remove the menu, or the item, from the scene.
    const RefPtr<Menu> keepMenu(this);
    // Works on a local copy because the callback can clear _selectedItem through removeChild() or
    // onExit().
    if (MenuItem* item = _selectedItem) {
        const RefPtr<MenuItem> keepItem(item);
        item->unselected();
        item->activate();
    }
    // Set only after the callback, so a touch that begins while it runs is refused. This write is
    // why the menu must still be alive here.
    _state = State::WAITING;
}

void Menu::onTouchCancelled(Touch*, Event*) {
    const RefPtr<Menu> keepMenu(this);
    if (_selectedItem) _selectedItem->unselected();
    _state = State::WAITING;
}

}  // namespace engine
