// CArray, __String, __Array, formatString, Data, ObjectFactory
// and the script engine holder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ApplicationProtocol.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/CArray.h"
#include "engine/core/Data.h"
#include "engine/core/DataVisitor.h"
#include "engine/core/ObjectFactory.h"
#include "engine/core/Ref.h"
#include "engine/core/ScriptEngineManager.h"
#include "engine/core/StringFormat.h"
#include "engine/core/__Array.h"
#include "engine/core/__String.h"

using namespace engine;

namespace {

// Checks the reference-counted containers, the formatting and data helpers, the object registry
// and the script engine holder, mostly by counting references and by watching when objects die.
// Item destructors append their ids through this pointer, which SetUp aims at the fixture's
// `deaths` vector and TearDown sets back to null. The tests also share the current release pool,
// which is cleared before and after each of them. The registry and the engine holder are
// process-wide, so a test that installs an engine also has to get rid of it.
std::vector<int>* g_legacyDeaths = nullptr;

// A plain Ref that is not Clonable and records its death.
class Item : public Ref {
public:
    // A new Item starts with one reference, held by whoever called new, so a test that makes one
    // has to release or autorelease it.
    explicit Item(int id) : id(id) {}
    ~Item() override {
        // The pointer is null outside a running test, so an Item that dies then is not recorded.
        if (g_legacyDeaths) g_legacyDeaths->push_back(id);
    }
    int id;
};

// Gives each test an empty pool and a death log of its own, since gtest builds a new fixture
// object per test.
class LegacyTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_legacyDeaths = &deaths;
        // Drops whatever earlier code left in the pool, so that later clears and counts concern
        // this test's objects alone.
        pool()->clear();
    }
    void TearDown() override {
        // This comes before the pointer is reset, so Items that die with the pool can still write
        // to `deaths`, which lives as long as the fixture.
        pool()->clear();
        // Left set, the pointer would dangle once the fixture is destroyed, and the next Item to
        // die would write into freed memory.
        g_legacyDeaths = nullptr;
    }
    // Looked up on each call and not stored, because the application test below tears the pools
    // down and TearDown then needs whichever pool is current.
    static ReleasePool* pool() { return ReleasePoolStack::getInstance()->getCurrentPool(); }
    // Ids in order of death, so that tests can check the order as well as the number.
    std::vector<int> deaths;
};

// Copies the slots in use, and not the spare ones up to the capacity. The pointers are not
// retained, so the result is good for comparing only while the objects live.
std::vector<Ref*> contents(const CArray* array) { return std::vector<Ref*>(array->items, array->items + array->count); }

// ---------------------------------------------------------------------------
// CArray

TEST_F(LegacyTest, CArrayNewCapacity) {
    struct Case {
        int requested;
        int capacity;
    };
    // Zero and negative requests fall back to a capacity of 7, while the positive ones are taken
    // as they are: -3 gives 7, but 1 gives 1.
    const Case cases[] = {{0, 7}, {-3, 7}, {1, 1}, {7, 7}, {10, 10}, {100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        CArray* array = carrayNew(c.requested);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->count, 0);
        EXPECT_EQ(array->capacity, c.capacity);
        // Slots not yet in use read as null from the start.
        for (int i = 0; i < array->capacity; ++i) EXPECT_EQ(array->items[i], nullptr);
        carrayFree(array);
        // carrayFree also resets the caller's pointer, so the variable does not keep a stale
        // address.
        EXPECT_EQ(array, nullptr);
    }
    CArray* none = nullptr;
    carrayFree(none);  // a null pointer does nothing
    EXPECT_EQ(none, nullptr);
}

