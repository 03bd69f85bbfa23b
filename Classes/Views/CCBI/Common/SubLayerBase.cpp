#include "Classes/Views/CCBI/Common/SubLayerBase.h"

#include "Classes/Common/DataManager.h"
#include "Classes/Common/SceneFileReading.h"
#include "engine/core/Director.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Log.h"

namespace common {

namespace {
constexpr float kDetailDrop = 150;
}

bool subLayerBase::init(int priority) {
    if (!subLayer::init(priority)) return false;
    _stageTag = DataManager::getInstance()->getGamePlayStage();
    return initAsSubLayerBase();
}

bool subLayerBase::readNodeGraphFromFile(const char* file) {
    auto* root = readSceneFileRoot<CCBSubLayer>(
        file, {{"stageLayer", CCBSubLayerLoader::loader()}, {"mainLayer", CCBSubLayerLoader::loader()}},
        "subLayerBase::readNodeGraphFromFile");
    if (root == nullptr) return false;
    root->setMenuSelector(this, &subLayerBase::__itemEvents);
    root->setAnimeEndCallBack(NodeHandler(this, &subLayerBase::__callBackAnime));
    adoptRoot(root, 0);
    return true;
}

void detailPopupBase::addVeil() {
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    auto* veil = engine::LayerColor::create(engine::Color4B(125, 125, 125, 125), window.width, window.height);
    veil->setIgnoreAnchorPointForPosition(false);
    veil->setAnchorPoint(engine::Vec2(0, 1));
    veil->setPosition(engine::Vec2(0, window.height));
    addChild(veil);
}

bool detailPopupBase::init(int priority) {
    addVeil();
    if (!subLayer::init(priority)) return false;
    _stageTag = DataManager::getInstance()->getGamePlayStage();
    return initAsDetail();
}

bool detailPopupBase::initAsCCBFile(const char* file, int priority) {
    engine::log("detailPopupBase::initAsCCBFile");
    addVeil();
    if (!subLayer::init(priority)) return false;
    _stageTag = DataManager::getInstance()->getGamePlayStage();
    if (!loadCCBFile(file)) return false;
    return initAsDetail();
}

bool detailPopupBase::loadCCBFile(const char* file) {
    return readDetailFile(file, SenderHandler(this, &detailPopupBase::__itemEvents),
                          NodeHandler(this, &detailPopupBase::__callBackAnime));
}

bool detailPopupBase::readDetailFile(const char* file, const SenderHandler& items, const NodeHandler& anime) {
    auto* root = readSceneFileRoot<CCBPopupDetails>(file, {{"stageLayer", CCBPopupDetailsLoader::loader()}},
                                                    "detailPopupBase::readNodeGraphFromFile");
    if (root == nullptr) return false;
    root->setMenuSelector(items);
    root->setAnimeEndCallBack(anime);
    adoptRoot(root, kDetailDrop);
    return true;
}

void detailPopupBase::onEnterTransitionDidFinish() { subLayer::onEnterTransitionDidFinish(); }

}  // namespace common
