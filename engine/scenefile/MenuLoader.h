#pragma once

#include "engine/scenefile/LayerLoader.h"

namespace engine::scenefile {

// Menus. A menu made in code fills the window; one read from a file has
// no size of its own unless the file gives it one.
class MenuLoader : public LayerLoader {
public:
    static MenuLoader* create();

protected:
    Node* newNode(Node* parent, CCBReader* reader) override;
};

}  // namespace engine::scenefile