// Starting from capacity 1, five appends give 1, 2, 4, 4, 8: the third needs 3 slots where 2
// exist, and the fifth needs 5 where 4 exist. Starting from 0 means starting from 7, so the eighth
// append makes 14 and the fifteenth 28.
TEST_F(LegacyTest, CArrayGrowthThroughResizingAppend) {
    struct Case {
        int initial;
        int appended;
        int capacity;
    };
    // The capacity doubles whenever count + 1 no longer fits.
    const Case cases[] = {{0, 7, 7}, {0, 8, 14}, {0, 15, 28}, {1, 1, 1}, {1, 2, 2}, {1, 3, 4}, {1, 5, 8}, {3, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.initial << " + " << c.appended);
        CArray* array = carrayNew(c.initial);
        std::vector<Item*> items;
        for (int i = 0; i < c.appended; ++i) {
            items.push_back(new Item(i));
            // The test keeps its own reference beside the array's, which is why the count is
            // checked as 2 below.
            carrayAppendWithResize(array, items.back());
        }
        EXPECT_EQ(array->count, c.appended);
        EXPECT_EQ(array->capacity, c.capacity);
        for (int i = 0; i < c.appended; ++i) {
            EXPECT_EQ(array->items[i], items[static_cast<std::size_t>(i)]);
            EXPECT_EQ(items[static_cast<std::size_t>(i)]->getReferenceCount(), 2u);  // retained by the array
        }
        // Gives up the test's references. The array's are now the last ones, so nothing may die
        // until the array is freed.
        for (Item* item : items) item->release();
        EXPECT_TRUE(deaths.empty());
        carrayFree(array);
        EXPECT_EQ(deaths.size(), static_cast<std::size_t>(c.appended));
        // The log is shared by all rows of the table, so without this the next row would count
        // these deaths again.
        deaths.clear();
    }
}

// The capacity doubles until count + extra fits. With 7 slots all used and 10 more wanted, 17 are
// needed, so 7 goes to 14 and then 28. With 3 used and 4 wanted, exactly 7 are needed and nothing
// grows.
TEST_F(LegacyTest, CArrayEnsureExtraCapacityAndDouble) {
    struct Case {
        int capacity;
        int count;
        int extra;
        int expected;
    };
    const Case cases[] = {{7, 0, 7, 7}, {7, 0, 8, 14}, {7, 7, 10, 28}, {7, 3, 4, 7}, {2, 2, 1, 4}, {2, 1, 100, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << "/" << c.count << "+" << c.extra);
        CArray* array = carrayNew(c.capacity);
        auto* item = new Item(1);
        // Puts the same item in several slots, and each slot takes a reference of its own. The
        // rows keep the count within the capacity, so the plain append has room.
        for (int i = 0; i < c.count; ++i) carrayAppend(array, item);
        carrayEnsureExtraCapacity(array, c.extra);
        EXPECT_EQ(array->capacity, c.expected);
        EXPECT_EQ(array->count, c.count);
        // Doubles without asking whether the room is needed, unlike the call above.
        carrayDoubleCapacity(array);
        EXPECT_EQ(array->capacity, c.expected * 2);
        // The stored pointers must survive both enlargements of the buffer.
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(array->items[i], item);
        carrayFree(array);
        // Freeing gives back one reference per slot, duplicates included, which leaves just the
        // one from new.
        EXPECT_EQ(item->getReferenceCount(), 1u);
        item->release();
    }
}

// Covers both values of the release flag. In either case the later items close the gap and keep
// their order.
TEST_F(LegacyTest, CArrayRemoveAtIndexMovesLaterItemsDownAndReleasesOnce) {
    auto* a = new Item(1);
    auto* b = new Item(2);
    auto* c = new Item(3);
    // Asking for 0 gives 7 slots, so the three plain appends fit.
    CArray* array = carrayNew(0);
    carrayAppend(array, a);
    carrayAppend(array, b);
    carrayAppend(array, c);

    carrayRemoveAtIndex(array, 1, true);
    EXPECT_EQ(contents(array), (std::vector<Ref*>{a, c}));
    EXPECT_EQ(b->getReferenceCount(), 1u);  // released once
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_EQ(c->getReferenceCount(), 2u);

    // Without the release flag the reference goes to the caller.
    carrayRemoveAtIndex(array, 0, false);
    EXPECT_EQ(contents(array), (std::vector<Ref*>{c}));
    // The slot is gone but its reference is not: the count is still the one from new plus the one
    // the array held.
    EXPECT_EQ(a->getReferenceCount(), 2u);
    // Gives back the reference taken over from the array. Without this, `a` would outlive the
    // final loop and the death count would be 2.
    a->release();

    carrayFree(array);
    for (Item* item : {a, b, c}) item->release();
    EXPECT_EQ(deaths.size(), 3u);
}

