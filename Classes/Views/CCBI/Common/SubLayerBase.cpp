/*
 * Takes sub-rooms and close-ups through their start: the pop-up itself, the current stage in
 * _stageTag, then the subclass's hook, which can therefore choose by stage. Reading a file makes a
 * root, ties its taps and its keyframe to handlers and passes it to adoptRoot. A step that returns
 * false ends the start, and init returns false too.
 */
#include "Classes/Views/CCBI/Common/SubLayerBase.h"

#include "Classes/Common/DataManager.h"
#include "Classes/Common/SceneFileReading.h"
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
    // Both class names lead to the same loader, so a file built on either one gives a CCBSubLayer.
    auto* root = readSceneFileRoot<CCBSubLayer>(
        file, {{"stageLayer", CCBSubLayerLoader::loader()}, {"mainLayer", CCBSubLayerLoader::loader()}},
        "subLayerBase::readNodeGraphFromFile");
    if (root == nullptr) return false;
    root->setMenuSelector(this, &subLayerBase::__itemEvents);
    root->setAnimeEndCallBack(NodeHandler(this, &subLayerBase::__callBackAnime));
    adoptRoot(root, 0);
    return true;
}

bool detailPopupBase::init(int priority) {
    addGreyVeil();
    if (!subLayer::init(priority)) return false;
    _stageTag = DataManager::getInstance()->getGamePlayStage();
    return initAsDetail();
}

// Calls subLayer::init and not this class's init(priority), which would run initAsDetail before
// the file is read. In this order the hook comes last and can already use the root's members.
bool detailPopupBase::initAsCCBFile(const char* file, int priority) {
    engine::logTrace("detailPopupBase::initAsCCBFile");
    addGreyVeil();
    if (!subLayer::init(priority)) return false;
    _stageTag = DataManager::getInstance()->getGamePlayStage();
    if (!loadCCBFile(file)) return false;
    return initAsDetail();
}

bool detailPopupBase::loadCCBFile(const char* file) {
    return readDetailFile(file, SenderHandler(this, &detailPopupBase::__itemEvents),
                          NodeHandler(this, &detailPopupBase::__callBackAnime));
}

// loadCCBFile and the readNodeGraphFromFile template both end here and differ only in the handlers
// they pass.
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
