// Timelines on a running stage, stepped through the director's main loop:
// sprite frames swapped and restored, and a document that closes itself
// from one of its own callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StageFixture.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scenefile/CCBAnimationManager.h"
#include "engine/scenefile/CCBKeyframe.h"
#include "engine/scenefile/CCBSelectorResolver.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "render/render_fixtures.h"

using namespace engine;
using namespace engine::scenefile;

namespace {

// A pop-up-like document root: its "close" callback removes it from the
// stage with clean-up, as the game's boxes do when they are done.
class ClosingRoot : public Node, public CCBSelectorResolver, public CCBAnimationManagerDelegate {
public:
    static ClosingRoot* create(int* deaths) {
        auto* node = new ClosingRoot(deaths);
        node->init();
        node->autorelease();
        return node;
    }
    ~ClosingRoot() override { ++*_deaths; }

    MenuHandler resolveMenuItemSelector(Ref*, const std::string&) override { return nullptr; }
    ControlHandler resolveControlSelector(Ref*, const std::string&) override { return nullptr; }
    CallFuncHandler resolveCallFuncSelector(Ref* target, const std::string& name) override {
        return target == this && name == "close" ? callFuncHandler(&ClosingRoot::close) : nullptr;
    }
    void completedAnimationSequenceNamed(const std::string& name) override { completed.push_back(name); }

    void close(Node*) { removeFromParentAndCleanup(true); }

    std::vector<std::string> completed;

private:
    explicit ClosingRoot(int* deaths) : _deaths(deaths) {}
    int* _deaths;
};

class TimelineStageTest : public stagetest::StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        scene = Scene::create();
        runScene(scene);
    }

    static CCBKeyframe* frameKey(float time, SpriteFrame* frame) {
        CCBKeyframe* keyframe = CCBKeyframe::create();
        keyframe->setTime(time);
        keyframe->setObject(frame);
        keyframe->setEasingType(CCBKeyframe::EasingType::Linear);
        return keyframe;
    }

    static CCBSequence* sequence(int id, const std::string& name, float duration) {
        CCBSequence* s = CCBSequence::create();
        s->setSequenceId(id);
        s->setName(name);
        s->setDuration(duration);
        return s;
    }

    Scene* scene = nullptr;
};

TEST_F(TimelineStageTest, SpriteFramesSwapOnTheirKeyframesAndComeBackToTheFilesFrame) {
    Texture2D* texture = render_test::makeTexture(4, 4, std::vector<unsigned char>(64, 255), false);
    SpriteFrame* fileFrame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 4, 4));
    SpriteFrame* second = SpriteFrame::createWithTexture(texture, Rect(0, 0, 2, 2));
    SpriteFrame* third = SpriteFrame::createWithTexture(texture, Rect(2, 2, 2, 2));

    Node* root = Node::create();
    Sprite* sprite = Sprite::createWithSpriteFrame(fileFrame);
    root->addChild(sprite);
    auto* manager = CCBAnimationManager::create();
    manager->setRootNode(root);
    root->setUserObject(manager);
    manager->setBaseObject(fileFrame, sprite, "displayFrame");
    manager->getSequences().pushBack(sequence(0, "swap", 1.0f));
    manager->getSequences().pushBack(sequence(1, "still", 1.0f));
    CCBSequenceProperty* frames = CCBSequenceProperty::create();
    frames->setName("displayFrame");
    frames->setType(10);
    frames->getKeyframes().pushBack(frameKey(0.0f, second));
    frames->getKeyframes().pushBack(frameKey(0.5f, third));
    CCBNodeTimelines timelines;
    timelines[0].insert("displayFrame", frames);
    manager->addNode(sprite, timelines);
    scene->addChild(root);

    manager->runAnimationsForSequenceNamed("swap");
    EXPECT_TRUE(sprite->isFrameDisplayed(second));
    stepper->step(20);
    EXPECT_TRUE(sprite->isFrameDisplayed(second));
    stepper->step(12);  // past 0.5 s
    EXPECT_TRUE(sprite->isFrameDisplayed(third));

    manager->runAnimationsForSequenceNamed("still");
    EXPECT_TRUE(sprite->isFrameDisplayed(fileFrame));
}

TEST_F(TimelineStageTest, DocumentThatRemovesItselfFromItsOwnCallbackGoesCleanly) {
    int deaths = 0;
    ClosingRoot* root = ClosingRoot::create(&deaths);
    Node* child = Node::create();
    root->addChild(child);
    auto* manager = CCBAnimationManager::create();
    manager->setRootNode(root);
    manager->setDelegate(root);
    root->setUserObject(manager);

    CCBSequence* closing = sequence(0, "close", 1.0f);
    CCBSequenceProperty* callbacks = CCBSequenceProperty::create();
    CCBKeyframe* close = CCBKeyframe::create();
    close->setTime(0.5f);
    close->setValue(CCBKeyframe::makeCallback("close", 1));
    callbacks->getKeyframes().pushBack(close);
    closing->setCallbackChannel(callbacks);
    manager->getSequences().pushBack(closing);
    // The child turns all the way through, so the document is mid-way
    // through several actions when it goes.
    CCBSequenceProperty* turn = CCBSequenceProperty::create();
    turn->setName("rotation");
    for (float t : {0.0f, 1.0f}) {
        CCBKeyframe* k = CCBKeyframe::create();
        k->setTime(t);
        k->setValue(Value(t * 360.0f));
        k->setEasingType(CCBKeyframe::EasingType::Linear);
        turn->getKeyframes().pushBack(k);
    }
    CCBNodeTimelines timelines;
    timelines[0].insert("rotation", turn);
    manager->addNode(child, timelines);
    scene->addChild(root);

    manager->runAnimationsForSequenceNamed("close");
    stepper->step(40);
    EXPECT_EQ(deaths, 1);  // off the stage and let go of
    stepper->step(40);
}

}  // namespace
