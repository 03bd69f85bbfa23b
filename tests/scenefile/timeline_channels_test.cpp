// The callback and sound channels of a sequence: handlers resolved by name
// on the root or the owner, sound effects through the audio facade, both on
// the sequence's clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ActionProbe.h"
#include "engine/core/AudioBackend.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scheduler.h"
#include "engine/scenefile/CCBAnimationManager.h"
#include "engine/scenefile/CCBKeyframe.h"
#include "engine/scenefile/CCBSelectorResolver.h"

using namespace engine;
using namespace engine::scenefile;
using actiontest::pool;

namespace {

using Journal = std::vector<std::string>;

// Hands out "hit" and "jump" and journals their calls as "<who>.<name>".
class Handlers : public Node, public CCBSelectorResolver {
public:
    // The new node belongs to the autorelease pool alone, so whoever wants it past the next
    // clearing of the pool must retain it, as SetUp does for both the root and the owner.
    static Handlers* create(const std::string& who, Journal* journal) {
        auto* node = new Handlers(who, journal);
        node->init();
        node->autorelease();
        return node;
    }

    MenuHandler resolveMenuItemSelector(Ref*, const std::string&) override { return nullptr; }
    ControlHandler resolveControlSelector(Ref*, const std::string&) override { return nullptr; }
    // A handler is given out only when the object is asked about itself. The root therefore
    // answers for root callbacks and the owner for owner callbacks, and a lookup with the two
    // mixed up would journal nothing. Any other name yields nullptr, which is how the tests get an
    // unresolved callback.
    CallFuncHandler resolveCallFuncSelector(Ref* target, const std::string& name) override {
        if (target != this) return nullptr;
        if (name == "hit") return callFuncHandler(&Handlers::hit);
        if (name == "jump") return callFuncHandler(&Handlers::jump);
        return nullptr;
    }

    // The sender is checked inside the journaled text: a call whose sender is not lastRoot gets a
    // suffix, and the exact comparisons in the tests then fail.
    void hit(Node* sender) { _journal->push_back(_who + ".hit" + (sender == lastRoot ? "" : " from a stranger")); }
    // The entry is written before onJump runs, so whatever a nested start journals comes after
    // this line.
    void jump(Node*) {
        _journal->push_back(_who + ".jump");
        if (onJump) onJump();
    }

