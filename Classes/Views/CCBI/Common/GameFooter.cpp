/*
 * Reads the footer's scene file into the bar and turns a tap on an arrow into a call of the
 * owner's handler. init() sends the root's taps to __itemEvents, which tells the sides apart by
 * the button's tag alone. The handlers are set separately after create().
 */
#include "Classes/Views/CCBI/Common/GameFooter.h"

#include "Classes/Common/Sounds.h"
#include "Classes/Views/CCBI/Common/PlayFurniture.h"
#include "engine/core/Log.h"
#include "engine/widgets/Menu.h"
#include "engine/widgets/MenuItem.h"

namespace common {

namespace {
constexpr int kTouchPriority = -120;
// The bar sits a little above the bottom edge.
constexpr float kBottomGap = 10;
}  // namespace

CCBGameFooter::CCBGameFooter() : SceneFileRoot("CCBGameFooter") {
    bindMenuSelector();
    bindMember("items", &items);
    bindMember("itemMenu", &itemMenu);
    bindMember("item001", &item001);
    bindMember("item002", &item002);
}

GameFooter* GameFooter::create(engine::Ref* owner) {
    return autoreleaseIfInitialised(new (std::nothrow) GameFooter(), owner);
}

bool GameFooter::init(engine::Ref* owner) {
    if (!initBar(owner, kTouchPriority)) return false;
    auto* root = readAndAdoptRoot<CCBGameFooter>(this, kSceneFile, "GameFooter::init", 0, kRootTag);
    // Without its root the bar has no arrows, so init() fails and create() has no footer to give.
    if (root == nullptr) return false;
    root->setMenuSelector(this, &GameFooter::__itemEvents);
    setPosition(engine::Vec2(0, kBottomGap));
    return true;
}

// The root is looked up by tag at each call rather than kept in a member; the result is null when
// no such child is there.
CCBGameFooter* GameFooter::getRoot() const { return dynamic_cast<CCBGameFooter*>(getChildByTag(kRootTag)); }

void GameFooter::startPageLink() {
    if (CCBGameFooter* root = getRoot()) root->runTimeline("pageLink");
}

void GameFooter::__itemEvents(engine::Ref* sender) {
    engine::Node* button = tappedButton(sender);
    if (button == nullptr) return;
    Sounds::playSE(kFootstepsSound);
    const int tag = button->getTag();
    engine::log("GameFooter::__itemEvents tag[%d]", tag);
    // A button with any other tag still plays the sound and is logged, but calls no handler.
    if (tag == kLeftTag) {
        _left(sender);
    } else if (tag == kRightTag) {
        _right(sender);
    }
}

}  // namespace common
