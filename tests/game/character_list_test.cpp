// The character list, driven by real taps: which mice show their own
// pictures and a "new" mark, the mark's life from found to seen, the
// profile pop-up and its timeline, and the way back to the title.
#include <gtest/gtest.h>

#include <string>

#include "Classes/Common/DataManager.h"
#include "Classes/Views/CCBI/CharacterList/CCBCharacterList.h"
#include "Classes/Views/CCBI/CharacterList/CharacterDetailLayer.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "Classes/Views/Scene/Options/CharacterListScene.h"
#include "GameTestNames.h"
#include "engine/core/StringFormat.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/widgets/MenuItem.h"
#include "game/ScreenCapture.h"
#include "support/game/FindNode.h"
#include "support/game/GameDriver.h"

using CharacterList::CCBCharacterList;
using CharacterList::CharacterDetailLayer;
using CharacterList::CharacterListScene;
using testing_support::findNode;
using testing_support::GameDriver;

namespace {

using testing_support::kButtonSound;
using testing_support::kFrames;

using testing_support::data;

// Whether the node is a sprite showing that frame of the list's sheet (put
// back into the cache: a list that goes drops the frames nothing holds).
bool showsInList(engine::Node* node, const std::string& frameName) {
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("Plists/Options/CharacterList.plist");
    return testing_support::shows(node, frameName);
}

class CharacterListTest : public testing_support::GameTest {
protected:
    // The list tags each mouse's button with the mouse's number.
    bool openProfile(int mouse) { return driver->tapTag(mouse); }

    CharacterListScene* showList() {
        engine::Scene* scene = CharacterListScene::createScene();
        driver->runScene(scene);
        driver->step(2);
        driver->audio().clear();
        list = findNode<CharacterListScene>(scene);
        return list;
    }

    CharacterDetailLayer* profile() const {
        return dynamic_cast<CharacterDetailLayer*>(list->getChildByTag(CharacterListScene::kProfileTag));
    }

    int buttonSounds() const {
        int count = 0;
        for (const auto& played : driver->audio().effects) {
            if (played.path.find(kButtonSound) != std::string::npos) ++count;
        }
        return count;
    }

    // What the list shows for a mouse: its own pictures, and its mark.
    bool ownPictures(int mouse) const {
        engine::MenuItemSprite* button = list->getListNode()->chara(mouse);
        return showsInList(button->getNormalImage(), engine::formatString("no%d_off.png", mouse)) &&
               showsInList(button->getSelectedImage(), engine::formatString("no%d_on.png", mouse)) &&
               showsInList(button->getDisabledImage(), engine::formatString("no%d_off.png", mouse));
    }
    bool markShown(int mouse) const { return list->getListNode()->newChara(mouse)->isVisible(); }

    CharacterListScene* list = nullptr;
};

// Found or not, seen or not: the pictures and the mark, and whether a tap
// opens the profile (with the sound) or does nothing at all.
TEST_F(CharacterListTest, FoundMiceShowTheirPicturesAndUnseenOnesTheirMark) {
    struct Case {
        const char* what;
        int mouse;
        bool found;
        bool seen;
        bool pictures;
        bool mark;
    };
    const Case cases[] = {
        {"not found", 1, false, false, false, false},
        {"found, profile never opened", 5, true, false, true, true},
        {"found and seen", 7, true, true, true, false},
        // Not reachable through the list, but the save may say so.
        {"seen but not found", 12, false, true, false, false},
    };
    for (const Case& c : cases) {
        data()->setCollectionFlag(c.mouse, c.found);
        data()->setOpenCollectionFlag(c.mouse, c.seen);
    }
    ASSERT_NE(showList(), nullptr);
    testing_support::captureScreen(*driver, "character-list");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ownPictures(c.mouse), c.pictures);
        EXPECT_EQ(markShown(c.mouse), c.mark);
        if (!c.found) {
            EXPECT_TRUE(showsInList(list->getListNode()->chara(c.mouse)->getNormalImage(),
                                    engine::formatString("no%d_lock.png", c.mouse)));
        }
        driver->audio().clear();
        ASSERT_TRUE(driver->tapTag(c.mouse));
        driver->step(2);
        EXPECT_EQ(profile() != nullptr, c.found);
        EXPECT_EQ(buttonSounds(), c.found ? 1 : 0);
        if (profile() != nullptr) profile()->__callClose(nullptr);
        driver->step(2);
    }
}