    // The sender that hit() expects, compared by address and not retained. It is the root for both
    // objects, because owner callbacks also get the root node as sender.
    Node* lastRoot = nullptr;
    std::function<void()> onJump;

private:
    Handlers(std::string who, Journal* journal) : _who(std::move(who)), _journal(journal) {}
    std::string _who;
    // Not owned. It points at the fixture's journal, which outlives the nodes because TearDown
    // lets them go before the fixture's members are destroyed.
    Journal* _journal;
};

// Journals the effects it is asked to play.
class EffectsBackend : public AudioBackend {
public:
    explicit EffectsBackend(Journal* journal) : _journal(journal) {}
    // The entry reads path, loop mode, pitch, pan, gain, so a plain one-shot effect becomes "play
    // /a.wav once 1 0 1". Every call returns the same id, which is enough because nothing here
    // stops or pauses a single effect.
    unsigned int playEffect(const std::string& path, bool loop, float pitch, float pan, float gain) override {
        _journal->push_back("play " + path + (loop ? " loop " : " once ") + actiontest::number(pitch) + " " +
                            actiontest::number(pan) + " " + actiontest::number(gain));
        return 1;
    }
    // From here on the overrides do nothing and leave no trace in the journal, so expected
    // journals list only handler calls and played effects.
    void preloadMusic(const std::string&) override {}
    void playMusic(const std::string&, bool) override {}
    void stopMusic() override {}
    void pauseMusic() override {}
    void resumeMusic() override {}
    void rewindMusic() override {}
    bool willPlayMusic() override { return false; }
    bool isMusicPlaying() override { return false; }
    float getMusicVolume() override { return 1; }
    void setMusicVolume(float) override {}
    float getEffectsVolume() override { return 1; }
    void setEffectsVolume(float) override {}
    void pauseEffect(unsigned int) override {}
    void pauseAllEffects() override {}
    void resumeEffect(unsigned int) override {}
    void resumeAllEffects() override {}
    void stopEffect(unsigned int) override {}
    void stopAllEffects() override {}
    void preloadEffect(const std::string&) override {}
    void unloadEffect(const std::string&) override {}

private:
    Journal* _journal;
};

// The fixture holds one reference each to the root and the owner. The manager is held by the root
// as its user object, so the plain manager pointer is valid only as long as the root keeps it.
// Handlers and the audio backend write to one journal, which lets a test compare the order of
// callbacks and sounds directly.
class TimelineChannelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops what earlier code left in the pool, so that reference counts and later clearings
        // concern only this test's objects.
        pool()->clear();
        AudioBackend::setInstance(std::make_unique<EffectsBackend>(&journal));
        root = Handlers::create("root", &journal);
        root->retain();
        // The root is its own expected sender; the owner gets the same one below.
        root->lastRoot = root;
        owner = Handlers::create("owner", &journal);
        owner->retain();
        owner->lastRoot = root;
        // The manager starts with the one reference from new. The root takes its own in
        // setUserObject, and only then may the release give up the first; releasing earlier would
        // destroy the manager before the root held it.
        manager = new CCBAnimationManager();
        manager->setRootNode(root);
        manager->setOwner(owner);
        root->setUserObject(manager);
        manager->release();
        // The root is not part of a running scene, so it is entered by hand. Actions on a node
        // that has not been entered stay on hold, and no channel would ever fire.
        root->onEnter();
    }
    // The order undoes SetUp: the root leaves and drops its actions while the manager still
    // exists, then the nodes go, and the backend goes last so that an effect played during the
    // teardown would still find one.
    void TearDown() override {
        root->onExit();
        root->cleanup();
        root->release();
        owner->release();
        pool()->clear();
        AudioBackend::destroyInstance();
    }

    // Steps the scheduler by hand instead of waiting for real time. Steps of 0.25 s add up without
    // rounding, so a keyframe at 0.5 s falls exactly on a frame. The first frame after a start
    // passes no time: n frames bring a fresh sequence to (n - 1) * 0.25 s.
    void frames(int count, float seconds = 0.25f) {
        for (int i = 0; i < count; ++i) Director::getInstance()->getScheduler()->update(seconds);
    }
    // What was journaled during `count` frames.
    Journal during(int count) {
        // A position is remembered, not an iterator, because the handlers append to the journal
        // during the frames and may make it reallocate.
        std::size_t before = journal.size();
        frames(count);
        return Journal(journal.begin() + static_cast<std::ptrdiff_t>(before), journal.end());
    }

    // The sequence is registered before it has any channels. Tests set them through the returned
    // pointer, which works because a channel is first needed when the sequence is started.
    CCBSequence* addSequence(int id, const std::string& name, float duration) {
        CCBSequence* sequence = CCBSequence::create();
        sequence->setSequenceId(id);
        sequence->setName(name);
        sequence->setDuration(duration);
        manager->getSequences().pushBack(sequence);
        return sequence;
    }
    // Builds a callback or sound channel from time and value pairs. The keys are kept in the order
    // given, without sorting, and an empty list gives a channel with no keyframes. The result is
    // autoreleased, so a test that clears the pool before using it must retain it first.
    static CCBSequenceProperty* channel(std::vector<std::pair<float, Value>> keys) {
        CCBSequenceProperty* property = CCBSequenceProperty::create();
        for (auto& [time, value] : keys) {
            CCBKeyframe* keyframe = CCBKeyframe::create();
            keyframe->setTime(time);
            keyframe->setValue(value);
            property->getKeyframes().pushBack(keyframe);
        }
        return property;
    }

    Journal journal;
    Handlers* root = nullptr;
    Handlers* owner = nullptr;
    CCBAnimationManager* manager = nullptr;
};