// Lookup compares addresses and answers with the first match, or -1 when there is none.
TEST_F(LegacyTest, CArrayIndexOfContainsAndRemoveObject) {
    auto* a = new Item(1);
    auto* b = new Item(2);
    auto* absent = new Item(9);
    CArray* array = carrayNew(2);
    carrayAppendWithResize(array, a);
    carrayAppendWithResize(array, b);
    // The array now holds two references to `a`, which with the test's own makes three. This
    // append also outgrows the two slots asked for.
    carrayAppendWithResize(array, a);  // a twice

    struct Case {
        Ref* object;
        int index;
    };
    // `a` sits at 0 and 2 and is reported at 0. Null gives -1 as well, since no slot in use holds
    // it.
    const Case cases[] = {{a, 0}, {b, 1}, {absent, -1}, {nullptr, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(carrayIndexOf(array, c.object), c.index);
        EXPECT_EQ(carrayContains(array, c.object), c.index != -1);
    }

    carrayRemoveObject(array, absent, true);  // absent: nothing
    EXPECT_EQ(contents(array), (std::vector<Ref*>{a, b, a}));
    // An object that was not found must not be released: its one reference belongs to the test,
    // and losing it would destroy the object here.
    EXPECT_EQ(absent->getReferenceCount(), 1u);

    carrayRemoveObject(array, a, true);  // first occurrence only
    EXPECT_EQ(contents(array), (std::vector<Ref*>{b, a}));
    // Down from three to two: the test's own reference and the one for the slot that remains.
    EXPECT_EQ(a->getReferenceCount(), 2u);

    carrayFree(array);
    for (Item* item : {a, b, absent}) {
        EXPECT_EQ(item->getReferenceCount(), 1u);
        item->release();
    }
}

// Follows the counts of items that sit in two arrays at once. Appending retains for the target
// array and leaves the source as it was.
TEST_F(LegacyTest, CArrayAppendArrayAndRemoveArray) {
    auto* a = new Item(1);
    auto* b = new Item(2);
    auto* c = new Item(3);
    CArray* first = carrayNew(1);
    CArray* second = carrayNew(0);
    carrayAppendWithResize(first, a);
    carrayAppendWithResize(second, b);
    carrayAppendWithResize(second, c);

    carrayAppendArrayWithResize(first, second);
    EXPECT_EQ(contents(first), (std::vector<Ref*>{a, b, c}));
    // Three items have to fit where there was room for 1, so the capacity doubles to 2 and then to
    // 4.
    EXPECT_EQ(first->capacity, 4);
    // One reference from new, one from `second` and one from `first`.
    EXPECT_EQ(b->getReferenceCount(), 3u);

    carrayAppendArrayWithResize(first, first);  // itself
    // Just the three items present at the start are copied. A loop that read the count again after
    // each append would never reach the end, and the buffer also has to grow from 4 slots during
    // the call.
    EXPECT_EQ(contents(first), (std::vector<Ref*>{a, b, c, a, b, c}));

    carrayRemoveArray(first, second);  // once each
    // Removing b from {a, b, c, a, b, c} leaves {a, c, a, b, c}, and removing c then leaves {a, a,
    // b, c}. The first match goes each time, so the later copies stay.
    EXPECT_EQ(contents(first), (std::vector<Ref*>{a, a, b, c}));
    // Appending to itself had raised this to 4, and the removal took one back.
    EXPECT_EQ(b->getReferenceCount(), 3u);

    carrayFree(first);
    carrayFree(second);
    for (Item* item : {a, b, c}) {
        EXPECT_EQ(item->getReferenceCount(), 1u);
        item->release();
    }
}

// The order matters to destructors that depend on one another: the item added last dies first.
TEST_F(LegacyTest, CArrayRemoveAllReleasesFromLastToFirst) {
    CArray* array = carrayNew(0);
    for (int id = 1; id <= 4; ++id) {
        auto* item = new Item(id);
        carrayAppendWithResize(array, item);
        // Leaves the array as sole owner, so that each item dies at the moment the array lets go
        // of it and the log shows the order.
        item->release();
    }
    carrayRemoveAll(array);
    EXPECT_EQ(array->count, 0);
    EXPECT_EQ(deaths, (std::vector<int>{4, 3, 2, 1}));
    // Emptying the array keeps its buffer for later appends.
    EXPECT_EQ(array->capacity, 7);
    carrayFree(array);
}

// ---------------------------------------------------------------------------
// __String

TEST_F(LegacyTest, StringIsEqual) {
    __String* abc = __String::create("abc");
    __Array* array = __Array::create();
    struct Case {
        const char* name;
        const Ref* other;
        bool equal;
    };
    // Covers a shared prefix in both directions (`abcd` and `ab`), a difference in the last byte,
    // objects of other classes, and null. The last two kinds must give false and not fail.
    const Case cases[] = {
        {"abc", __String::create("abc"), true},
        {"itself", abc, true},
        {"abcd", __String::create("abcd"), false},
        {"ab", __String::create("ab"), false},
        {"abd", __String::create("abd"), false},
        {"empty", __String::create(""), false},
        {"array", array, false},
        {"plain ref", new Item(1), false},
        {"null", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(abc->isEqual(c.other), c.equal);
    }
    // Row 7 is the Item made with plain new, which no pool owns. The index is written out, so a
    // row added above it must move it along.
    const_cast<Ref*>(cases[7].other)->release();

    // Same length and bytes, embedded zero bytes included.
    __String* zero1 = __String::create(std::string("a\0b", 3));
    // The explicit length 3 keeps the part after the zero byte. A comparison that stopped at that
    // byte would see "a" on both sides and call these two equal.
    __String* zero2 = __String::create(std::string("a\0c", 3));
    EXPECT_FALSE(zero1->isEqual(zero2));
    EXPECT_TRUE(zero1->isEqual(__String::create(std::string("a\0b", 3))));
}

// Both create and clone return autoreleased objects with text of their own, so a caller who wants
// to keep one past the next clearing of the pool has to retain it.
TEST_F(LegacyTest, StringCreateCompareAndClone) {
    std::string text = "hello";
    __String* s = __String::create(text);
    text[0] = 'j';  // a copy was taken
    EXPECT_STREQ(s->getCString(), "hello");
    EXPECT_EQ(s->length(), 5);
    EXPECT_TRUE(pool()->contains(s));  // autoreleased
    // Being in the pool adds no reference: the single one is what the pool will release.
    EXPECT_EQ(s->getReferenceCount(), 1u);

    // Zero stands for equal text, and otherwise just the sign is checked, so no particular size of
    // result may be relied on.
    EXPECT_EQ(s->compare("hello"), 0);
    EXPECT_LT(s->compare("world"), 0);
    EXPECT_GT(s->compare("abc"), 0);

    __String* copy = s->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, s);
    EXPECT_EQ(copy->_string, "hello");
    EXPECT_TRUE(pool()->contains(copy));
    EXPECT_TRUE(copy->isEqual(s));

    // Through the Clonable interface too.
    Clonable* clonable = s;
    // The cast proves that the call through the interface still makes a real __String. It yields
    // null for any other class.
    auto* viaBase = dynamic_cast<__String*>(clonable->clone());
    ASSERT_NE(viaBase, nullptr);
    EXPECT_EQ(viaBase->_string, "hello");
}

class RecordingVisitor : public DataVisitor {
public:
    // Reached by kinds that have no more specific operation in the visitor.
    void visitObject(const Ref* object) override { seen.push_back("object"); }
    void visit(const __String* value) override { seen.push_back("string:" + value->_string); }
    // One entry per visit, in call order.
    std::vector<std::string> seen;
};

// acceptVisitor lets the object choose the operation, so the caller needs no type test. A string
// arrives as a string with its text at hand, an array as a plain object.
TEST_F(LegacyTest, AcceptVisitorHandsTheObjectToItsKindOfOperation) {
    RecordingVisitor visitor;
    __String::create("x")->acceptVisitor(visitor);
    __Array::create()->acceptVisitor(visitor);  // default: forwarded to visitObject
    EXPECT_EQ(visitor.seen, (std::vector<std::string>{"string:x", "object"}));
}

// ---------------------------------------------------------------------------
// __Array

TEST_F(LegacyTest, ArrayCreateAndCapacity) {
    struct Case {
        int requested;
        int capacity;
    };
    // The same rule as for carrayNew: 0 becomes 7 and positive requests stand.
    const Case cases[] = {{0, 7}, {1, 1}, {20, 20}};
    for (const Case& c : cases) {
        __Array* array = __Array::createWithCapacity(c.requested);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->data->capacity, c.capacity);
        EXPECT_EQ(array->count(), 0);
        EXPECT_TRUE(pool()->contains(array));
    }
    EXPECT_EQ(__Array::create()->data->capacity, 7);
}