// Found -> "new" -> profile opened once: the mark hides at once, the save
// remembers, and the mark stays hidden on the next visit.
TEST_F(CharacterListTest, NewMarkGoesOnceTheProfileIsOpened) {
    data()->setCollectionFlag(5, true);
    ASSERT_NE(showList(), nullptr);
    ASSERT_TRUE(markShown(5));
    EXPECT_FALSE(data()->getOpenCollectionFlag(5));

    ASSERT_TRUE(openProfile(5));
    driver->step(2);
    ASSERT_NE(profile(), nullptr);
    EXPECT_EQ(profile()->getMouse(), 5);
    EXPECT_FALSE(markShown(5));
    EXPECT_TRUE(data()->getOpenCollectionFlag(5));

    showList();
    EXPECT_FALSE(markShown(5));
    EXPECT_TRUE(ownPictures(5));
}

TEST_F(CharacterListTest, ProfilePlaysItsMousesTimelineAndClosesWithTheSound) {
    data()->setCollectionFlag(12, true);
    ASSERT_NE(showList(), nullptr);
    ASSERT_TRUE(openProfile(12));
    driver->stepSeconds(0.5);
    ASSERT_NE(profile(), nullptr);
    EXPECT_TRUE(driver->events().ran("Nezumi12Timeline"));
    EXPECT_FALSE(driver->events().ran("Nezumi02Timeline"));
    testing_support::captureScreen(*driver, "character-profile-12");

    driver->audio().clear();
    auto* close = profile()->getProfile()->item002;
    ASSERT_NE(close, nullptr);
    const engine::Vec2 at = driver->framePointOf(close);
    driver->tapAt(at.x, at.y);
    driver->step(2);
    EXPECT_EQ(profile(), nullptr);
    EXPECT_EQ(buttonSounds(), 1);
}

TEST_F(CharacterListTest, BackButtonFadesToTheTitle) {
    ASSERT_NE(showList(), nullptr);
    const std::size_t before = driver->sceneChanges().size();
    ASSERT_TRUE(driver->tapTag(CharacterListScene::kBackTag));
    EXPECT_EQ(buttonSounds(), 1);
    Loading::LoadingScene* loading = nullptr;
    ASSERT_TRUE(driver->stepUntil(
        [&] {
            loading = findNode<Loading::LoadingScene>(driver->runningScene());
            return loading != nullptr && driver->currentSceneContent() == "Loading::LoadingScene";
        },
        kFrames));
    EXPECT_EQ(loading->getDestinationTag(), Loading::backTitleTag);
    ASSERT_GT(driver->sceneChanges().size(), before);
    EXPECT_EQ(driver->sceneChanges()[before].sceneClass, "engine::TransitionFade");
}

// The back key closes an open profile as its close button does; over the
// list itself it does what the back button does.
TEST_F(CharacterListTest, TheBackKeyClosesTheProfileThenLeavesAsTheBackButtonDoes) {
    data()->setCollectionFlag(12, true);
    ASSERT_NE(showList(), nullptr);
    ASSERT_TRUE(openProfile(12));
    driver->stepSeconds(0.5);
    ASSERT_NE(profile(), nullptr);
    driver->audio().clear();
    driver->pressBack();
    EXPECT_EQ(profile(), nullptr);
    EXPECT_EQ(buttonSounds(), 1);
    EXPECT_EQ(driver->currentSceneContent(), "CharacterList::CharacterListScene");

    driver->pressBack();
    EXPECT_EQ(buttonSounds(), 2);
    Loading::LoadingScene* loading = nullptr;
    ASSERT_TRUE(driver->stepUntil(
        [&] {
            loading = findNode<Loading::LoadingScene>(driver->runningScene());
            return loading != nullptr;
        },
        kFrames));
    EXPECT_EQ(loading->getDestinationTag(), Loading::backTitleTag);
}

// The list comes through the router and reports itself under the stage
// select's name.
TEST_F(CharacterListTest, EntryReportsTheStageSelectsScreenView) {
    driver->runScene(engine::Scene::create());
    ASSERT_TRUE(Loading::LoadingScene::enter(Loading::characterListTag));
    ASSERT_TRUE(
        driver->stepUntil([&] { return driver->log().contains("trackView view[StageSelectScene]"); }, 4 * kFrames));
    EXPECT_EQ(driver->destination(), "CharacterList::CharacterListScene");
}

}  // namespace
