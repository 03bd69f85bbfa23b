#pragma once

#include "engine/scenefile/NodeLoader.h"

namespace engine::scenefile {

// Layers: the input switches a scene file may set on them.
class LayerLoader : public NodeLoader {
public:
    static LayerLoader* create();

protected:
    Node* newNode(Node* parent, CCBReader* reader) override;
    void applyPropertyBool(Node* node, Node* parent, const std::string& propertyName, bool value,
                           CCBReader* reader) override;
};

}  // namespace engine::scenefile
