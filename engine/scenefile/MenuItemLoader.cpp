/*
 * Connects menu items to their handlers and sets their enabled flag and pictures. MenuItemLoader
 * deals with what all items share, and MenuItemImageLoader adds a sprite frame for each look,
 * passing other names up the chain. A file's callback, a target with a member function, is wrapped
 * in a lambda that the item can call with itself as sender.
 */
#include "engine/scenefile/MenuItemLoader.h"

#include "engine/widgets/MenuItem.h"

namespace engine::scenefile {

void MenuItemLoader::applyPropertyMenuCallback(Node* node, Node* parent, const std::string& propertyName,
                                               const MenuCallback& callback, CCBReader* reader) {
    if (propertyName == "block") {
        // An incomplete callback leaves the item's current one in place, and the name is not
        // passed on.
        if (!callback.handler || !callback.target) return;
        // The target is the document root or the reader's owner, which
        // outlive the items they hold.
        Ref* target = callback.target;
        // The lambda runs long after this call has returned, so it captures copies of the two
        // pointers and not the callback parameter, which is only a reference.
        MenuHandler handler = callback.handler;
        // The handler may be a method of a class derived from Ref, cast down to the common type by
        // menuHandler. The target must therefore really be an object of that class, or the call is
        // undefined.
        static_cast<MenuItem*>(node)->setCallback([target, handler](Ref* sender) { (target->*handler)(sender); });
    } else {
        NodeLoader::applyPropertyMenuCallback(node, parent, propertyName, callback, reader);
    }
}

void MenuItemLoader::applyPropertyBool(Node* node, Node* parent, const std::string& propertyName, bool value,
                                       CCBReader* reader) {
    if (propertyName == "isEnabled") {
        static_cast<MenuItem*>(node)->setEnabled(value);
    } else {
        NodeLoader::applyPropertyBool(node, parent, propertyName, value, reader);
    }
}

MenuItemImageLoader* MenuItemImageLoader::create() {
    auto* loader = new MenuItemImageLoader();
    loader->autorelease();
    return loader;
}

Node* MenuItemImageLoader::newNode(Node* parent, CCBReader* reader) { return MenuItemImage::create(); }

void MenuItemImageLoader::applyPropertySpriteFrame(Node* node, Node* parent, const std::string& propertyName,
                                                   SpriteFrame* frame, CCBReader* reader) {
    // The cast comes before the name test, so each node given here must be a MenuItemImage.
    auto* item = static_cast<MenuItemImage*>(node);
    // A frame that could not be found leaves the item's look as it was.
    if (propertyName == "normalSpriteFrame") {
        if (frame) item->setNormalSpriteFrame(frame);
    } else if (propertyName == "selectedSpriteFrame") {
        if (frame) item->setSelectedSpriteFrame(frame);
    } else if (propertyName == "disabledSpriteFrame") {
        if (frame) item->setDisabledSpriteFrame(frame);
    } else {
        MenuItemLoader::applyPropertySpriteFrame(node, parent, propertyName, frame, reader);
    }
}

}  // namespace engine::scenefile
