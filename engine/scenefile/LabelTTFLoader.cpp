/*
 * Makes system-font labels and sets their font, size, text, alignment and text box. Sizes from the
 * file are checked before the label sees them: isUsableFontSize refuses a bad font size, and
 * boxSide forces a box side into the unsigned range. The button loader uses the same font size
 * check. Names not known here go straight to NodeLoader, past the tint and blend templates in
 * between.
 */
#include "engine/scenefile/LabelTTFLoader.h"

#include <cmath>

#include "engine/core/Log.h"

namespace engine::scenefile {

namespace {

// A side of the text box from a file's size: the file may hold anything, and
// a negative, NaN or huge float does not convert to unsigned.
unsigned boxSide(float value) {
    // Written as a negated test because a comparison with NaN is false: NaN ends up here with zero
    // and the negatives, which "value <= 0" would not achieve.
    if (!(value > 0.0f)) return 0;
    // This is 2^32 - 256, the largest float below 2^32. The next float up is 2^32 itself, which no
    // longer fits a 32-bit unsigned.
    if (value >= 4294967040.0f) return 4294967040u;
    // The fraction is cut off, so 120.9 gives 120 and 0.5 gives 0.
    return static_cast<unsigned>(value);
}

}  // namespace

bool isUsableFontSize(const std::string& propertyName, float size) {
    constexpr float kLargest = 16384.0f;
    // The limit itself is allowed: 16384 passes, while 16385, infinity and NaN are logged and
    // refused.
    if (std::isfinite(size) && std::fabs(size) <= kLargest) return true;
    log("Font size %g of '%s' out of range; ignored", static_cast<double>(size), propertyName.c_str());
    return false;
}

LabelTTFLoader* LabelTTFLoader::create() {
    auto* loader = new LabelTTFLoader();
    loader->autorelease();
    return loader;
}

Node* LabelTTFLoader::newNode(Node* parent, CCBReader* reader) { return Label::create(); }

void LabelTTFLoader::applyPropertyFontName(Node* node, Node* parent, const std::string& propertyName,
                                           const std::string& fontName, CCBReader* reader) {
    if (propertyName == "fontName") {
        static_cast<Label*>(node)->setSystemFontName(fontName);
    } else {
        NodeLoader::applyPropertyFontName(node, parent, propertyName, fontName, reader);
    }
}

void LabelTTFLoader::applyPropertyText(Node* node, Node* parent, const std::string& propertyName,
                                       const std::string& text, CCBReader* reader) {
    if (propertyName == "string") {
        static_cast<Label*>(node)->setString(text);
    } else {
        NodeLoader::applyPropertyText(node, parent, propertyName, text, reader);
    }
}

void LabelTTFLoader::applyPropertyScaledFloat(Node* node, Node* parent, const std::string& propertyName, float value,
                                              CCBReader* reader) {
    if (propertyName == "fontSize") {
        // A refused size leaves the label at the size it already has.
        if (isUsableFontSize(propertyName, value)) static_cast<Label*>(node)->setSystemFontSize(value);
    } else {
        NodeLoader::applyPropertyScaledFloat(node, parent, propertyName, value, reader);
    }
}

void LabelTTFLoader::applyPropertyChoice(Node* node, Node* parent, const std::string& propertyName, int value,
                                         CCBReader* reader) {
    auto* label = static_cast<Label*>(node);
    if (propertyName == "horizontalAlignment") {
        // The setter takes both directions at once, so the other one is read back from the label
        // and passed in again. That way the two alignment properties can come in either order
        // without undoing each other.
        label->setAlignment(static_cast<TextHAlignment>(value), label->getVerticalAlignment());
    } else if (propertyName == "verticalAlignment") {
        label->setAlignment(label->getHorizontalAlignment(), static_cast<TextVAlignment>(value));
    } else {
        NodeLoader::applyPropertyChoice(node, parent, propertyName, value, reader);
    }
}

void LabelTTFLoader::applyPropertySize(Node* node, Node* parent, const std::string& propertyName, const Size& size,
                                       CCBReader* reader) {
    if (propertyName == "dimensions") {
        // Each side is converted on its own: a size of (-5, 200.7) becomes 0 by 200.
        static_cast<Label*>(node)->setDimensions(boxSide(size.width), boxSide(size.height));
    } else {
        NodeLoader::applyPropertySize(node, parent, propertyName, size, reader);
    }
}

}  // namespace engine::scenefile
