/*
 * Declares the loader for bitmap-font labels: two templates wrapped around NodeLoader, with the
 * font file and the text added on top.
 */
#pragma once

#include "engine/scenefile/TintedNodeLoader.h"
#include "engine/text/Label.h"

namespace engine::scenefile {

// Labels drawn with a bitmap font.
class LabelBMFontLoader : public TintedNodeLoader<BlendedNodeLoader<NodeLoader, Label>> {
public:
    static LabelBMFontLoader* create();

protected:
    // Has to return a Label, because the methods below cast the node to one unchecked.
    Node* newNode(Node* parent, CCBReader* reader) override;
    void applyPropertyFontFile(Node* node, Node* parent, const std::string& propertyName, const std::string& fontFile,
                               CCBReader* reader) override;
    void applyPropertyText(Node* node, Node* parent, const std::string& propertyName, const std::string& text,
                           CCBReader* reader) override;
};

}  // namespace engine::scenefile
