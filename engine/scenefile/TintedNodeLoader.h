#pragma once

#include "engine/scene/Node.h"
#include "engine/scenefile/NodeLoader.h"

namespace engine::scenefile {

// A loader of nodes that take the common "blendFunc" property; Blended is
// the node class that owns the blend function. Every other blend property
// goes on to Base.
template <class Base, class Blended>
class BlendedNodeLoader : public Base {
protected:
    void applyPropertyBlendFunc(Node* node, Node* parent, const std::string& propertyName,
                                const BlendFactors& blendFunc, CCBReader* reader) override {
        if (propertyName == "blendFunc") {
            static_cast<Blended*>(node)->setBlendFunc(blendFunc);
        } else {
            Base::applyPropertyBlendFunc(node, parent, propertyName, blendFunc, reader);
        }
    }
};

// A loader of nodes that take the common "color" and "opacity" properties.
// Every other colour and byte property goes on to Base.
template <class Base>
class TintedNodeLoader : public Base {
protected:
    void applyPropertyColor(Node* node, Node* parent, const std::string& propertyName, const Color3B& color,
                            CCBReader* reader) override {
        if (propertyName == "color") {
            node->setColor(color);
        } else {
            Base::applyPropertyColor(node, parent, propertyName, color, reader);
        }
    }
    void applyPropertyByte(Node* node, Node* parent, const std::string& propertyName, unsigned char value,
                           CCBReader* reader) override {
        if (propertyName == "opacity") {
            node->setOpacity(value);
        } else {
            Base::applyPropertyByte(node, parent, propertyName, value, reader);
        }
    }
};

}  // namespace engine::scenefile