// Follows two items through two arrays until the last owner lets go, to show which release
// destroys which item.
TEST_F(LegacyTest, ArrayAddRemoveAndRelease) {
    auto* a = new Item(1);
    auto* b = new Item(2);
    auto* array = __Array::create();
    // Keeps `array` alive when the pool is cleared further down, which takes away just the pool's
    // reference.
    array->retain();
    array->addObject(a);
    array->addObject(b);
    EXPECT_EQ(array->count(), 2);
    EXPECT_EQ(array->getObjectAtIndex(0), a);
    EXPECT_EQ(array->getObjectAtIndex(1), b);
    // An index past the end gives null, so callers can probe without checking the count first.
    EXPECT_EQ(array->getObjectAtIndex(2), nullptr);
    EXPECT_TRUE(array->containsObject(b));
    EXPECT_EQ(a->getReferenceCount(), 2u);

    auto* other = __Array::create();
    other->addObject(b);
    other->addObject(a);
    array->addObjectsFromArray(other);
    EXPECT_EQ(contents(array->data), (std::vector<Ref*>{a, b, b, a}));

    array->removeObject(a);  // first occurrence, released
    EXPECT_EQ(contents(array->data), (std::vector<Ref*>{b, b, a}));
    // From {b, b, a}, taking out b leaves {b, a}, and taking out a leaves {b}.
    array->removeObjectsInArray(other);  // b once, a once
    EXPECT_EQ(contents(array->data), (std::vector<Ref*>{b}));

    // Item 1 now lives through `other` alone, because `array` has given up both of its slots for
    // it.
    a->release();
    pool()->clear();  // `other` goes
    EXPECT_EQ(deaths, (std::vector<int>{1}));
    // Item 2 survives this, since `array` still holds it in its one remaining slot.
    b->release();
    EXPECT_EQ(deaths, (std::vector<int>{1}));
    array->release();  // the destructor frees the CArray, releasing b
    EXPECT_EQ(deaths, (std::vector<int>{1, 2}));
}