// In makeCallback the second argument picks the target: 1 is the root, 2 the owner. The values 0
// and 3 stand for no target, and their keys are passed over like those with an unknown or empty
// name. A skipped key must still leave the later ones at their own times, which the last key at
// 0.9 s proves.
TEST_F(TimelineChannelsTest, CallbacksRunOnTimeOnTheRootOrTheOwner) {
    addSequence(0, "A", 2.0f)
        ->setCallbackChannel(channel({
            {0.0f, CCBKeyframe::makeCallback("hit", 1)},
            {0.0f, CCBKeyframe::makeCallback("jump", 2)},      // same time: no wait between
            {0.25f, CCBKeyframe::makeCallback("nothing", 1)},  // not resolved: skipped
            {0.5f, CCBKeyframe::makeCallback("hit", 0)},       // no target
            {0.5f, CCBKeyframe::makeCallback("hit", 3)},       // no target
            {0.5f, CCBKeyframe::makeCallback("", 1)},          // no name
            {0.9f, CCBKeyframe::makeCallback("hit", 2)},
        }));
    // Capturing begins before the start, so the check at the end covers both building the channel
    // and running it: skipped callbacks are silent.
    actiontest::LogCapture log;
    manager->runAnimationsForSequenceNamed("A");
    // Starting calls no handler by itself, not even for keys at 0 s; they wait for the first
    // frame.
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(during(1), (Journal{"root.hit", "owner.jump"}));
    // These frames stand at 0.25, 0.5 and 0.75 s, where only skipped keys lie.
    EXPECT_EQ(during(3), Journal{});
    EXPECT_EQ(during(1), (Journal{"owner.hit"}));  // the frame that reaches 0.9 s
    // Eight more frames go to 3.0 s, past the 2 s end, to show that nothing is repeated.
    EXPECT_EQ(during(8), Journal{});
    EXPECT_TRUE(log.lines.empty());
}

// Builds the action directly, without running a sequence, so that the only change in the owner's
// reference count comes from the action itself.
TEST_F(TimelineChannelsTest, OwnerCallbacksNeedAnOwnerAndCallbackActionsHoldTheirTarget) {
    CCBSequenceProperty* callbacks = channel({{0.5f, CCBKeyframe::makeCallback("hit", 2)}});
    // The clearing of the pool on the next line would otherwise destroy the autoreleased channel
    // before it is used.
    callbacks->retain();
    pool()->clear();
    const auto ownerRefs = owner->getReferenceCount();
    Sequence* action = manager->actionForCallbackChannel(callbacks);
    ASSERT_NE(action, nullptr);
    // Once the test has its own reference and the pool is cleared, the later release is the one
    // that destroys the action, and the owner's count must fall back at that moment.
    action->retain();
    pool()->clear();
    EXPECT_EQ(owner->getReferenceCount(), ownerRefs + 1);
    action->release();
    EXPECT_EQ(owner->getReferenceCount(), ownerRefs);

    // Without an owner only the wait is left of that channel.
    manager->setOwner(nullptr);
    // A key at 0 s has no wait before it, so when its callback cannot be resolved no action is
    // left at all. The result is then nullptr, not an empty action, and callers have to check for
    // it. A channel without keyframes gives the same.
    EXPECT_EQ(manager->actionForCallbackChannel(channel({{0.0f, CCBKeyframe::makeCallback("hit", 2)}})), nullptr);
    EXPECT_EQ(manager->actionForCallbackChannel(channel({})), nullptr);
    callbacks->release();
}

