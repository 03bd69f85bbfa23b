// The menus' fixed text boxes hold all of their text: a label read from a
// scene file with a box height clips whatever does not fit, so a line that
// runs over is lost without a word.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Classes/Views/CCBI/CharacterList/CharacterDetailLayer.h"
#include "Classes/Views/Layer/Options/PlayHelpPopup.h"
#include "Classes/Views/Scene/Games/GameStartScene.h"
#include "Classes/Views/Scene/Games/StageSelectScene.h"
#include "Classes/Views/Scene/Options/CharacterListScene.h"
#include "Classes/Views/Scene/Options/HintScene.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "support/game/GameDriver.h"

namespace {

// The height the label's text takes when the box is as wide but unbounded
// below: what the box must have room for.
float heightNeeded(engine::Label* label) {
    engine::Label* twin = engine::Label::createWithSystemFont(
        label->getString(), label->getSystemFontName(), label->getSystemFontSize(),
        engine::Size(label->getDimensions().width, 0), label->getHorizontalAlignment());
    return twin == nullptr ? 0.0f : twin->getContentSize().height;
}

// Calls back every label under the node that has a box of fixed height.
void eachBoxedLabel(engine::Node* node, const std::function<void(engine::Label*)>& visit) {
    auto* label = dynamic_cast<engine::Label*>(node);
    if (label != nullptr && label->getDimensions().height > 0 && !label->getString().empty()) visit(label);
    for (engine::Node* child : node->getChildren()) eachBoxedLabel(child, visit);
}

class MenuText : public testing_support::GameTest {};

TEST_F(MenuText, EveryBoxedLabelHoldsItsText) {
    struct Screen {
        const char* what;
        std::function<engine::Node*()> make;
    };
    const Screen screens[] = {
        {"title", [] { return GameStart::GameStartScene::createScene(); }},
        {"stage select", [] { return StageSelect::StageSelectScene::createScene(); }},
        {"hint scene", [] { return Hint::HintScene::createScene(); }},
        {"character list", [] { return CharacterList::CharacterListScene::createScene(); }},
        {"how to play", [] { return PlayHelp::PlayHelpPopup::create(); }},
        {"profile", [] { return CharacterList::CharacterDetailLayer::create(1); }},
    };
    int labels = 0;
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.what);
        engine::Node* content = screen.make();
        ASSERT_NE(content, nullptr);
        auto* scene = dynamic_cast<engine::Scene*>(content);
        if (scene == nullptr) {
            scene = engine::Scene::create();
            scene->addChild(content);
        }
        // The title builds its screen once its entry has ended.
        driver->runScene(scene);
        driver->step(2);
        eachBoxedLabel(scene, [&](engine::Label* label) {
            ++labels;
            EXPECT_LE(heightNeeded(label), label->getDimensions().height) << "\"" << label->getString() << "\"";
        });
    }
    EXPECT_GT(labels, 0) << "no boxed label found: the walk over the screens went wrong";
}

}  // namespace
