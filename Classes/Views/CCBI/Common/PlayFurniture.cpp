#include "Classes/Views/CCBI/Common/PlayFurniture.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"

namespace common {

void adoptSceneFileRoot(engine::Node* holder, engine::Node* root, int localZOrder, int tag) {
    holder->addChild(root, localZOrder, tag);
    holder->setIgnoreAnchorPointForPosition(false);
    holder->setContentSize(root->getContentSize());
    holder->setAnchorPoint(root->getAnchorPoint());
}

void addLoggingTouchListener(engine::Node* bar, const char* barName, int priority) {
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [barName](engine::Touch*, engine::Event*) {
        engine::log("%s : %s(%d)", barName, "onTouchBegan", 45);
        return false;
    };
    listener->onTouchMoved = [barName](engine::Touch*, engine::Event*) {
        engine::log("%s : %s(%d)", barName, "onTouchMoved", 49);
    };
    listener->onTouchEnded = [barName](engine::Touch*, engine::Event*) {
        engine::log("%s : %s(%d)", barName, "onTouchEnded", 52);
    };
    auto* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithSceneGraphPriority(listener, bar);
    dispatcher->setPriority(listener, priority);
}

}  // namespace common
