#pragma once

#include "engine/scenefile/NodeLoader.h"

namespace engine::scenefile {

// What every menu item takes from a file: its callback and whether it is
// enabled. Abstract: a subclass makes the item.
class MenuItemLoader : public NodeLoader {
protected:
    Node* newNode(Node* parent, CCBReader* reader) override = 0;
    void applyPropertyMenuCallback(Node* node, Node* parent, const std::string& propertyName,
                                   const MenuCallback& callback, CCBReader* reader) override;
    void applyPropertyBool(Node* node, Node* parent, const std::string& propertyName, bool value,
                           CCBReader* reader) override;
};

// Image menu items: one sprite frame per look.
class MenuItemImageLoader : public MenuItemLoader {
public:
    static MenuItemImageLoader* create();

protected:
    Node* newNode(Node* parent, CCBReader* reader) override;
    void applyPropertySpriteFrame(Node* node, Node* parent, const std::string& propertyName, SpriteFrame* frame,
                                  CCBReader* reader) override;
};

}  // namespace engine::scenefile
