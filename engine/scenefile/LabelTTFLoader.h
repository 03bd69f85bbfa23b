#pragma once

#include "engine/scenefile/TintedNodeLoader.h"
#include "engine/text/Label.h"

namespace engine::scenefile {

// Whether a font size read from a file can be drawn: system-font text is
// drawn into bitmaps of at most 16384 pixels a side, and a size beyond that
// (or not a number) would overflow on its way to the text drawer. Logs the
// refused value.
bool isUsableFontSize(const std::string& propertyName, float size);

// Labels drawn with a system font.
class LabelTTFLoader : public TintedNodeLoader<BlendedNodeLoader<NodeLoader, Label>> {
public:
    static LabelTTFLoader* create();

protected:
    Node* newNode(Node* parent, CCBReader* reader) override;
    void applyPropertyFontName(Node* node, Node* parent, const std::string& propertyName, const std::string& fontName,
                               CCBReader* reader) override;
    void applyPropertyText(Node* node, Node* parent, const std::string& propertyName, const std::string& text,
                           CCBReader* reader) override;
    void applyPropertyScaledFloat(Node* node, Node* parent, const std::string& propertyName, float value,
                                  CCBReader* reader) override;
    void applyPropertyChoice(Node* node, Node* parent, const std::string& propertyName, int value,
                             CCBReader* reader) override;
    void applyPropertySize(Node* node, Node* parent, const std::string& propertyName, const Size& size,
                           CCBReader* reader) override;
};

}  // namespace engine::scenefile
