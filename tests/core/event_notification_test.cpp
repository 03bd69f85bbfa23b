/*
 * Checks the notification center: how posts are matched to observers by name and sender, how
 * duplicates and removals are handled, and what happens when callbacks change the observers during
 * a post. Listener targets write each call into a global list, which the tests read and empty
 * after a post. The center is a singleton shared by all tests, so the fixture removes its targets'
 * observers at the end and checks that none remain.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/__NotificationCenter.h"

using namespace engine;

namespace {

std::vector<std::string> g_heard;

// An observer target that writes "<name>(<sender name>)" for every call.
class Listener : public Ref {
public:
    // The caller owns the one reference from new. The object is not autoreleased, so someone has
    // to release it by hand.
    static Listener* make(const std::string& name) { return new Listener(name); }

    void onNote(Ref* sender) {
        g_heard.push_back(_name + "(" + nameOf(sender) + ")");
        // Runs after the entry is written, so a callback that changes the observers is already on
        // record.
        if (also) also();
    }
    // Writes a different text, so a call through this selector can be told from one through
    // onNote.
    void onOther(Ref*) { g_heard.push_back(_name + ":other"); }

    static std::string nameOf(Ref* ref) {
        // The cast gives null both for a null sender and for one that is not a Listener, and
        // either is written as "-".
        auto* listener = dynamic_cast<Listener*>(ref);
        return listener != nullptr ? listener->_name : "-";
    }

    std::function<void()> also;

private:
    explicit Listener(std::string name) : _name(std::move(name)) {}
    std::string _name;
};

class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override { g_heard.clear(); }
    void TearDown() override {
        for (Listener* target : owned) {
            // Observers go before the test's reference does, so the center keeps none for a target
            // that may be freed by the release.
            center->removeAllObservers(target);
            target->release();
        }
        // A leftover observer would be called in later tests as well, because they use the same
        // center.
        EXPECT_EQ(center->getObserverCount(), 0);
        ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }
    Listener* target(const std::string& name) {
        owned.push_back(Listener::make(name));
        return owned.back();
    }
    void observe(Listener* t, const std::string& name, Ref* sender) {
        center->addObserver(t, notificationSelector(&Listener::onNote), name, sender);
    }
    std::vector<std::string> heard() {
        std::vector<std::string> out;
        out.swap(g_heard);
        return out;
    }

    __NotificationCenter* center = __NotificationCenter::getInstance();
    std::vector<Listener*> owned;
};

// An observer with a sender hears posts from that sender or from none, and one without hears every
// post of its name. A post from s therefore skips the observer waiting for "o" and gives "a(s)"
// and "b(s)".
TEST_F(NotificationTest, SenderFiltersDecideWhoHearsAPost) {
    Listener* s = target("s");
    Listener* other = target("o");
    Listener* a = target("a");
    Listener* b = target("b");
    observe(a, "note", s);
    observe(a, "note", other);  // same target and name, another sender: a second observer
    observe(b, "note", nullptr);
    // This name is never posted, so a second entry for b would mean that names were mixed up.
    observe(b, "elsewhere", nullptr);

    struct Case {
        const char* name;
        Ref* sender;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // A post without a sender reaches all and hands each its own sender.
        {"no sender", nullptr, {"a(s)", "a(o)", "b(-)"}},
        {"sender s", s, {"a(s)", "b(s)"}},
        {"a stranger", b, {"b(b)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        center->postNotification("note", c.sender);
        EXPECT_EQ(heard(), c.expected);
    }
    center->postNotification("nobody listens");
    EXPECT_TRUE(heard().empty());
}

TEST_F(NotificationTest, DuplicatesAreIgnoredAndRemovalTakesTheFirstMatchOnly) {
    Listener* s = target("s");
    Listener* a = target("a");
    Listener* b = target("b");
    observe(a, "note", nullptr);
    center->addObserver(a, notificationSelector(&Listener::onOther), "note", nullptr);  // same triple: ignored
    observe(a, "note", s);
    observe(b, "note", nullptr);
    observe(a, "other", nullptr);
    // Four remain: a without a sender, a for s, b, and a under "other". The selector does not
    // count in the comparison, so the onOther attempt added nothing.
    EXPECT_EQ(center->getObserverCount(), 4);

    center->removeObserver(a, "note");
    center->postNotification("note", s);
    // The first match, a without a sender, is gone, but a for s is still there. Had both been
    // kept, "a(s)" would appear twice; had both been removed, not at all.
    EXPECT_EQ(heard(), (std::vector<std::string>{"a(s)", "b(s)"}));

    center->removeObserver(b, "missing");
    // The two left for this target are "note" from s and "other"; asking again finds none.
    EXPECT_EQ(center->removeAllObservers(a), 2);
    EXPECT_EQ(center->removeAllObservers(a), 0);
    center->postNotification("note");
    EXPECT_EQ(heard(), (std::vector<std::string>{"b(-)"}));
}

TEST_F(NotificationTest, APostCallsTheObserversItStartedWith) {
    Listener* first = target("first");
    Listener* second = target("second");
    Listener* late = target("late");
    observe(first, "note", nullptr);
    observe(second, "note", nullptr);
    // Both changes come in the middle of the post, yet it still calls "second" and leaves "late"
    // for the next one.
    first->also = [&] {
        center->removeAllObservers(second);
        observe(late, "note", nullptr);
    };
    center->postNotification("note");
    EXPECT_EQ(heard(), (std::vector<std::string>{"first(-)", "second(-)"}));
    first->also = nullptr;
    center->postNotification("note");
    EXPECT_EQ(heard(), (std::vector<std::string>{"first(-)", "late(-)"}));
}

TEST_F(NotificationTest, ATargetFreedByAnEarlierCallbackLivesUntilThePostEnds) {
    Listener* closer = target("closer");
    // Kept out of `owned`, since the callback releases it and the tear-down would otherwise do so
    // again.
    Listener* doomed = Listener::make("doomed");  // owned by the test until the callback
    observe(closer, "note", nullptr);
    observe(doomed, "note", nullptr);
    closer->also = [&] {
        // What a layer does when it leaves the stage and is freed.
        center->removeAllObservers(doomed);
        // Gives up the test's only reference before "doomed" has been called. The post has to keep
        // the target alive itself, because its callback still reads the name.
        doomed->release();
    };
    center->postNotification("note");
    EXPECT_EQ(heard(), (std::vector<std::string>{"closer(-)", "doomed(-)"}));
}

}  // namespace
