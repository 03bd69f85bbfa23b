/*
 * Shows the title of the stage in play and closes when a timeline of its file ends. The animation
 * manager reports the end to the root, its delegate, which passes it to the title, and the title
 * calls the owner and hides. Apart from that, prepareFrames and dropFrames manage one shared set
 * of cut frames; prepareFrames is of use before the title is created, since init already sets the
 * picture.
 */
#include "Classes/Views/CCBI/Common/StageTitle.h"

#include <algorithm>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/KeptPictures.h"
#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/SpriteFrames.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/core/StringFormat.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace common {

namespace {
constexpr int kTitlePriority = -400;
constexpr int kFirstStage = 1;
constexpr int kLastStage = 7;
// The frame the title's file opens with, before the stage's own is set.
constexpr const char* kOpeningFrame = "gametitle1.png";

// Stage 3 gives "gametitle3.png". A stage outside 1 to 7 gives the first stage's number in two
// digits, "gametitle01.png", which is a different name from kOpeningFrame.
std::string titleFrameOf(int stage) {
    return (stage >= kFirstStage && stage <= kLastStage) ? engine::formatString("gametitle%d.png", stage)
                                                         : engine::formatString("gametitle%02d.png", kFirstStage);
}

// What the last prepareFrames cut.
KeptPictures& cutTitles() {
    // Built on first use and shared by all calls, so dropFrames lets go of what prepareFrames cut.
    static KeptPictures cut;
    return cut;
}
}  // namespace

CCBStageTitle::CCBStageTitle() : SceneFileRoot("CCBStageTitle") {
    bindMember("titleStartArea", &titleStartArea);
    bindMember("stageTitleImage", &stageTitleImage);
}

// The root becomes the manager's delegate as soon as it is given one; without this the end of a
// timeline would not reach completedAnimationSequenceNamed.
void CCBStageTitle::setAnimationManager(engine::scenefile::CCBAnimationManager* manager) {
    SceneFileRoot::setAnimationManager(manager);
    if (manager != nullptr) manager->setDelegate(this);
}

void CCBStageTitle::completedAnimationSequenceNamed(const std::string& name) {
    if (!_completed) {
        engine::log("CCBStageTitle::completedAnimationSequenceNamed non _handler");
        return;
    }
    engine::log("CCBStageTitle::completedAnimationSequenceNamed name[%s]", name.c_str());
    _completed(this);
}

// The title comes back autoreleased and without a parent, so the caller must add it to a node to
// keep it.
StageTitle* StageTitle::create(const NodeHandler& endHandler) {
    auto* title = new StageTitle();
    if (!title->init(endHandler)) {
        delete title;
        return nullptr;
    }
    title->autorelease();
    return title;
}

bool StageTitle::init(const NodeHandler& endHandler) {
    if (!initFullScreen(kTitlePriority)) return false;
    engine::logTrace("StageTitle::~init");
    _end = endHandler;
    _root = readSceneFileRoot<CCBStageTitle>(kStageTitleFile, {{"itemNode", CCBStageTitleLoader::loader()}},
                                             "StageTitle::init");
    if (_root == nullptr) return false;
    // Set before titleStartAnime runs the timeline, so the handler is in place whenever the end is
    // reported.
    _root->setCallBackCompleted(NodeHandler(this, &StageTitle::completedAnimationSequenceNamed));
    _root->setPosition(engine::Vec2(0, engine::Director::getInstance()->getWinSize().height));
    addChild(_root);
    titleStartAnime();
    return true;
}

void StageTitle::titleStartAnime() {
    // The stage is read from the shared data when the title starts, so it must be set there before
    // create is called.
    const int stage = DataManager::getInstance()->getGamePlayStage();
    engine::log("StageTitle::titleStartAnime _stageTag[%d]", stage);
    const std::string picture = titleFrameOf(stage);
    engine::log("StageTitle::titleStartAnime imageOffName[%s]", picture.c_str());
    setImageFrame(_root->stageTitleImage, picture, "StageTitle::titleStartAnime");
    _root->runTimeline("titleStartAnime");
}

std::vector<std::string> StageTitle::framesShownIn(int stage) {
    std::vector<std::string> frames{kOpeningFrame};
    // Stage 1 shows the opening frame itself and lists one name; stage 3 lists "gametitle1.png"
    // and "gametitle3.png".
    if (titleFrameOf(stage) != kOpeningFrame) frames.push_back(titleFrameOf(stage));
    return frames;
}

void StageTitle::prepareFrames(int stage) {
    engine::Director* director = engine::Director::peekInstance();
    // Without a director or its texture cache nothing is cut, and the frames of an earlier call
    // stay as they are.
    if (director == nullptr || director->getTextureCache() == nullptr) return;
    cutTitles().cut(kStageTitleSheet, framesShownIn(stage));
}

void StageTitle::dropFrames() { cutTitles().letGoAndDrop(); }

void StageTitle::completedAnimationSequenceNamed(engine::Node* node) {
    if (!_end) {
        engine::log("StageTitle::completedAnimationSequenceNamed non _handler");
        return;
    }
    // The owner's handler may remove the title, which has to live on until hide is done.
    const engine::RefPtr keep(this);
    // The node passed on is the scene file's root, not the title, so an owner that needs the title
    // must get it another way.
    _end(node);
    hide();
}

}  // namespace common
