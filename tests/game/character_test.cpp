// Character pictures and name plates: made invisible, shown once selected,
// their timelines run by name, their fades, and the name frames.
#include <gtest/gtest.h>

#include "Classes/Common/GameSetting.h"
#include "Classes/Views/Sprite/CCBCharacter.h"
#include "Classes/Views/Sprite/Character.h"
#include "engine/core/Scene.h"
#include "engine/scenefile/CCBAnimationManager.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "support/game/GameDriver.h"

namespace {

using common::CCBCharacter;
using common::Character;

class CharacterPictures : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        scene = engine::Scene::create();
        driver->runScene(scene);
    }
    engine::Scene* scene = nullptr;
};

TEST_F(CharacterPictures, ACharacterIsHiddenUntilSelectedAndRunsItsTimelinesByNumber) {
    Character* anri = Character::create(GameSetting::anriTag);
    ASSERT_NE(anri, nullptr);
    scene->addChild(anri);
    auto* root = dynamic_cast<CCBCharacter*>(anri->getChildByTag(Character::kRootTagBase + GameSetting::anriTag));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->body, nullptr);
    ASSERT_NE(root->faceParts, nullptr);
    EXPECT_EQ(root->getAnimationManager()->getDelegate(), root);
    EXPECT_FALSE(root->isVisible());
    EXPECT_EQ(anri->getOpacity(), 0);
    EXPECT_TRUE(anri->isCascadeOpacityEnabled());
    EXPECT_EQ(anri->getContentSize(), root->getContentSize());

    anri->setCharacter(GameSetting::anriTag);
    EXPECT_TRUE(root->isVisible());
    root->body->setOpacity(40);
    root->faceParts->setOpacity(40);
    anri->setAnime(7);
    EXPECT_EQ(root->body->getOpacity(), 255);
    EXPECT_EQ(root->faceParts->getOpacity(), 255);
    anri->setAnime(1);
    EXPECT_EQ(root->getAnimationManager()->getRunningSequenceName(), "Anime001");
    anri->setAnimeWaitShade(1);
    EXPECT_EQ(root->getAnimationManager()->getRunningSequenceName(), "AnimeShade001");
    EXPECT_EQ(driver->events().timelineNames(), (std::vector<std::string>{"Anime007", "Anime001", "AnimeShade001"}));
    EXPECT_TRUE(driver->log().contains("Character::setAnime[Anime007]"));
    EXPECT_TRUE(driver->log().contains("Character::setAnimeWaitShade[AnimeShade001]"));
}

TEST_F(CharacterPictures, FadesStartOpaqueToVanishAndTransparentToAppear) {
    Character* ziru = Character::create(GameSetting::ziruTag);
    ASSERT_NE(ziru, nullptr);
    scene->addChild(ziru);
    ziru->setCharacter(GameSetting::ziruTag);
    auto* root = dynamic_cast<CCBCharacter*>(ziru->getChildByTag(Character::kRootTagBase));
    ASSERT_NE(root, nullptr);

    ziru->fadeCharacter(0.5f, 0);
    EXPECT_EQ(root->body->getOpacity(), 255);
    EXPECT_EQ(root->faceParts->getOpacity(), 255);
    driver->stepSeconds(0.6);
    EXPECT_EQ(root->body->getOpacity(), 0);
    EXPECT_EQ(root->faceParts->getOpacity(), 0);

    ziru->fadeCharacter(0.5f, 200);
    EXPECT_EQ(root->body->getOpacity(), 0);
    driver->stepSeconds(0.6);
    EXPECT_EQ(root->body->getOpacity(), 200);
    EXPECT_EQ(root->faceParts->getOpacity(), 200);
}

TEST_F(CharacterPictures, ACharacterWithoutAPictureHoldsNothingAndIgnoresEverything) {
    Character* nobody = Character::create(11);
    ASSERT_NE(nobody, nullptr);
    scene->addChild(nobody);
    EXPECT_EQ(nobody->getChildrenCount(), 0u);
    nobody->setCharacter(11);
    nobody->setAnime(1);
    nobody->fadeCharacter(0.5f, 0);
    driver->step();
    EXPECT_TRUE(driver->events().timelines.empty());
}

TEST_F(CharacterPictures, NamePlatesShowTheirCharactersNameOrAQuestionMark) {
    struct Case {
        int index;
        const char* frame;
    };
    const Case cases[] = {{0, "name_ziru.png"},   {1, "name_edhi.png"},    {3, "name_firi.png"},
                          {8, "name_tensyu.png"}, {10, "name_oga.png"},    {11, "HatenaName.png"},
                          {-1, "HatenaName.png"}, {99, "HatenaName.png"}};
    for (const Case& one : cases) {
        SCOPED_TRACE(one.index);
        common::CharacterName* name = common::CharacterName::create(one.index);
        ASSERT_NE(name, nullptr);
        engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(one.frame);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(name->isFrameDisplayed(frame));
    }
}

}  // namespace
