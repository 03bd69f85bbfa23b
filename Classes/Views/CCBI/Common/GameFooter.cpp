#include "Classes/Views/CCBI/Common/GameFooter.h"

#include "Classes/Common/SceneFileReading.h"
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
    auto* footer = new (std::nothrow) GameFooter();
    if (footer != nullptr && footer->init(owner)) {
        footer->autorelease();
        return footer;
    }
    delete footer;
    return nullptr;
}

bool GameFooter::init(engine::Ref* owner) {
    if (!engine::Layer::init()) return false;
    addLoggingTouchListener(this, "GameFooter", kTouchPriority);
    _owner = owner;

    auto* root = readSceneFileRoot<CCBGameFooter>(kSceneFile, {{"itemNode", CCBGameFooterLoader::loader()}},
                                                  "GameFooter::init");
    if (root == nullptr) return false;
    root->setMenuSelector(this, &GameFooter::__itemEvents);
    adoptSceneFileRoot(this, root, 0, kRootTag);
    setPosition(engine::Vec2(0, kBottomGap));
    return true;
}

CCBGameFooter* GameFooter::getRoot() const { return dynamic_cast<CCBGameFooter*>(getChildByTag(kRootTag)); }

void GameFooter::startPageLink() {
    if (CCBGameFooter* root = getRoot()) root->runTimeline("pageLink");
}

void GameFooter::__itemEvents(engine::Ref* sender) {
    if (!_tapsEnabled) return;
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (button == nullptr) return;
    Sounds::playSE(kFootstepsSound);
    const int tag = button->getTag();
    engine::log("GameFooter::__itemEvents tag[%d]", tag);
    if (tag == kLeftTag) {
        _left(sender);
    } else if (tag == kRightTag) {
        _right(sender);
    }
}

void GameFooter::onEnter() { engine::Layer::onEnter(); }

void GameFooter::onEnterTransitionDidFinish() { engine::Layer::onEnterTransitionDidFinish(); }

void GameFooter::onExit() { engine::Layer::onExit(); }

bool GameFooter::onTouchBegan(engine::Touch*, engine::Event*) {
    engine::log("GameFooter::onTouchBegan");
    return false;
}

}  // namespace common
