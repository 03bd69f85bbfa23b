#include "Classes/Views/Layer/Games/Config/BackTopBox.h"

#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/SenderTag.h"
#include "Classes/Common/Sounds.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"

namespace GamePlay {

CCBBackTopPopup::CCBBackTopPopup() : SceneFileRoot("CCBBackTopPopup") {
    bindMenuSelector();
    bindCallFunc("callbackShowBox", &CCBBackTopPopup::__callFuncSelector);
}

void CCBBackTopPopup::__callFuncSelector(engine::Node* node) {
    _callFunc.callOrLog(node, "__menuSelector:: non _handler");
}

bool BackTopBox::init() {
    if (!initFullScreen(kTouchPriority)) return false;
    _box = common::readSceneFileRoot<CCBBackTopPopup>(kSceneFile, {{"itemNode", CCBBackTopPopupLoader::loader()}},
                                                      "BackTopBox::init");
    if (_box == nullptr) return false;
    // The opening animation's end needs nothing of the box: its handler
    // stays unset and the callback only logs.
    _box->setMenuSelector(this, &BackTopBox::__itemEvents);
    addBoxOnGreyVeil(_box);
    setKeypadEnabled(true);
    return true;
}

void BackTopBox::show() {
    engine::logTrace("BackTopBox::show");
    if (_box != nullptr) _box->runTimeline("showBox");
    PopupBase::show();
}

void BackTopBox::__itemEvents(engine::Ref* sender) {
    const int tag = common::senderTag(sender);
    engine::log("BackTopBox::__itemEvents tag[%d]", tag);
    // The owner's handler may take the box away (the stage layer replaces
    // the whole scene); the box finishes its own work first.
    const engine::RefPtr keep(this);
    if (tag == yesTag) {
        __menuSelector();
        return;
    }
    close();
}

void BackTopBox::close() {
    const engine::RefPtr keep(this);
    Sounds::playSEButton();
    hide();
}

void BackTopBox::onKeyReleased(engine::EventKeyboard::KeyCode keyCode, engine::Event* event) {
    using Key = engine::EventKeyboard::KeyCode;
    if (keyCode != Key::KEY_BACK && keyCode != Key::KEY_ESCAPE) return;
    engine::log("BackTopBox: back key");
    // The stage under the box would take the same key as a wish to open it.
    if (event != nullptr) event->stopPropagation();
    close();
}

void BackTopBox::__menuSelector() {
    const engine::RefPtr keep(this);
    Sounds::playSEButton();
    _yes.callOrLog(this, "__menuSelector:: non _handler");
}

}  // namespace GamePlay
