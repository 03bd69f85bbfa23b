#include "Classes/Views/CCBI/CHint/HintLayer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/Common/KeptPictures.h"
#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Views/Layer/Games/Config/GameConfig.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/core/StringFormat.h"
#include "engine/scene/Director.h"
#include "engine/scenefile/ScenePictures.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/widgets/ScrollView.h"

namespace Hint {

namespace {

constexpr int kPriority = -400;
constexpr const char* kBoxFile = "CCB/Options/HintDetail.ccbi";
constexpr const char* kSheet = "Plists/Options/Hint.plist";

common::KeptPictures& keptPictures() {
    static common::KeptPictures kept;
    return kept;
}

// What prepareStageHint kept and cut, for letStageHintGo.
common::KeptPictures& stageHintPictures() {
    static common::KeptPictures kept;
    return kept;
}

// The texts of the hint scene's boxes, and of the play screen's box, held
// ahead until their pictures go.
common::HeldTexts& boxTexts() {
    static common::HeldTexts held;
    return held;
}
common::HeldTexts& stageHintTexts() {
    static common::HeldTexts held;
    return held;
}

constexpr int kHintCount = 8;

// A box's text file is read as addScrollingText reads it.
void prepareHintTexts(common::HeldTexts& held, const std::string& textFile) {
    if (!textFile.empty())
        common::prepareSceneTexts(held, textFile, {{"mainLayerBack", CCBHintDetailLoader::loader()}});
}

std::string titleOf(int hintNumber) { return engine::formatString("hint_title%d.png", hintNumber); }

}  // namespace

int sHintLayer::decodePicturesAhead() {
    const int queued = keptPictures().ask(engine::scenefile::picturesNamedIn({kBoxFile, kSheet}));
    // A page of text takes longer to draw than a frame lasts: the loader
    // draws every box's ahead too, once while the scene shows.
    if (!common::sceneTextsHeld(boxTexts())) {
        common::letSceneTextsGo(boxTexts());
        for (int hint = 1; hint <= kHintCount; ++hint) {
            prepareHintTexts(boxTexts(), GameConfig::getHintDetailFileName(hint));
        }
    }
    return queued;
}

void sHintLayer::letPicturesGo() {
    keptPictures().letGo();
    common::letSceneTextsGo(boxTexts());
}

void sHintLayer::prepareStageHint(int stage) {
    const std::string textFile = GameConfig::getHintDetailFileName(stage);
    if (textFile.empty()) return;
    std::vector<std::string> titles = {titleOf(1)};
    if (stage != 1) titles.push_back(titleOf(stage));
    stageHintPictures().cut(kSheet, std::move(titles));

    // The box file names the sheet for its title: the sheet's picture is
    // the one of its pictures not wanted whole.
    std::vector<std::string> pictures = engine::scenefile::picturesNamedIn({kBoxFile, textFile});
    const std::vector<std::string> sheet = engine::scenefile::picturesNamedIn({kSheet});
    std::erase_if(pictures, [&sheet](const std::string& picture) {
        return std::find(sheet.begin(), sheet.end(), picture) != sheet.end();
    });
    stageHintPictures().ask(pictures);

    // And its text, drawn by the loader; the one asked for before goes
    // only once this one holds what both share.
    common::HeldTexts texts;
    prepareHintTexts(texts, textFile);
    common::letSceneTextsGo(stageHintTexts());
    stageHintTexts() = std::move(texts);
}

bool sHintLayer::isStageHintHeld() { return stageHintTexts().keys.empty() || common::sceneTextsHeld(stageHintTexts()); }

void sHintLayer::letStageHintGo() {
    common::letSceneTextsGo(stageHintTexts());
    stageHintPictures().letGo();
}

sHintLayer* sHintLayer::create(const std::string& textFile, int hintNumber) {
    if (textFile.empty()) {
        engine::log("sHintLayer::create: hint %d has no hint text; no box opens", hintNumber);
        return nullptr;
    }
    auto* box = new sHintLayer();
    if (!box->init(textFile, hintNumber)) {
        delete box;
        return nullptr;
    }
    box->autorelease();
    return box;
}

sHintLayer* sHintLayer::open(engine::Node* owner, int hintNumber) {
    sHintLayer* box = create(GameConfig::getHintDetailFileName(hintNumber), hintNumber);
    if (box == nullptr || owner == nullptr) return nullptr;
    owner->addChild(box, kZOrder, kTag);
    box->show();
    return box;
}

bool sHintLayer::init(const std::string& textFile, int hintNumber) {
    if (!initFullScreen(kPriority)) return false;
    const float windowHeight = engine::Director::getInstance()->getWinSize().height;

    _detail = common::readSceneFileRoot<CCBHintDetail>(kBoxFile, {{"mainLayer", CCBHintDetailLoader::loader()}},
                                                       "sHintLayer::init");
    if (_detail == nullptr) return false;
    _detail->setMenuSelector(this, &sHintLayer::__callClose);
    _detail->setPosition(engine::Vec2(0, windowHeight));
    addChild(_detail);

    // The title frames live in the hint sheet; the box file may name none of
    // them, so the sheet is loaded here whatever the file did, unless the
    // title was cut out of it ahead (the play screen's box).
    const std::string title = titleOf(hintNumber);
    auto* frames = engine::SpriteFrameCache::getInstance();
    if (!frames->hasCutSpriteFrame(title)) frames->addSpriteFramesWithFile(kSheet);
    common::setImageFrame(_detail->hintDetailTitle, title, "sHintLayer::init");
    engine::log("objectString.c_str() [%s]", title.c_str());

    return addScrollingText(textFile);
}

bool sHintLayer::addScrollingText(const std::string& textFile) {
    engine::Layer* area = _detail->scrollLayer;
    if (area == nullptr) {
        engine::logError("sHintLayer::init: the box has no text area; the hint cannot be shown");
        return false;
    }
    engine::Node* text =
        common::readSceneFile(textFile, {{"mainLayerBack", CCBHintDetailLoader::loader()}}, "sHintLayer::init");
    if (text == nullptr) return false;
    const engine::Size areaSize = area->getContentSize();
    const float textHeight = text->getContentSize().height;

    _scroll = engine::extension::ScrollView::create();
    if (_scroll == nullptr) return false;
    area->addChild(_scroll);
    _scroll->setDirection(engine::extension::ScrollView::Direction::VERTICAL);
    _scroll->setContainer(text);
    _scroll->setViewSize(areaSize);
    _scroll->setBounceable(true);
    _scroll->setContentSize(engine::Size(areaSize.width, textHeight));
    // The view hangs from the area's top edge, and the text starts at its
    // top: a short text sits at the top, a long one scrolls down from there.
    _scroll->setIgnoreAnchorPointForPosition(false);
    _scroll->setAnchorPoint(engine::Vec2(0, 1));
    _scroll->setPosition(engine::Vec2(0, areaSize.height));
    _scroll->setContentOffset(engine::Vec2(0, areaSize.height - textHeight), false);
    return true;
}

void sHintLayer::__callClose(engine::Ref*) {
    const engine::RefPtr keep(this);
    Sounds::playSEButton();
    hide();
}

bool sHintLayer::closeByBackKey() {
    __callClose(nullptr);
    return true;
}

void sHintLayer::onEnter() { PopupBase::onEnter(); }

void sHintLayer::onExit() { PopupBase::onExit(); }

}  // namespace Hint
