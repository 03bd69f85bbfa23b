#pragma once

#include "engine/scenefile/NodeLoader.h"

namespace engine::scenefile {

// Labels drawn with a bitmap font.
class LabelBMFontLoader : public NodeLoader {
public:
    static LabelBMFontLoader* create();

protected:
    Node* newNode(Node* parent, CCBReader* reader) override;
    void applyPropertyColor(Node* node, Node* parent, const std::string& propertyName, const Color3B& color,
                            CCBReader* reader) override;
    void applyPropertyByte(Node* node, Node* parent, const std::string& propertyName, unsigned char value,
                           CCBReader* reader) override;
    void applyPropertyBlendFunc(Node* node, Node* parent, const std::string& propertyName,
                                const BlendFactors& blendFunc, CCBReader* reader) override;
    void applyPropertyFontFile(Node* node, Node* parent, const std::string& propertyName, const std::string& fontFile,
                               CCBReader* reader) override;
    void applyPropertyText(Node* node, Node* parent, const std::string& propertyName, const std::string& text,
                           CCBReader* reader) override;
};

}  // namespace engine::scenefile
