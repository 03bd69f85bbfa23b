// Character pictures and name plates: made invisible, shown once selected,
// their timelines run by name, their fades, and the name frames.
#include <gtest/gtest.h>

#include "Classes/Common/GameSetting.h"
#include "Classes/Views/Sprite/CCBCharacter.h"
#include "Classes/Views/Sprite/Character.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/CCBAnimationManager.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/widgets/MenuItem.h"
#include "support/game/GameDriver.h"

namespace {

using common::CCBCharacter;
using common::Character;

// Drives character portraits and name plates against a bare running scene. A portrait is a
// Character node whose one drawn part, a CCBCharacter root, is found by tag; its body and
// faceParts carry the opacity that timelines and fades change. The tests create the portrait, add
// it to the scene, select it with setCharacter, then start timelines or fades and read the result
// from the root, the driver's event list and its log. The last test leaves selection out and
// watches how adding and removing a portrait changes the room's figures.
class CharacterPictures : public testing_support::GameTest {
protected:
    // The base set-up runs before the driver is first used. Running an empty scene means the only
    // nodes in it are those a test adds.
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
    // The root's tag is the base plus the character's number, so a wrong number yields null here.
    auto* root = dynamic_cast<CCBCharacter*>(anri->getChildByTag(Character::kRootTagBase + GameSetting::anriTag));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->body, nullptr);
    ASSERT_NE(root->faceParts, nullptr);
    EXPECT_EQ(root->getAnimationManager()->getDelegate(), root);
    // Hidden twice over: the root is invisible, and the outer node has opacity 0, which the
    // cascade passes down to its children.
    EXPECT_FALSE(root->isVisible());
    EXPECT_EQ(anri->getOpacity(), 0);
    EXPECT_TRUE(anri->isCascadeOpacityEnabled());
    EXPECT_EQ(anri->getContentSize(), root->getContentSize());

    anri->setCharacter(GameSetting::anriTag);
    EXPECT_TRUE(root->isVisible());
    // Lowered to 40 first, so that the 255 read after setAnime can only come from setAnime itself.
    root->body->setOpacity(40);
    root->faceParts->setOpacity(40);
    anri->setAnime(7);
    EXPECT_EQ(root->body->getOpacity(), 255);
    EXPECT_EQ(root->faceParts->getOpacity(), 255);
    anri->setAnime(1);
    EXPECT_EQ(root->getAnimationManager()->getRunningSequenceName(), "Anime001");
    anri->setAnimeWaitShade(1);
    EXPECT_EQ(root->getAnimationManager()->getRunningSequenceName(), "AnimeShade001");
    // Numbers are padded to three digits, so 7 gives Anime007. The list keeps each start in call
    // order, including Anime007, which was replaced before a frame passed.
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

    // A fade to 0 first sets both parts to 255. Stepping 0.6 seconds outlasts the 0.5 second fade.
    ziru->fadeCharacter(0.5f, 0);
    EXPECT_EQ(root->body->getOpacity(), 255);
    EXPECT_EQ(root->faceParts->getOpacity(), 255);
    driver->stepSeconds(0.6);
    EXPECT_EQ(root->body->getOpacity(), 0);
    EXPECT_EQ(root->faceParts->getOpacity(), 0);

    // A fade to a visible value starts from 0 and ends at the value asked for, here 200 and not
    // 255.
    ziru->fadeCharacter(0.5f, 200);
    EXPECT_EQ(root->body->getOpacity(), 0);
    driver->stepSeconds(0.6);
    EXPECT_EQ(root->body->getOpacity(), 200);
    EXPECT_EQ(root->faceParts->getOpacity(), 200);
}