// The handler starts B while A's own callback action is still being stepped, so the manager must
// survive having its running actions replaced from within one of them.
TEST_F(TimelineChannelsTest, CallbackMayStartAnotherSequenceWhichCancelsTheRest) {
    addSequence(0, "A", 2.0f)
        ->setCallbackChannel(channel({
            {0.25f, CCBKeyframe::makeCallback("jump", 1)},
            {0.5f, CCBKeyframe::makeCallback("hit", 1)},
        }));
    addSequence(1, "B", 1.0f)->setCallbackChannel(channel({{0.5f, CCBKeyframe::makeCallback("hit", 2)}}));
    bool started = false;
    root->onJump = [&] {
        // Limits the handler to one start of B, however often "jump" is called.
        if (!started) {
            started = true;
            manager->runAnimationsForSequenceNamed("B");
        }
    };
    manager->runAnimationsForSequenceNamed("A");
    // The two frames stand at 0 and 0.25 s; the second one calls "jump" and starts B.
    EXPECT_EQ(during(2), (Journal{"root.jump"}));
    EXPECT_EQ(during(3), (Journal{"owner.hit"}));  // B's, 0.5 s after it started
    EXPECT_EQ(during(10), Journal{});              // A's "hit" never comes
    // A was cut off at 0.25 s and never counts as completed, so only B is reported.
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "B");
}

// The game ends timelines with a callback it waits for; the completion and
// the chained start must not cancel it.
TEST_F(TimelineChannelsTest, KeyframesDueByTheEndFireBeforeTheChainedSequenceStarts) {
    // The end on a frame boundary and inside a frame.
    for (float duration : {1.0f, 0.9f}) {
        SCOPED_TRACE("duration " + std::to_string(duration));
        // Both passes share one manager and reuse the ids 0 and 1. Lookups return the first match,
        // so sequences left from the first pass would be found in place of the new ones.
        manager->getSequences().clear();
        CCBSequence* first = addSequence(0, "A", duration);
        first->setChainedSequenceId(1);
        first->setCallbackChannel(channel({
            {0.0f, CCBKeyframe::makeCallback("jump", 2)},
            {duration, CCBKeyframe::makeCallback("hit", 1)},
            {duration + 0.5f, CCBKeyframe::makeCallback("hit", 2)},  // after the end: cancelled
        }));
        // The sound lies on the same instant as the end, so that both channels are checked against
        // the completion.
        first->setSoundChannel(channel({{duration, CCBKeyframe::makeSound("/end.wav", 1, 0, 1)}}));
        // B lasts 5 s so that it is still the running sequence when the frames below are over. Its
        // key at 0 s marks the chained start in the journal.
        addSequence(1, "B", 5.0f)->setCallbackChannel(channel({{0.0f, CCBKeyframe::makeCallback("jump", 1)}}));

        journal.clear();
        manager->runAnimationsForSequenceNamed("A");
        // Twelve frames are 2.75 s from A's start, well beyond the key at duration + 0.5 s. Had
        // the chained start not cancelled that key, "owner.hit" would show up in the journal.
        frames(12);
        EXPECT_EQ(journal, (Journal{"owner.jump", "root.hit", "play /end.wav once 1 0 1", "root.jump"}));
        EXPECT_EQ(manager->getRunningSequenceName(), "B");
    }
}

// Callback, sound and completion all fall due at 1.0 s. The callback comes first and starts B,
// which takes away the other two: the sound is not journaled and A does not complete.
TEST_F(TimelineChannelsTest, CallbackAtTheEndMayStartAnotherSequenceWhichCancelsTheCompletion) {
    CCBSequence* first = addSequence(0, "A", 1.0f);
    first->setCallbackChannel(channel({{1.0f, CCBKeyframe::makeCallback("jump", 1)}}));
    first->setSoundChannel(channel({{1.0f, CCBKeyframe::makeSound("/a.wav", 1, 0, 1)}}));
    addSequence(1, "B", 5.0f)->setCallbackChannel(channel({{0.0f, CCBKeyframe::makeCallback("hit", 2)}}));
    // No guard is needed here, since B's only callback is "hit" and cannot lead back into this
    // handler.
    root->onJump = [this] { manager->runAnimationsForSequenceNamed("B"); };
    manager->runAnimationsForSequenceNamed("A");
    // Five frames reach 1.0 s, and the remaining three leave room for B's key at 0 s.
    EXPECT_EQ(during(8), (Journal{"root.jump", "owner.hit"}));
    EXPECT_EQ(manager->getRunningSequenceName(), "B");
    // No sequence has completed so far, because A was cancelled and B has most of its 5 s left.
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "");
}