// Cloning an array clones the items too, so changing a copied string leaves the source alone.
TEST_F(LegacyTest, ArrayCloneCopiesClonableItems) {
    __String* s1 = __String::create("one");
    __String* s2 = __String::create("two");
    __Array* array = __Array::create();
    array->addObject(s1);
    array->addObject(s2);

    __Array* copy = array->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, array);
    EXPECT_TRUE(pool()->contains(copy));
    ASSERT_EQ(copy->count(), 2);
    EXPECT_EQ(copy->data->capacity, 2);
    auto* c1 = dynamic_cast<__String*>(copy->getObjectAtIndex(0));
    auto* c2 = dynamic_cast<__String*>(copy->getObjectAtIndex(1));
    ASSERT_NE(c1, nullptr);
    ASSERT_NE(c2, nullptr);
    EXPECT_NE(c1, s1);
    EXPECT_NE(c2, s2);
    EXPECT_EQ(c1->_string, "one");
    EXPECT_EQ(c2->_string, "two");
    // Autoreleased clone plus the copy's own reference.
    EXPECT_EQ(c1->getReferenceCount(), 2u);

    // The copy gets as many slots as there are items, but at least 1. An empty array thus clones
    // to capacity 1, and not to the 7 that a request for 0 would give.
    EXPECT_EQ(__Array::create()->clone()->data->capacity, 1);
}

