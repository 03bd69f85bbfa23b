/*
 * Makes menus whose content size starts at zero.
 */
#include "engine/scenefile/MenuLoader.h"

#include "engine/widgets/Menu.h"

namespace engine::scenefile {

MenuLoader* MenuLoader::create() {
    auto* loader = new MenuLoader();
    loader->autorelease();
    return loader;
}

Node* MenuLoader::newNode(Node* parent, CCBReader* reader) {
    Menu* menu = Menu::create();
    // Replaces whatever size create() gave; when create() fails, null is returned instead.
    if (menu) menu->setContentSize(Size(0.0f, 0.0f));
    return menu;
}

}  // namespace engine::scenefile
