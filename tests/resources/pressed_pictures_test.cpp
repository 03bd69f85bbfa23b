// Pressed pictures in the generated rooms: a thing a tap leaves alone until
// the player brings what opens it (the Barn's locked chest, the stall's
// padlocked box, the stall's cupboard while Edy has not asked for the key)
// keeps its picture when pressed, since a darker pressed picture would say
// the tap did something; a door or cupboard that opens when tapped darkens
// as before.
#include <gtest/gtest.h>

#include <string>

#include "GameFiles.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/FileUtils.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/platform/linux/GLView.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/widgets/MenuItem.h"
#include "support/FrameStepper.h"
#include "support/GLCallLog.h"

namespace {

class PressedPictures : public gamefiles::GameDirectorTest {};

engine::MenuItemSprite* itemTagged(engine::Node* root, int tag) {
    engine::MenuItemSprite* found = nullptr;
    gamefiles::visit(root, [&](engine::Node* node) {
        if (auto* item = dynamic_cast<engine::MenuItemSprite*>(node); item && item->getTag() == tag) found = item;
    });
    return found;
}

}  // namespace

TEST_F(PressedPictures, LockedThingsKeepTheirPictureWhenPressedAndDoorsDarken) {
    const struct {
        const char* file;
        int tag;
        const char* what;
        bool samePicture;
    } cases[] = {
        {"CCB/Games/Location/Barn/mainStage07.ccbi", 1, "the locked chest", true},
        {"CCB/Games/Location/Barn/sub001Stage07.ccbi", 20, "the padlocked box", true},
        {"CCB/Games/Location/Barn/sub001Stage07.ccbi", 21, "the stall's cupboard that waits for Edy to ask for the key",
         true},
        {"CCB/Games/Location/Barn/mainStage07.ccbi", 2, "the stall's door", false},
        {"CCB/Games/Location/Barn/sub001Stage04.ccbi", 21, "the stall's cupboard that opens at once", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gamefiles::GameFile read = gamefiles::readGameFile(c.file);
        ASSERT_NE(read.root, nullptr);
        engine::MenuItemSprite* item = itemTagged(read.root, c.tag);
        ASSERT_NE(item, nullptr);
        auto* normal = dynamic_cast<engine::Sprite*>(item->getNormalImage());
        auto* pressed = dynamic_cast<engine::Sprite*>(item->getSelectedImage());
        ASSERT_NE(normal, nullptr);
        ASSERT_NE(pressed, nullptr);
        EXPECT_EQ(normal->getTexture() == pressed->getTexture(), c.samePicture);
        read.release();
    }
}
