#include "Classes/Views/Sprite/RoomFigures.h"

#include <set>

#include "engine/core/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/sprites/Sprite.h"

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

// Figures are made clear rather than hidden, shown or not: the room keeps
// its own say over what is shown, so a figure a timeline hides or shows
// while the portrait is on is not drawn beside it, and is as the timeline
// left it once the portrait goes.
void collect(engine::Node* node, const std::set<const engine::Texture2D*>& textures,
             std::vector<RoomFigures::Cleared>* out) {
    for (engine::Node* child : node->getChildren()) {
        auto* sprite = dynamic_cast<engine::Sprite*>(child);
        if (sprite != nullptr && textures.count(sprite->getTexture())) {
            if (sprite->getOpacity() > 0) {
                out->push_back({engine::RefPtr<engine::Node>(sprite), sprite->getOpacity()});
                sprite->setOpacity(0);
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
    if (!textures.empty()) collect(root, textures, &hidden._cleared);
    return hidden;
}

void RoomFigures::showAgain() {
    for (const Cleared& figure : _cleared) figure.picture->setOpacity(figure.opacity);
    _cleared.clear();
}

}  // namespace common
