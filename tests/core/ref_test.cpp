/*
 * Checks reference counting end to end: when pools, vectors and maps retain and release, and how
 * log lines are cut and delivered. The fixture points a global at its own list, and each tracked
 * object appends its id there as it dies, so the tests can compare both the counts and the order
 * of deaths. Objects start with one reference, which a test either hands to the pool with
 * autorelease or gives up itself with release. The log test stands apart and compares what a sink
 * receives with what reaches stderr.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Log.h"
#include "engine/core/Map.h"
#include "engine/core/Vector.h"

using namespace engine;

namespace {

// Records the order in which tracked objects die.
std::vector<int>* g_refDeaths = nullptr;

class Tracked : public Ref {
public:
    explicit Tracked(int id, bool autoreleaseOnDeath = false) : id(id), _autoreleaseOnDeath(autoreleaseOnDeath) {}
    // Records its own id before queuing the new object. That object is built with the flag off, so
    // the chain ends after one step.
    ~Tracked() override {
        if (g_refDeaths) g_refDeaths->push_back(id);
        if (_autoreleaseOnDeath) {
            // A destructor that autoreleases a new object during a clear.
            (new Tracked(id * 10))->autorelease();
        }
    }
    int id;

private:
    bool _autoreleaseOnDeath;
};

class RefTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_refDeaths = &deaths;
        pool()->clear();
    }
    // The first clear can run destructors that queue further objects, and the second releases
    // those. The global is reset last because these deaths still write to the list, which goes
    // away with the fixture.
    void TearDown() override {
        pool()->clear();
        pool()->clear();
        g_refDeaths = nullptr;
    }
    // Asks the stack afresh on each call, so the answer follows a nested pool.
    static ReleasePool* pool() { return ReleasePoolStack::getInstance()->getCurrentPool(); }
    std::vector<int> deaths;
};

}  // namespace

TEST_F(RefTest, PoolReleasesInAutoreleaseOrderAndHonoursDoubleEntries) {
    auto* a = new Tracked(1);
    auto* b = new Tracked(2);
    auto* c = new Tracked(3);
    a->autorelease();
    b->autorelease();
    c->autorelease();
    // Autoreleased twice and retained once: listed twice, two releases.
    b->autorelease();
    b->retain();
    EXPECT_EQ(b->getReferenceCount(), 2u);
    EXPECT_EQ(pool()->getObjectCount(), 4u);

    // The pool holds 1, 2, 3, 2. Object 2 drops from two references to one at its first entry and
    // dies at its second, after 3.
    pool()->clear();
    EXPECT_EQ(deaths, (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(pool()->getObjectCount(), 0u);
}

TEST_F(RefTest, RetainedObjectOutlivesTheFrame) {
    auto* a = new Tracked(7);
    a->autorelease();
    a->retain();
    pool()->clear();
    EXPECT_TRUE(deaths.empty());
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();
    EXPECT_EQ(deaths, (std::vector<int>{7}));
}

TEST_F(RefTest, ObjectIdsGrowByOne) {
    auto* a = new Tracked(1);
    auto* b = new Tracked(2);
    EXPECT_EQ(b->getObjectID(), a->getObjectID() + 1);
    EXPECT_EQ(a->_scriptID, 0);
    EXPECT_EQ(a->_scriptObject, nullptr);
    a->release();
    b->release();
}

TEST_F(RefTest, DestructorAutoreleasingDuringClearLandsInNextClear) {
    (new Tracked(4, /*autoreleaseOnDeath=*/true))->autorelease();
    pool()->clear();
    EXPECT_EQ(deaths, (std::vector<int>{4}));
    EXPECT_EQ(pool()->getObjectCount(), 1u);
    pool()->clear();
    EXPECT_EQ(deaths, (std::vector<int>{4, 40}));
}

TEST_F(RefTest, NestedPoolIsCurrentUntilDestroyed) {
    ReleasePool* outer = pool();
    {
        ReleasePool inner("inner");
        EXPECT_EQ(pool(), &inner);
        (new Tracked(5))->autorelease();
    }
    EXPECT_EQ(deaths, (std::vector<int>{5}));
    EXPECT_EQ(pool(), outer);
}

TEST_F(RefTest, VectorKeepsOneReferencePerSlot) {
    auto* a = new Tracked(1);
    {
        Vector<Tracked*> v;
        v.pushBack(a);
        v.pushBack(a);
        // One reference from the test plus one for each of the two slots.
        EXPECT_EQ(a->getReferenceCount(), 3u);
        Vector<Tracked*>& same = v;
        v = same;  // self-assignment changes nothing
        EXPECT_EQ(a->getReferenceCount(), 3u);
        EXPECT_EQ(v.size(), 2u);
        v.erase(0);
        EXPECT_EQ(a->getReferenceCount(), 2u);

        Vector<Tracked*> copy;
        copy = v;
        EXPECT_EQ(a->getReferenceCount(), 3u);
    }
    // Both vectors are gone here, so only the test's own reference is left.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();
}

TEST_F(RefTest, VectorAssignmentSharingTheOnlyHolderKeepsObjectsAlive) {
    auto* a = new Tracked(1);
    Vector<Tracked*> v;
    v.pushBack(a);
    a->release();  // v is the only holder
    Vector<Tracked*> other;
    other.pushBack(a);
    v = other;  // retains before releasing the old contents
    EXPECT_TRUE(deaths.empty());
    EXPECT_EQ(a->getReferenceCount(), 2u);
}

TEST_F(RefTest, MapReplacesValuesRetainingTheNewBeforeReleasingTheOld) {
    auto* a = new Tracked(1);
    auto* b = new Tracked(2);
    Map<std::string, Tracked*> m;
    m.insert("k", a);
    m.insert("k", b);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    EXPECT_EQ(m.at("k"), b);

    // Re-inserting an object that only the map holds must not free it.
    b->release();
    // The map's reference is now the only one, so releasing the old value first would free b
    // before it could be retained.
    m.insert("k", b);
    EXPECT_TRUE(deaths.empty());
    EXPECT_EQ(b->getReferenceCount(), 1u);

    EXPECT_EQ(m.erase("k"), 1u);
    EXPECT_EQ(m.erase("k"), 0u);
    // Only b has died, as the test still holds a.
    EXPECT_EQ(deaths, (std::vector<int>{2}));
    a->release();
}

namespace {
class RefLogSink : public LogSink {
public:
    void logLine(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};
}  // namespace

TEST(LogTest, LongLinesAreCutBeforeTheNewline) {
    RefLogSink sink;
    setLogSink(&sink);
    std::string longText(kMaxLogLength + 100, 'x');
    testing::internal::CaptureStderr();
    log("%s", longText.c_str());
    log("short %d", 5);
    std::string out = testing::internal::GetCapturedStderr();
    // The sink is a local, so it is unhooked before an assertion below can return early.
    setLogSink(nullptr);

    ASSERT_EQ(sink.lines.size(), 2u);
    // The newline is added after the cut, so it comes on top of the limit.
    EXPECT_EQ(sink.lines[0].size(), kMaxLogLength + 1);
    EXPECT_EQ(sink.lines[0].back(), '\n');
    EXPECT_EQ(sink.lines[0].find('\0'), std::string::npos);
    EXPECT_EQ(sink.lines[1], "short 5\n");
    // The prefix goes to stderr only and does not count towards the limit.
    EXPECT_EQ(out, "engine: " + std::string(kMaxLogLength, 'x') + "\nengine: short 5\n");
}
