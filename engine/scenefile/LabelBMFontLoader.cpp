/*
 * Makes bitmap-font labels and gives them their font file and their text. Both property methods
 * ask the reader whether pictures are left out, and in that case both do nothing, so the label
 * gets neither font nor text.
 */
#include "engine/scenefile/LabelBMFontLoader.h"

#include "engine/scenefile/CCBReader.h"

namespace engine::scenefile {

LabelBMFontLoader* LabelBMFontLoader::create() {
    auto* loader = new LabelBMFontLoader();
    loader->autorelease();
    return loader;
}

// The label starts without a bitmap font; "fntFile" supplies it later.
Node* LabelBMFontLoader::newNode(Node* parent, CCBReader* reader) { return Label::create(); }

void LabelBMFontLoader::applyPropertyFontFile(Node* node, Node* parent, const std::string& propertyName,
                                              const std::string& fontFile, CCBReader* reader) {
    // The name counts as handled even when the font is skipped, so NodeLoader does not see it.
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
