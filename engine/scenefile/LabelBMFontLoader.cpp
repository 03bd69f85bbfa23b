#include "engine/scenefile/LabelBMFontLoader.h"

#include "engine/scenefile/CCBReader.h"
#include "engine/text/Label.h"

namespace engine::scenefile {

LabelBMFontLoader* LabelBMFontLoader::create() {
    auto* loader = new LabelBMFontLoader();
    loader->autorelease();
    return loader;
}

Node* LabelBMFontLoader::newNode(Node* parent, CCBReader* reader) { return Label::create(); }

void LabelBMFontLoader::applyPropertyColor(Node* node, Node* parent, const std::string& propertyName,
                                           const Color3B& color, CCBReader* reader) {
    if (propertyName == "color") {
        node->setColor(color);
    } else {
        NodeLoader::applyPropertyColor(node, parent, propertyName, color, reader);
    }
}

void LabelBMFontLoader::applyPropertyByte(Node* node, Node* parent, const std::string& propertyName,
                                          unsigned char value, CCBReader* reader) {
    if (propertyName == "opacity") {
        node->setOpacity(value);
    } else {
        NodeLoader::applyPropertyByte(node, parent, propertyName, value, reader);
    }
}

void LabelBMFontLoader::applyPropertyBlendFunc(Node* node, Node* parent, const std::string& propertyName,
                                               const BlendFactors& blendFunc, CCBReader* reader) {
    if (propertyName == "blendFunc") {
        static_cast<Label*>(node)->setBlendFunc(blendFunc);
    } else {
        NodeLoader::applyPropertyBlendFunc(node, parent, propertyName, blendFunc, reader);
    }
}

void LabelBMFontLoader::applyPropertyFontFile(Node* node, Node* parent, const std::string& propertyName,
                                              const std::string& fontFile, CCBReader* reader) {
    if (propertyName == "fntFile") {
        // A bitmap font's pages are pictures.
        if (!reader->arePicturesLeftOut()) static_cast<Label*>(node)->setBMFontFilePath(fontFile, Vec2(0.0f, 0.0f));
    } else {
        NodeLoader::applyPropertyFontFile(node, parent, propertyName, fontFile, reader);
    }
}

void LabelBMFontLoader::applyPropertyText(Node* node, Node* parent, const std::string& propertyName,
                                          const std::string& text, CCBReader* reader) {
    if (propertyName == "string") {
        // Without its font the label would pass for a system-font one: it
        // stays empty instead.
        if (!reader->arePicturesLeftOut()) static_cast<Label*>(node)->setString(text);
    } else {
        NodeLoader::applyPropertyText(node, parent, propertyName, text, reader);
    }
}

}  // namespace engine::scenefile