// Items that cannot be cloned are dropped silently, so a copy may be shorter than its source and
// the positions after a dropped item shift down.
TEST_F(LegacyTest, ArrayCloneLeavesOutPlainItemsAndStopsAtNull) {
    auto* plain = new Item(5);
    __Array* array = __Array::create();
    array->addObject(__String::create("a"));
    array->addObject(plain);
    array->addObject(__String::create("b"));
    __Array* copy = array->clone();
    ASSERT_EQ(copy->count(), 2);
    EXPECT_EQ(dynamic_cast<__String*>(copy->getObjectAtIndex(0))->_string, "a");
    EXPECT_EQ(dynamic_cast<__String*>(copy->getObjectAtIndex(1))->_string, "b");

    // A null slot ends the copy.
    carrayEnsureExtraCapacity(array->data, 2);
    // Written straight into the buffer, so the count must be raised by hand. The null lands at
    // index 3, after a, the plain item and b; the two slots reserved above take it and the string
    // that follows.
    array->data->items[array->data->count++] = nullptr;
    array->addObject(__String::create("c"));
    __Array* cut = array->clone();
    // a and b are copied and the plain item between them is skipped. The null ends the loop, so c
    // is never reached.
    EXPECT_EQ(cut->count(), 2);
    carrayRemoveAtIndex(array->data, 3, true);  // the null slot: nothing to release

    // The array still holds a reference, so item 5 dies later, when the pool lets the array go.
    plain->release();
}

// ---------------------------------------------------------------------------
// formatString

TEST_F(LegacyTest, FormatStringLimits) {
    struct Case {
        std::size_t length;
        std::size_t expected;
    };
    // 102,399 characters is the longest result: that length comes back whole, and one more loses
    // its last character.
    const Case cases[] = {{0, 0}, {10, 10}, {102398, 102398}, {102399, 102399}, {102400, 102399}, {200000, 102399}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string input(c.length, 'x');
        // A repeating alphabet instead of a uniform fill, so a piece lost or moved within the text
        // would show up in the comparison.
        for (std::size_t i = 0; i < c.length; ++i) input[i] = static_cast<char>('a' + i % 26);
        std::string result = formatString("%s", input.c_str());
        EXPECT_EQ(result.size(), c.expected);
        EXPECT_EQ(result, input.substr(0, c.expected));
    }
    // Expansion by the format itself: the first 102,399 characters survive.
    std::string padded = formatString("%200000d|", 7);
    // The width pads the 7 with 199,999 spaces on the left, so the cut falls inside the padding
    // and neither the digit nor the bar is left.
    EXPECT_EQ(padded.size(), 102399u);
    EXPECT_EQ(padded, std::string(102399, ' '));
}

