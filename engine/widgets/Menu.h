#pragma once

#include <string>

#include "engine/core/Vector.h"
#include "engine/scene/Layer.h"

namespace engine {

class MenuItem;

// A full-window layer that turns single touches into menu-item
// activations: a touch that begins on an item selects it, moving re-targets
// the selection, lifting activates the item selected at that moment.
// Items are hit in drawing order, the one drawn on top first. The menu
// swallows the touches it claims and follows one touch at a time.
//
// The order of the virtual operations below is part of the interface.
class Menu : public Layer {
public:
    enum class State { WAITING = 0, TRACKING_TOUCH = 1 };

    // An empty menu.
    static Menu* create();
    // The items given before the first null:
    //   Menu::create(play, options, nullptr)
    template <class... Rest>
    static Menu* create(MenuItem* first, Rest... rest) {
        Vector<MenuItem*> items;
        addUntilNull(items, first, rest...);
        return createWithItems(items);
    }
    static Menu* createWithItems(const Vector<MenuItem*>& items);

    // "<Menu | Tag = %d>".
    std::string getDescription() const override;

    // Any node may be added; only menu items take part in hit tests.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    // Both forget the selected item when it is among the removed children,
    // so the menu never points at an item it no longer holds.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onEnter() override;
    // Drops a touch being tracked: the pressed item is released unactivated.
    void onExit() override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;
    bool init() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    virtual bool isEnabled() const;
    // Only the flag: items keep their look.
    virtual void setEnabled(bool enabled);

    bool initWithItems(const Vector<MenuItem*>& items);

    // The topmost visible, enabled item under the touch, or null.
    MenuItem* itemForTouch(Touch* touch);

    State getState() const { return _state; }
    MenuItem* getSelectedItem() const { return _selectedItem; }

protected:
    Menu() = default;

    bool _enabled = false;
    State _state = State::WAITING;
    MenuItem* _selectedItem = nullptr;  // a child; not retained

private:
    static void addUntilNull(Vector<MenuItem*>&) {}
    template <class... Rest>
    static void addUntilNull(Vector<MenuItem*>& items, MenuItem* item, Rest... rest) {
        if (item == nullptr) return;
        items.pushBack(item);
        addUntilNull(items, rest...);
    }
    static void addUntilNull(Vector<MenuItem*>&, std::nullptr_t) {}

    bool ancestorsVisible() const;
};

}  // namespace engine
