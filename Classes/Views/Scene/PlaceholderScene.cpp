/*
 * Makes a plain layer for a scene name: createScene wraps what create returns, and initWithName
 * adds the coloured background and the name in the middle.
 */
#include "Classes/Views/Scene/PlaceholderScene.h"

#include "Classes/Common/SceneFlow.h"

#include "engine/core/Director.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Log.h"
#include "engine/text/Label.h"

namespace Placeholder {

namespace {

const engine::Color4B kBackground(40, 52, 72, 255);
const engine::Color3B kText(236, 236, 236);
constexpr float kTextSize = 40.0f;

}  // namespace

engine::Scene* PlaceholderLayer::createScene(const std::string& sceneName) {
    return common::sceneHolding(create(sceneName));
}

PlaceholderLayer* PlaceholderLayer::create(const std::string& sceneName) {
    auto* layer = new PlaceholderLayer();
    if (!layer->initWithName(sceneName)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool PlaceholderLayer::initWithName(const std::string& sceneName) {
    if (!engine::Layer::init()) return false;
    _sceneName = sceneName;
    engine::log("PlaceholderLayer: %s is not built yet; a placeholder stands in for it", sceneName.c_str());

    const engine::Size window = engine::Director::getInstance()->getWinSize();
    // The background goes in before the label, so the name is drawn over it. Either one may fail
    // to be made and is then left out; the layer still counts as built.
    if (auto* background = engine::LayerColor::create(kBackground)) addChild(background);
    if (auto* label = engine::Label::createWithSystemFont(sceneName, "sans-serif", kTextSize)) {
        label->setColor(kText);
        // Half the window each way: in a window of 1280 by 720 the label stands at 640, 360.
        label->setPosition(engine::Vec2(window.width * 0.5f, window.height * 0.5f));
        addChild(label);
    }
    return true;
}

}  // namespace Placeholder