// Without a chained start there is nothing to cancel a channel after the end, so a key at exactly
// the duration might fire both with the completion and by its own wait. The frames after the end
// check that it does not.
TEST_F(TimelineChannelsTest, KeyframesAtTheStartAndTheEndOfAnUnchainedSequenceFireOnce) {
    addSequence(0, "A", 1.0f)
        ->setCallbackChannel(channel({
            {0.0f, CCBKeyframe::makeCallback("hit", 1)},
            {1.0f, CCBKeyframe::makeCallback("jump", 2)},
        }));
    manager->runAnimationsForSequenceNamed("A");
    EXPECT_EQ(during(1), Journal{"root.hit"});
    EXPECT_EQ(during(3), Journal{});
    // The fifth frame, which reaches 1.0 s.
    EXPECT_EQ(during(1), Journal{"owner.jump"});
    EXPECT_EQ(during(12), Journal{});
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "A");
}

// The pitch, pan and gain written in the keyframes differ from 1, 0 and 1 on purpose. Were they
// passed on, the first entry would read "once 2 -1 0.5".
TEST_F(TimelineChannelsTest, SoundsPlayOnTimeAtPitchOnePanZeroGainOne) {
    addSequence(0, "A", 1.0f)
        ->setSoundChannel(channel({
            {0.25f, CCBKeyframe::makeSound("/sounds/a.wav", 2.0f, -1.0f, 0.5f)},
            {0.25f, CCBKeyframe::makeSound("/sounds/b.wav", 1.0f, 0.0f, 1.0f)},
            {0.75f, CCBKeyframe::makeSound("/sounds/c.wav", 0.5f, 1.0f, 0.1f)},
        }));
    manager->runAnimationsForSequenceNamed("A");
    EXPECT_EQ(during(1), Journal{});
    // Two keys at one time play in the same frame, in the order of the channel.
    EXPECT_EQ(during(1), (Journal{"play /sounds/a.wav once 1 0 1", "play /sounds/b.wav once 1 0 1"}));
    EXPECT_EQ(during(2), (Journal{"play /sounds/c.wav once 1 0 1"}));
    EXPECT_EQ(during(6), Journal{});
}

// The single frame before B starts passes no time, so the sound at 0.5 s is still pending. The
// eight frames afterwards cover 1.75 s, enough for it to be heard if it had survived.
TEST_F(TimelineChannelsTest, StartingAnotherSequenceSilencesPendingSounds) {
    addSequence(0, "A", 1.0f)->setSoundChannel(channel({{0.5f, CCBKeyframe::makeSound("/a.wav", 1, 0, 1)}}));
    addSequence(1, "B", 1.0f);
    manager->runAnimationsForSequenceNamed("A");
    frames(1);
    manager->runAnimationsForSequenceNamed("B");
    EXPECT_EQ(during(8), Journal{});
}

// In this mode a callback is looked up in a table under its target number and name, as in
// "2:jump". Root and owner could both resolve these names, so an entry from either in the journal
// would mean that the resolvers had been used.
TEST_F(TimelineChannelsTest, ScriptControlledDocumentsTakeCallbacksFromTheScriptTable) {
    manager->setScriptControlled(true);
    CCBSequenceProperty* callbacks = channel({
        {0.0f, CCBKeyframe::makeCallback("hit", 1)},
        {0.25f, CCBKeyframe::makeCallback("jump", 2)},
    });
    // Nothing fills the table by default, and the resolvers are not asked.
    EXPECT_EQ(manager->actionForCallbackChannel(channel({{0.0f, CCBKeyframe::makeCallback("hit", 1)}})), nullptr);

    // Only the second key gets an entry. The first, "1:hit", stays unresolved and is skipped
    // without holding up the one after it.
    manager->setCallFunc(CallFunc::create([this] { journal.push_back("script.jump"); }), "2:jump");
    addSequence(0, "A", 1.0f)->setCallbackChannel(callbacks);
    manager->runAnimationsForSequenceNamed("A");
    EXPECT_EQ(during(6), (Journal{"script.jump"}));
}

}  // namespace
