/*
 * Checks how the text input dispatcher passes its single keyboard attachment between delegates and
 * routes text and keyboard notices to them. The delegates append what they hear to one shared
 * list, so a test can compare the order of calls across several of them. A test builds its fields,
 * drives them through attach, detach and dispatch calls, then takes the list, which empties it.
 * The dispatcher is a shared instance that outlives a test, so the next test relies on destroyed
 * fields having left it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/TextInputDispatcher.h"

using namespace engine;

namespace {

// Shared by the fields rather than held in each, so calls to different delegates keep their order
// and the record of a destroyed field can still be read.
std::vector<std::string> g_imeCalls;

// A delegate that records every call as "<name>.<call>" and agrees to
// attach and detach as told.
class Field : public TextInputDelegate {
public:
    explicit Field(std::string name) : _name(std::move(name)) {}

    bool allowAttach = true;
    bool allowDetach = true;
    std::string text;

protected:
    bool canAttachWithIME() override { return allowAttach; }
    bool canDetachWithIME() override { return allowDetach; }
    void didAttachWithIME() override { record("didAttach"); }
    void didDetachWithIME() override { record("didDetach"); }
    void insertText(const char* t, std::size_t length) override {
        text.append(t, length);
        record("insert:" + std::string(t, length));
    }
    void deleteBackward() override { record("delete"); }
    const std::string& getContentText() override { return text; }
    void keyboardWillShow(KeyboardNotificationInfo& info) override {
        // The cast drops the fraction, so 2.0f is recorded as "willShow:2" rather than with
        // to_string's six decimals.
        record("willShow:" + std::to_string(static_cast<int>(info.duration)));
    }
    void keyboardDidHide(KeyboardNotificationInfo&) override { record("didHide"); }

private:
    void record(const std::string& call) { g_imeCalls.push_back(_name + "." + call); }
    std::string _name;
};

class TextInputTest : public ::testing::Test {
protected:
    void SetUp() override { g_imeCalls.clear(); }
    std::vector<std::string> calls() {
        // Swapping with an empty vector hands the record over and clears it, so a bare calls()
        // discards what the setup produced.
        std::vector<std::string> out;
        out.swap(g_imeCalls);
        return out;
    }
    TextInputDispatcher* ime = TextInputDispatcher::getInstance();
};

TEST_F(TextInputTest, OneDelegateAtATimeTakesTheKeyboardWhenBothSidesAgree) {
    Field a("a");
    Field b("b");
    EXPECT_FALSE(ime->isAnyDelegateAttachedWithIME());
    EXPECT_FALSE(b.detachWithIME());  // not attached

    EXPECT_TRUE(a.attachWithIME());
    EXPECT_TRUE(a.attachWithIME());  // again: no calls
    a.allowDetach = false;
    EXPECT_FALSE(b.attachWithIME());  // a holds on
    a.allowDetach = true;
    b.allowAttach = false;
    EXPECT_FALSE(b.attachWithIME());  // b declines
    b.allowAttach = true;
    EXPECT_TRUE(b.attachWithIME());
    EXPECT_EQ(ime->getAttachedDelegate(), &b);

    b.allowDetach = false;
    EXPECT_FALSE(b.detachWithIME());
    b.allowDetach = true;
    EXPECT_TRUE(b.detachWithIME());
    // Refused attempts leave no entry, and in the handover the old holder hears its detach before
    // the new one hears its attach.
    EXPECT_EQ(calls(), (std::vector<std::string>{"a.didAttach", "a.didDetach", "b.didAttach", "b.didDetach"}));
}

TEST_F(TextInputTest, TextGoesToTheAttachedDelegateAndNoticesToEveryDelegateInOrder) {
    Field a("a");
    Field b("b");
    ime->dispatchInsertText("lost", 4);  // nobody attached
    ime->dispatchDeleteBackward();
    ASSERT_TRUE(b.attachWithIME());
    calls();

    ime->dispatchInsertText("hi", 2);
    ime->dispatchInsertText("ignored", 0);
    ime->dispatchInsertText(nullptr, 3);
    ime->dispatchDeleteBackward();
    KeyboardNotificationInfo info;
    info.duration = 2.0f;
    ime->dispatchKeyboardWillShow(info);
    ime->dispatchKeyboardDidHide(info);
    EXPECT_EQ(calls(), (std::vector<std::string>{"b.insert:hi", "b.delete", "a.willShow:2", "b.willShow:2", "a.didHide",
                                                 "b.didHide"}));
    // Field's deleteBackward records the call without touching the text, so "hi" is still whole.
    EXPECT_EQ(ime->getContentText(), "hi");
}

TEST_F(TextInputTest, ADestroyedDelegateLeavesTheDispatcherAndItsAttachment) {
    auto field = std::make_unique<Field>("gone");
    ASSERT_TRUE(field->attachWithIME());
    // Kept for comparison alone: after the reset it dangles and must not be dereferenced.
    const TextInputDelegate* address = field.get();
    field.reset();
    EXPECT_FALSE(ime->hasDelegate(address));
    EXPECT_FALSE(ime->isAnyDelegateAttachedWithIME());
    ime->dispatchInsertText("x", 1);
    KeyboardNotificationInfo info;
    ime->dispatchKeyboardWillShow(info);
    EXPECT_EQ(calls(), (std::vector<std::string>{"gone.didAttach"}));
    EXPECT_EQ(ime->getContentText(), "");
}

}  // namespace
