#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/RefPtr.h"
#include "engine/scene/Node.h"

using namespace engine;

namespace {

class Counted : public Ref {
public:
    explicit Counted(bool* died = nullptr) : _died(died) {}
    ~Counted() override {
        if (_died) *_died = true;
    }

private:
    bool* _died;
};

// An object that owns another through a handle, so that releasing the owner
// can free what a handle is about to be given.
class Owner : public Ref {
public:
    RefPtr<Counted> owned;
};

ReleasePool* currentPool() { return ReleasePoolStack::getInstance()->getCurrentPool(); }

}  // namespace

// Each case starts from an object whose one reference the test holds, works
// on it through handles inside a scope, and gives the count seen just before
// the scope ends; after the scope the count must be back to 1.
TEST(RefPtrTest, EveryOperationLeavesTheCountItOwns) {
    struct Case {
        std::string name;
        std::function<unsigned(Counted*)> run;
        unsigned inside;
    };
    const std::vector<Case> cases = {
        {"raw pointer retains",
         [](Counted* o) {
             RefPtr<Counted> a(o);
             return o->getReferenceCount();
         },
         2},
        {"copy retains",
         [](Counted* o) {
             RefPtr<Counted> a(o), b(a);
             return o->getReferenceCount();
         },
         3},
        {"move hands over",
         [](Counted* o) {
             RefPtr<Counted> a(o);
             RefPtr<Counted> b(std::move(a));
             EXPECT_FALSE(a);
             return o->getReferenceCount();
         },
         2},
        {"copy assign over another object",
         [](Counted* o) {
             RefPtr<Counted> a(o), b = RefPtr<Counted>::adopt(new Counted);
             b = a;
             return o->getReferenceCount();
         },
         3},
        {"move assign",
         [](Counted* o) {
             RefPtr<Counted> a(o), b;
             b = std::move(a);
             return o->getReferenceCount();
         },
         2},
        {"self copy assign",
         [](Counted* o) {
             RefPtr<Counted> a(o);
             auto& same = a;
             a = same;
             return o->getReferenceCount();
         },
         2},
        {"self move assign",
         [](Counted* o) {
             RefPtr<Counted> a(o);
             auto& same = a;
             a = std::move(same);
             EXPECT_EQ(a.get(), o);
             return o->getReferenceCount();
         },
         2},
        {"assign its own raw pointer",
         [](Counted* o) {
             RefPtr<Counted> a(o);
             a = o;
             return o->getReferenceCount();
         },
         2},
        {"reset releases",
         [](Counted* o) {
             RefPtr<Counted> a(o);
             a.reset();
             EXPECT_EQ(a, nullptr);
             return o->getReferenceCount();
         },
         1},
        {"adopt does not retain",
         [](Counted* o) {
             o->retain();
             const auto a = RefPtr<Counted>::adopt(o);
             return o->getReferenceCount();
         },
         2},
        {"detach gives the reference back",
         [](Counted* o) {
             Counted* raw = RefPtr<Counted>(o).detach();
             const unsigned count = o->getReferenceCount();
             raw->release();
             return count;
         },
         2},
        {"widening copy retains",
         [](Counted* o) {
             RefPtr<Counted> a(o);
             RefPtr<Ref> b(a);
             EXPECT_EQ(b, a);
             return o->getReferenceCount();
         },
         3},
    };
    for (const auto& c : cases) {
        bool died = false;
        auto* object = new Counted(&died);
        EXPECT_EQ(c.run(object), c.inside) << c.name;
        ASSERT_FALSE(died) << c.name;
        EXPECT_EQ(object->getReferenceCount(), 1u) << c.name;
        object->release();
        EXPECT_TRUE(died) << c.name;
    }
}

TEST(RefPtrTest, AssigningWhatOnlyTheOldObjectKeptAliveIsSafe) {
    // The handle holds the owner; the owner alone holds the new object.
    // Releasing the old object first would free the new one before it is
    // retained.
    bool died = false;
    auto* kept = new Counted(&died);
    RefPtr<Owner> ownerHandle = RefPtr<Owner>::adopt(new Owner);
    ownerHandle->owned = RefPtr<Counted>::adopt(kept);

    RefPtr<Ref> handle(ownerHandle);
    ownerHandle.reset();
    handle = kept;  // frees the owner, and with it the owner's reference
    EXPECT_FALSE(died);
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    handle.reset();
    EXPECT_TRUE(died);
}

TEST(RefPtrTest, KeepsANodeAliveThatItsParentRemoves) {
    currentPool()->clear();
    RefPtr<Node> parent(Node::create());
    RefPtr<Node> child(Node::create());
    parent->addChild(child.get());
    currentPool()->clear();
    ASSERT_EQ(child->getReferenceCount(), 2u);

    parent->removeChild(child.get(), true);
    EXPECT_EQ(child->getReferenceCount(), 1u);
    EXPECT_EQ(child->getParent(), nullptr);
    // Still a whole node: it can go back into a tree.
    parent->addChild(child.get());
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    parent.reset();
    EXPECT_EQ(child->getReferenceCount(), 1u);
}

TEST(RefPtrTest, ComparesByObject) {
    auto* a = new Counted;
    auto* b = new Counted;
    RefPtr<Counted> ha = RefPtr<Counted>::adopt(a);
    RefPtr<Counted> hb = RefPtr<Counted>::adopt(b);
    EXPECT_TRUE(ha == a);
    EXPECT_TRUE(a == ha);
    EXPECT_TRUE(ha != hb);
    EXPECT_TRUE(ha == RefPtr<Counted>(a));
    EXPECT_FALSE(RefPtr<Counted>() != nullptr);
    EXPECT_EQ(&*ha, a);
}
