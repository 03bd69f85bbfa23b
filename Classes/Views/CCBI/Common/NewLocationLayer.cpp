/*
 * Plays a location's announcement and closes itself when the scene file says it is over. init
 * reads the file and wires the root's end handler to the notice, and the timeline starts once the
 * enter transition has finished. The "callBackEnd" keyframe then travels from the root's
 * __callBackEnd to the notice's, which calls the owner and hides.
 */
#include "Classes/Views/CCBI/Common/NewLocationLayer.h"

#include "Classes/Common/SceneFileReading.h"
#include "engine/core/RefPtr.h"
#include "engine/scene/Director.h"

namespace common {

namespace {
constexpr int kNoticePriority = -400;

// Tag 4 gives "NewFrogVillage"; tag 1 and unknown tags give null, on which runNewLocationTimeline
// starts nothing.
const char* announcementOf(int locationTag) {
    switch (locationTag) {
        case 2: return "NewPhantomForest";
        case 3: return "NewCastleOfKing";
        case 4: return "NewFrogVillage";
        case 5: return "NewCastleOfWitch";
        default: return nullptr;
    }
}
}  // namespace

CCBNewLocation::CCBNewLocation() : SceneFileRoot("CCBNewLocation") {
    bindCallFunc("callBackEnd", &CCBNewLocation::__callBackEnd);
}

void CCBNewLocation::__callBackEnd(engine::Node* node) { _end(node); }

NewLocationLayer* NewLocationLayer::create(int locationTag) {
    auto* notice = new NewLocationLayer();
    // Before autorelease the notice belongs to this function alone, so a failed init is answered
    // with a plain delete.
    if (!notice->init(locationTag)) {
        delete notice;
        return nullptr;
    }
    notice->autorelease();
    return notice;
}

bool NewLocationLayer::init(int locationTag) {
    if (!subLayer::init(kNoticePriority)) return false;
    _locationTag = locationTag;
    _root = readSceneFileRoot<CCBNewLocation>(kSceneFile, {{"mainLayer", CCBNewLocationLoader::loader()}},
                                              "NewLocationLayer::init");
    if (_root == nullptr) return false;
    _root->setCallBackEnd(NodeHandler(this, &NewLocationLayer::__callBackEnd));
    _root->setPosition(engine::Vec2(0, engine::Director::getInstance()->getWinSize().height));
    addChild(_root);
    setTag(locationTag);
    return true;
}

void NewLocationLayer::onEnterTransitionDidFinish() {
    subLayer::onEnterTransitionDidFinish();
    runNewLocationTimeline(_locationTag);
}

void NewLocationLayer::runNewLocationTimeline(int locationTag) {
    if (const char* name = announcementOf(locationTag)) _root->runTimeline(name);
}

void NewLocationLayer::__callBackEnd(engine::Node*) {
    // The owner's handler may take the notice out of its parent, so this reference keeps it alive
    // until hide returns.
    const engine::RefPtr keep(this);
    _end(this);
    hide();
}

}  // namespace common
