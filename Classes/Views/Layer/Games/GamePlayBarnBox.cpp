// The Barn's lidded box, which every stage but the sixth has in its stall:
// the close-up that comes back as the player left it, and its lid.
#include "Classes/Common/GameEvents.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubPopupLayers.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "engine/core/StringFormat.h"

namespace GamePlay {

namespace {
constexpr int kBoxZAndTag = 11;
constexpr int kBoxPriority = -132;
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
    return true;
}

}  // namespace GamePlay
