#include "engine/text/LabelAtlas.h"

namespace engine {

LabelAtlas* LabelAtlas::create() {
    auto* label = new LabelAtlas();
    label->autorelease();
    return label;
}

LabelAtlas::~LabelAtlas() = default;

bool LabelAtlas::initWithString(const std::string&, Texture2D*, int, int, int) { return false; }
std::string LabelAtlas::getDescription() const { return "<LabelAtlas>"; }
void LabelAtlas::updateColor() {}
void LabelAtlas::updateAtlasValues() {}
void LabelAtlas::setString(const std::string& text) { _string = text; }

}  // namespace engine
