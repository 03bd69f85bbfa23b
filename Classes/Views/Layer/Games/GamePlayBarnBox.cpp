// The Barn's lidded box, which every stage but the sixth has in its stall:
// the close-up that comes back as the player left it, its lid, and the
// stall's look of it.
#include "Classes/Common/GameEvents.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSub01Layer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubPopupLayers.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "engine/core/StringFormat.h"

namespace GamePlay {

namespace {
constexpr int kBoxZAndTag = 11;
constexpr int kBoxPriority = -132;
// The open look laid over the stall's box. The script shows it, not a
// timeline: the stall's timelines tell what else happens there, and none of
// them touches it.
constexpr int kStallBoxOpenTag = 222;

engine::Node* findTagged(engine::Node* node, int tag) {
    for (engine::Node* child : node->getChildren()) {
        if (child->getTag() == tag) return child;
        if (engine::Node* found = findTagged(child, tag)) return found;
    }
    return nullptr;
}
}  // namespace

void GamePlayLayerCommon::openBarnBoxCloseUp(const char* lidOpenTimeline) {
    auto* box = addScriptLayer(Barn::BarnSubPopup01Layer::create(kBoxPriority), kBoxZAndTag);
    if (box == nullptr) return;
    if (_barnBoxLidOpen) {
        if (lidOpenTimeline != nullptr) {
            box->runTimeline(lidOpenTimeline);
        } else {
            box->__callTapFutaAfterTimeline();
        }
    }
    box->show();
}

bool GamePlayLayerCommon::openBarnBoxLid() {
    if (_barnBoxLidOpen) return false;
    _barnBoxLidOpen = true;
    common::GameEvents::postNotification(engine::formatString("S%02dBarnTapFuta", _stageTag));
    for (engine::Node* child : getChildren()) showBarnBoxLid(child);
    return true;
}

void GamePlayLayerCommon::showBarnBoxLid(engine::Node* room) const {
    if (!_barnBoxLidOpen || dynamic_cast<Barn::BarnSub01Layer*>(room) == nullptr) return;
    showRoomLook(room, kStallBoxOpenTag, true);
}

void GamePlayLayerCommon::showRoomLook(engine::Node* room, int tag, bool shown) {
    if (engine::Node* look = findInRoom(room, tag)) look->setVisible(shown);
}

engine::Node* GamePlayLayerCommon::findInRoom(engine::Node* room, int tag) {
    return room == nullptr ? nullptr : findTagged(room, tag);
}

}  // namespace GamePlay