TEST_F(LegacyTest, FormatStringFormats) {
    struct Case {
        std::string result;
        const char* expected;
    };
    // The results are worked out while the table is built. In the second row, %03d pads 7 to 007
    // and %.2f writes 1.5 as 1.50.
    const Case cases[] = {
        {formatString("<Node | Tag = %d", 42), "<Node | Tag = 42"},
        {formatString("%s-%03d-%.2f", "a", 7, 1.5), "a-007-1.50"},
        {formatString("plain"), "plain"},
        {formatString("%u%%", 100u), "100%"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected);
}

// ---------------------------------------------------------------------------
// Data

TEST_F(LegacyTest, DataCopyTakeAndMove) {
    // Follows one Data after another through copying, moving and adopting a buffer. Comparing
    // buffer addresses shows whether the bytes were duplicated or handed over.
    const std::uint8_t bytes[] = {1, 2, 3, 4};

    Data empty;
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(empty.getBytes(), nullptr);
    EXPECT_EQ(empty.getSize(), 0);
    EXPECT_TRUE(Data::Null.isNull());

    struct Case {
        std::int32_t size;
        bool null;
    };
    // Sizes of 0 and below turn the object into a null one with size 0, even though a valid
    // pointer comes with them.
    const Case cases[] = {{0, true}, {-1, true}, {1, false}, {4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Data data;
        // Fills the object first, so that the copy under test has an old buffer to replace.
        data.copy(bytes, 4);
        data.copy(bytes, c.size);  // frees the first buffer (LeakSanitizer)
        EXPECT_EQ(data.isNull(), c.null);
        if (c.null) {
            EXPECT_EQ(data.getBytes(), nullptr);
            EXPECT_EQ(data.getSize(), 0);
        } else {
            EXPECT_NE(data.getBytes(), bytes);
            EXPECT_EQ(data.getSize(), c.size);
            EXPECT_EQ(std::memcmp(data.getBytes(), bytes, static_cast<std::size_t>(c.size)), 0);
        }
    }

    Data source;
    source.copy(bytes, 4);
    Data copied(source);
    // The copy has a buffer of its own, so the two can be freed separately.
    EXPECT_NE(copied.getBytes(), source.getBytes());
    EXPECT_EQ(copied.getSize(), 4);

    // Noted before the move, because afterwards the source no longer knows it.
    std::uint8_t* buffer = source.getBytes();
    Data moved(std::move(source));
    EXPECT_EQ(moved.getBytes(), buffer);
    EXPECT_EQ(moved.getSize(), 4);
    EXPECT_TRUE(source.isNull());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(source.getSize(), 0);

    // Move assignment frees the old buffer and leaves the source empty.
    copied = std::move(moved);
    EXPECT_EQ(copied.getBytes(), buffer);
    EXPECT_TRUE(moved.isNull());  // NOLINT(bugprone-use-after-move)

    // A self-move changes nothing.
    Data& alias = copied;
    // Source and target are the same object here. Freeing the target's buffer first, as an
    // ordinary move assignment does, would destroy the very bytes to be kept.
    copied = std::move(alias);
    EXPECT_EQ(copied.getBytes(), buffer);
    EXPECT_EQ(copied.getSize(), 4);

    // takeBuffer adopts without copying; the Data frees it later.
    auto* owned = static_cast<std::uint8_t*>(std::malloc(8));
    // From here on the buffer belongs to `copied`, so the test must not free it as well.
    copied.takeBuffer(owned, 8);
    EXPECT_EQ(copied.getBytes(), owned);
    EXPECT_EQ(copied.getSize(), 8);
}

// ---------------------------------------------------------------------------
// ObjectFactory

Ref* createFirst() { return new Item(100); }
// The two creators give ids 100 and 200, so the object made tells which registration was used.
Ref* createSecond() { return new Item(200); }

// Registered by a static initialiser, before main.
const ObjectFactory::TypeInfo g_staticType("LegacyTestStaticType", &createFirst);

// Shows that a registration made before main can be found once the tests run.
TEST_F(LegacyTest, ObjectFactoryStaticRegistration) {
    const ObjectFactory::TypeInfo* type = ObjectFactory::getInstance()->findType("LegacyTestStaticType");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->_class, "LegacyTestStaticType");
    EXPECT_EQ(type->_fun, &createFirst);
    EXPECT_EQ(g_staticType._fun, &createFirst);
}

// A second registration under a taken name is ignored without an error, so with two users of one
// name the order decides which creator is used.
TEST_F(LegacyTest, ObjectFactoryFirstRegistrationOfANameStays) {
    ObjectFactory::TypeInfo first("LegacyTestType", &createFirst);
    ObjectFactory::TypeInfo second("LegacyTestType", &createSecond);
    ObjectFactory::TypeInfo other("LegacyTestOther", &createSecond);

    ObjectFactory* factory = ObjectFactory::getInstance();
    EXPECT_EQ(factory->findType("LegacyTestType")->_fun, &createFirst);
    EXPECT_EQ(factory->findType("LegacyTestOther")->_fun, &createSecond);
    EXPECT_EQ(factory->findType("Unknown"), nullptr);
    // An unknown name gives null from both findType and createObject, so callers have to check the
    // result.
    EXPECT_EQ(factory->createObject("Unknown"), nullptr);

    Ref* made = factory->createObject("LegacyTestType");
    ASSERT_NE(made, nullptr);
    // The cast is valid because createFirst always makes an Item.
    EXPECT_EQ(static_cast<Item*>(made)->id, 100);
    made->release();
}

// Default construction, copying and assignment leave the registry alone, so entries can be handed
// around by value without adding names.
TEST_F(LegacyTest, OnlyTheNamedConstructorRegisters) {
    ObjectFactory::TypeInfo info;
    info._class = "LegacyTestUnregistered";
    info._fun = &createFirst;
    ObjectFactory::TypeInfo copy(info);
    ObjectFactory::TypeInfo assigned;
    assigned = info;
    EXPECT_EQ(copy._class, "LegacyTestUnregistered");
    EXPECT_EQ(assigned._fun, &createFirst);
    EXPECT_EQ(ObjectFactory::getInstance()->findType("LegacyTestUnregistered"), nullptr);
}

// ---------------------------------------------------------------------------
// ScriptEngineManager

class FakeScriptEngine : public ScriptEngineProtocol {
public:
    // Takes pointers to variables of the test, so the records can still be read after the engine
    // itself has been deleted.
    explicit FakeScriptEngine(std::vector<const Ref*>* removed, bool* destroyed)
        : _removed(removed), _destroyed(destroyed) {}
    ~FakeScriptEngine() override { *_destroyed = true; }
    // Keeps the address for comparison alone. The object is being destroyed while this runs, so
    // the pointer must not be followed later.
    void removeScriptObjectByObject(Ref* object) override { _removed->push_back(object); }

private:
    std::vector<const Ref*>* _removed;
    bool* _destroyed;
};

// Also shows that the holder can be destroyed and asked for again, and that it then has no engine.
TEST_F(LegacyTest, ScriptEngineManagerHoldsNoEngineByDefault) {
    ScriptEngineManager* manager = ScriptEngineManager::getInstance();
    EXPECT_EQ(manager, ScriptEngineManager::getInstance());
    EXPECT_EQ(manager->getScriptEngine(), nullptr);
    ScriptEngineManager::destroyInstance();
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
}

TEST_F(LegacyTest, InstalledScriptEngineHearsOfDyingObjects) {
    std::vector<const Ref*> removed;
    bool destroyed = false;
    // The holder takes ownership: removing the engine or destroying the holder deletes it, so the
    // test never does.
    ScriptEngineManager::getInstance()->setScriptEngine(new FakeScriptEngine(&removed, &destroyed));
    // The fake does not override getScriptType, so this is the default of the base class.
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine()->getScriptType(), kScriptTypeNone);

    auto* item = new Item(1);
    // Saved before the release, since `item` points to a dead object after it.
    const Ref* address = item;
    item->release();
    EXPECT_EQ(removed, (std::vector<const Ref*>{address}));

    // Removing the engine deletes it and stops the forwarding.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
    (new Item(2))->release();
    // Item 2 died without an engine installed, so the record still holds just the first address.
    EXPECT_EQ(removed.size(), 1u);

    // destroyInstance deletes an installed engine.
    destroyed = false;
    ScriptEngineManager::getInstance()->setScriptEngine(new FakeScriptEngine(&removed, &destroyed));
    ScriptEngineManager::destroyInstance();
    EXPECT_TRUE(destroyed);
    (new Item(3))->release();
    EXPECT_EQ(removed.size(), 1u);
}

// The application's tear-down: the script-engine holder goes before the
// pools, so an installed engine is gone before the pooled objects die and
// never hears of them from a half-dismantled process.
class BareApplication : public ApplicationProtocol {
public:
    // The overrides return fixed values, because the test merely constructs and destroys this
    // application.
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    void setAnimationInterval(double) override {}
    LanguageType getCurrentLanguage() override { return LanguageType::ENGLISH; }
    const char* getCurrentLanguageCode() override { return "en"; }
    TargetPlatform getTargetPlatform() override { return TargetPlatform::IPHONE; }
};

TEST_F(LegacyTest, ApplicationEndsTheScriptEngineBeforeThePools) {
    std::vector<const Ref*> removed;
    bool destroyed = false;
    ScriptEngineManager::getInstance()->setScriptEngine(new FakeScriptEngine(&removed, &destroyed));
    (new Item(1))->autorelease();
    // Creating and at once deleting the application runs its tear-down, the only part of it under
    // test.
    delete new BareApplication();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(removed.empty()) << "the engine heard of an object the pools released after it";
    // The pooled Item did die in that tear-down, so the empty record means that the engine was
    // gone by then, and not that the Item lived on.
    EXPECT_EQ(deaths, (std::vector<int>{1}));
}

}  // namespace
