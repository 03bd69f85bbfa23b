/*
 * Shows the how-to-play pages from one scene file and turns or closes them by the tag of the
 * button tapped. The pictures and drawn texts asked for ahead sit in statics shared by all
 * pop-ups, so they outlast each opening until letPicturesGo. init does not check for them, so
 * asking ahead is optional.
 */
#include "Classes/Views/Layer/Options/PlayHelpPopup.h"

#include <string>
#include <vector>

#include "Classes/Common/KeptPictures.h"
#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/SenderTag.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Views/CCBI/GameStart/PlayHelpLayer.h"
#include "engine/core/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/scenefile/ScenePictures.h"

namespace PlayHelp {

namespace {
constexpr const char* kPagesFile = "CCB/Options/Help.ccbi";
// Only logged: touches reach pop-ups in drawing order.
constexpr int kTouchPriority = -130;

common::KeptPictures& keptPictures() {
    static common::KeptPictures kept;
    return kept;
}
common::HeldTexts& heldTexts() {
    static common::HeldTexts held;
    return held;
}
}  // namespace

int PlayHelpPopup::decodePicturesAhead() {
    const int queued = keptPictures().ask(engine::scenefile::picturesNamedIn({kPagesFile}));
    // The pages' texts, each longer to draw than a frame lasts, are drawn
    // by the loader too.
    if (!common::sceneTextsHeld(heldTexts())) {
        // Drops what is left of an earlier ask first; texts still held skip this block, so
        // repeated calls do not ask for them again.
        common::letSceneTextsGo(heldTexts());
        common::prepareSceneTexts(heldTexts(), kPagesFile, {{"itemNode", PlayHelpLoader::loader()}});
    }
    // Counts the pictures only, not the texts.
    return queued;
}

void PlayHelpPopup::letPicturesGo() {
    keptPictures().letGo();
    common::letSceneTextsGo(heldTexts());
}

bool PlayHelpPopup::init() {
    if (!initFullScreen(kTouchPriority)) return false;
    _pages = common::readSceneFileRoot<PlayHelpLayer>(kPagesFile, {{"itemNode", PlayHelpLoader::loader()}},
                                                      "PlayHelpPopup::init");
    if (_pages == nullptr) return false;
    // The pages' origin goes to the window's top edge: at a height of 640, to (0, 640).
    _pages->setPosition(engine::Vec2(0, engine::Director::getInstance()->getWinSize().height));
    _pages->setMenuSelector(this, &PlayHelpPopup::__pageEvents);
    addChild(_pages);
    return true;
}

void PlayHelpPopup::__pageEvents(engine::Ref* sender) {
    // hide may drop the last other reference to the pop-up; this one keeps it alive until the
    // method returns.
    const engine::RefPtr keep(this);
    Sounds::playSEButton();
    switch (common::senderTag(sender)) {
        case nextPageTag: _pages->runTimeline("nextPage"); break;
        case backPageTag: _pages->runTimeline("backPage"); break;
        default: hide(); break;
    }
}

bool PlayHelpPopup::closeByBackKey() {
    const engine::RefPtr keep(this);
    Sounds::playSEButton();
    hide();
    return true;
}

}  // namespace PlayHelp
