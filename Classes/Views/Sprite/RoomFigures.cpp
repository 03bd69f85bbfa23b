#include "Classes/Views/Sprite/RoomFigures.h"

#include <set>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Node.h"
#include "engine/render/TextureCache.h"
#include "engine/sprites/Sprite.h"
#include "engine/widgets/MenuItem.h"

namespace common {

namespace {

constexpr const char* kFigurePictures = "Common/FigurePictures.plist";

// The textures of the room pictures of `who` that are loaded now: a
// picture nobody has loaded is on no sprite.
std::set<const engine::Texture2D*> texturesOf(const std::string& who) {
    const engine::ValueMap pictures = engine::FileUtils::getInstance()->getValueMapFromFile(kFigurePictures);
    std::set<const engine::Texture2D*> textures;
    const auto found = pictures.find(who);
    if (found == pictures.end() || found->second.getType() != engine::Value::Type::VECTOR) return textures;
    engine::TextureCache* cache = engine::Director::getInstance()->getTextureCache();
    for (const engine::Value& file : found->second.asValueVector()) {
        if (const engine::Texture2D* texture = cache->getTextureForKey(file.asString())) textures.insert(texture);
    }
    return textures;
}

void collect(engine::Node* node, const std::set<const engine::Texture2D*>& textures,
             std::vector<engine::RefPtr<engine::Node>>* out) {
    for (engine::Node* child : node->getChildren()) {
        auto* sprite = dynamic_cast<engine::Sprite*>(child);
        if (sprite != nullptr && textures.count(sprite->getTexture())) {
            // An item's picture goes with its item, pressed picture and all.
            engine::Node* figure = dynamic_cast<engine::MenuItem*>(node) != nullptr ? node : child;
            if (figure->isVisible()) {
                figure->setVisible(false);
                out->push_back(engine::RefPtr<engine::Node>(figure));
            }
            continue;
        }
        collect(child, textures, out);
    }
}

}  // namespace

RoomFigures RoomFigures::hide(engine::Node* root, const std::string& who) {
    RoomFigures hidden;
    if (root == nullptr || who.empty()) return hidden;
    const std::set<const engine::Texture2D*> textures = texturesOf(who);
    if (!textures.empty()) collect(root, textures, &hidden._hidden);
    return hidden;
}

void RoomFigures::showAgain() {
    for (const engine::RefPtr<engine::Node>& figure : _hidden) figure->setVisible(true);
    _hidden.clear();
}

}  // namespace common