// Number 11 still gives a node, but one with no root under it, so each later call has to cope with
// the missing child and start no timeline.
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
    // Index 10 still has a name, while 11 just past it, the negative -1 and the distant 99 fall
    // back to the question mark.
    const Case cases[] = {{0, "name_ziru.png"}, {1, "name_edhi.png"},   {3, "name_firi.png"},   {8, "name_tensyu.png"},
                          {10, "name_oga.png"}, {11, "HatenaName.png"}, {-1, "HatenaName.png"}, {99, "HatenaName.png"}};
    for (const Case& one : cases) {
        SCOPED_TRACE(one.index);
        common::CharacterName* name = common::CharacterName::create(one.index);
        ASSERT_NE(name, nullptr);
        engine::SpriteFrame* frame = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(one.frame);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(name->isFrameDisplayed(frame));
    }
}

// While a talk shows a character, the room's own figure of that character
// is not drawn (a sprite, or an item's picture), and drawn again when the
// talk's picture goes; other figures are left as they were. What the room
// shows or hides meanwhile is its own: a figure it hides while the portrait
// is on stays hidden after it, and one it shows is not drawn beside it.
TEST_F(CharacterPictures, ThePortraitHidesTheRoomsFigureOfItsCharacterWhileItIsOn) {
    // The two ziru pictures lie in different location folders and both get hidden, so the match
    // does not hang on one room's folder.
    const std::string ziruInStall = "Image/Generated/Games/Location/Barn/sub001Stage01/ziru.png";
    const std::string ziruInForest = "Image/Generated/Games/Location/PhantomForest/mainStage03/ziru.png";
    const std::string edyInBarn = "Image/Generated/Games/Location/Barn/mainStage02/edy.png";
    engine::Sprite* figure = engine::Sprite::create(ziruInStall);
    engine::Sprite* hiddenByRoom = engine::Sprite::create(ziruInStall);
    engine::Sprite* other = engine::Sprite::create(edyInBarn);
    engine::MenuItemImage* item = engine::MenuItemImage::create(ziruInForest, ziruInForest, [](engine::Ref*) {});
    ASSERT_TRUE(figure && hiddenByRoom && other && item);
    hiddenByRoom->setVisible(false);
    engine::Node* room = engine::Node::create();
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (engine::Node* node : {static_cast<engine::Node*>(figure), static_cast<engine::Node*>(hiddenByRoom),
                               static_cast<engine::Node*>(other), static_cast<engine::Node*>(item)})
        room->addChild(node);
    scene->addChild(room);
    // An item draws through its normal image, so opacity is checked there and visibility on the
    // item.
    engine::Node* itemPicture = item->getNormalImage();
    ASSERT_NE(itemPicture, nullptr);

    Character* ziru = Character::create(GameSetting::ziruTag);
    ASSERT_NE(ziru, nullptr);
    scene->addChild(ziru);
    // Creating and adding the portrait is enough: no setCharacter call and no frame step comes
    // before these checks.
    EXPECT_EQ(figure->getOpacity(), 0);
    EXPECT_EQ(itemPicture->getOpacity(), 0);
    EXPECT_EQ(other->getOpacity(), 255);

    // The room changes its figures while the talk is on, as a timeline
    // started by the talk's tap does.
    item->setVisible(false);
    // This figure was invisible when the portrait arrived. Made visible now, it must still have
    // opacity 0, or it would appear beside the portrait.
    hiddenByRoom->setVisible(true);
    EXPECT_EQ(hiddenByRoom->getOpacity(), 0);

    // Removal gives back opacity only and leaves visibility as the room last set it: the item's
    // picture returns to 255 while the item stays invisible.
    ziru->removeFromParent();
    EXPECT_EQ(figure->getOpacity(), 255);
    EXPECT_TRUE(figure->isVisible());
    EXPECT_FALSE(item->isVisible());
    EXPECT_EQ(itemPicture->getOpacity(), 255);
    EXPECT_TRUE(hiddenByRoom->isVisible());
    EXPECT_EQ(hiddenByRoom->getOpacity(), 255);
    EXPECT_EQ(other->getOpacity(), 255);
}

}  // namespace
