#pragma once

// The bar at the top of the play screen: five item columns, a hint button and
// a home button. It keeps no item list of its own: what each column holds
// and which one is selected live in the save data ("KeyItem%d",
// "ToggleKey%d"), so a new play scene shows the items of the stage in
// progress. Taps become calls of the owner's handlers.
//
// The first tap on an item selects it (its "on" picture shows); a second tap
// on the selected item asks the owner to open its close-up. An empty column
// only plays the button sound.

#include "Classes/Common/Handler.h"
#include "Classes/Common/SceneFileRoot.h"
#include "Classes/Views/CCBI/Common/PlayBar.h"
#include "engine/core/Macros.h"
#include "engine/scene/Node.h"

namespace engine {
class MenuItemSprite;
class Sprite;
}  // namespace engine

namespace common {

// The root of the header's scene file. `items` is the menu of the five
// columns (tags 1 to 5); each column item has two picture children, the
// first its normal and the second its selected picture.
class CCBGameHeader : public SceneFileRoot<engine::Node> {
public:
    ENGINE_CREATE_FUNC(CCBGameHeader)

    engine::Layer* background = nullptr;
    engine::Sprite* headerBack = nullptr;
    engine::Layer* items = nullptr;
    engine::MenuItemSprite* item008 = nullptr;  // hint
    engine::MenuItemSprite* item009 = nullptr;  // home

protected:
    CCBGameHeader();
};

using CCBGameHeaderLoader = SceneFileRootLoader<CCBGameHeader>;

class GameHeader : public PlayBar {
public:
    static constexpr const char* kSceneFile = "CCB/Common/GameHeader.ccbi";
    static constexpr int kRootTag = 256;
    static constexpr int kHintTag = 8;
    static constexpr int kHomeTag = 9;
    // Items are numbered 1..kItemCount; each has a pair of thumbnails.
    static constexpr int kItemCount = 20;

    // The owner is the target of the handlers; it is not retained.
    static GameHeader* create(engine::Ref* owner);
    using PlayBar::init;
    bool init(engine::Ref* owner);

    // A non-empty column was tapped: called with the column's menu item.
    void setCallBackItemTouch(const SenderHandler& handler) { _itemTouch = handler; }
    // The home and hint buttons: called with the header.
    void setCallBackHome(const NodeHandler& handler) { _home = handler; }
    void setCallBackHint(const NodeHandler& handler) { _hint = handler; }
    // The selected item was tapped again: called with a plain node whose tag
    // is the item.
    void setCallBackItemPopup(const NodeHandler& handler) { _itemPopup = handler; }

    // The tag of the last button tapped; 0 before any.
    int getLastTag() const { return _lastTag; }
    CCBGameHeader* getRoot() const;

    // Puts the item into the first empty column; a full bar drops it.
    void addKeyItem(int item);
    // Empties the column.
    void removeKeyItem(int column);
    // Shows every column as saved, with no column selected.
    void updateItemIcons();
    int getKeyItemTag(int column);
    bool getToggleFlag(int column);

    // Shows the item's thumbnails in the column (the blank picture for an
    // empty column) unselected, and saves the item as the column's.
    void setItemIcon(int item, int column);
    void __itemBackOn(int column);
    void __itemBackOff(int column);
    // Selects the column and deselects the other four.
    void selectColumn(int column);
    void setItemBackVisible(int column, bool on);
    void __iconItemVisible(int column);
    void __tapItemBegan(engine::Ref* sender, int item);
    void __tapItemPopup(engine::Node* node);
    // Every button of the bar comes here.
    void __itemEvents(engine::Ref* sender);

protected:
    GameHeader() : PlayBar("GameHeader") {}

private:
    struct ColumnPictures {
        engine::Sprite* normal = nullptr;
        engine::Sprite* selected = nullptr;
    };
    // Both pictures of the column, or none (logged) when the file lacks them.
    ColumnPictures columnPictures(int column) const;
    void showBlank(const ColumnPictures& pictures);
    void showThumbnails(int item, const ColumnPictures& pictures);

    SenderHandler _itemTouch;
    NodeHandler _home;
    NodeHandler _hint;
    NodeHandler _itemPopup;
    int _lastTag = 0;
};

}  // namespace common
