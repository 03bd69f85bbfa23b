// Menus driven by hand-made touches through the event dispatcher: hit
// testing in drawing order, re-targeting while the finger moves, what falls
// through to listeners below, and callbacks that tear down the menu or the
// item that is running them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "WidgetStage.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/widgets/Menu.h"
#include "engine/widgets/MenuItem.h"

using namespace engine;
using widgettest::Trace;

namespace {

// A sprite item with a plain node as its image that writes
// "<name>:selected", "<name>:unselected" and "<name>:activated".
class RecordingItem : public MenuItemSprite {
public:
    // The callback captures the trace pointer and its own copy of the name, not the item, so it
    // reads nothing from the item when it runs. The trace must outlive the item.
    static RecordingItem* make(Trace* trace, const std::string& name, Vec2 position, Size size = Size(40, 20)) {
        auto* item = new RecordingItem();
        Node* image = Node::create();
        // The normal image gives the item its size, and with it the area a finger can hit: 40 x 20
        // around the position unless the caller passes another size.
        image->setContentSize(size);
        item->_trace = trace;
        item->_name = name;
        item->initWithImages(image, nullptr, nullptr, [trace, name](Ref*) { trace->push_back(name + ":activated"); });
        item->setPosition(position);
        // Balances the new above. From here the item lives through whoever retains it, which in
        // these tests is the menu it is added to.
        item->autorelease();
        return item;
    }
    // The base class switches the images first, then the call is written down. Overriding both
    // methods makes the trace show the order in which the menu presses and releases items.
    void selected() override {
        MenuItemSprite::selected();
        _trace->push_back(_name + ":selected");
    }
    void unselected() override {
        MenuItemSprite::unselected();
        _trace->push_back(_name + ":unselected");
    }

private:
    Trace* _trace = nullptr;
    std::string _name;
};

// The menu's origin is the window's centre (160, 240): item a covers x 140
// to 180 and item b, added later, x 150 to 190, both y 230 to 250.
class MenuTest : public widgettest::WidgetStage {
protected:
    void SetUp() override {
        WidgetStage::SetUp();
        a = RecordingItem::make(&trace, "a", Vec2(0, 0));
        b = RecordingItem::make(&trace, "b", Vec2(10, 0));
        // The closing nullptr ends the variable argument list. The order of the arguments sets the
        // drawing order: a gets z order 0 and b gets 1, so b wins where they overlap.
        menu = Menu::create(a, b, nullptr);
        ASSERT_NE(menu, nullptr);
        scene->addChild(menu);
    }

    // Window x values chosen from the two spans: 145 lies before b starts at 150, 175 lies in
    // both, and 185 lies past a's end at 180. The row y = 240 runs through the middle of both
    // items.
    static constexpr float kOnlyA = 145, kOverlap = 175, kOnlyB = 185, kRowY = 240;
    // Plain pointers that own nothing: the scene keeps the menu and the menu keeps the items. A
    // test that removes one of them must not use its pointer afterwards without holding a
    // reference.
    RecordingItem* a = nullptr;
    RecordingItem* b = nullptr;
    Menu* menu = nullptr;
};

}  // namespace

TEST_F(MenuTest, CreatedMenuCoversTheWindowWithItsOriginAtTheCentre) {
    EXPECT_EQ(menu->getContentSize(), Size(kWidth, kHeight));
    EXPECT_EQ(menu->getPosition(), Vec2(160, 240));
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_TRUE(menu->isCascadeColorEnabled());
    EXPECT_TRUE(menu->isCascadeOpacityEnabled());
    EXPECT_EQ(a->getLocalZOrder(), 0);
    EXPECT_EQ(b->getLocalZOrder(), 1);
    menu->setTag(4);
    EXPECT_EQ(menu->getDescription(), "<Menu | Tag = 4>");
    a->setTag(5);
    EXPECT_EQ(a->getDescription(), "<MenuItem | tag = 5>");
    // In the menu's coordinates: b is centred on (10, 0), so half of 40 x 20 is taken off to get
    // the corner at (-10, -10).
    EXPECT_EQ(b->getRect(), Rect(-10, -10, 40, 20));

    // A list holding just the terminator is valid and gives a menu without items.
    Menu* empty = Menu::create(nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->getChildren().empty());
}

TEST_F(MenuTest, TapsActivateTheTopmostEnabledVisibleItemOrFallThrough) {
    // The listener below hears a touch when the menu does not take it, so its entries in the trace
    // are the proof of falling through.
    listenBelow();
    const struct {
        const char* name;
        float x;
        // May be empty, in which case the row runs with both items and the menu enabled and
        // visible.
        std::function<void()> setup;
        Trace expected;
    } cases[] = {
        {"overlap: the later item", kOverlap, nullptr, {"b:selected", "b:unselected", "b:activated"}},
        {"only a", kOnlyA, nullptr, {"a:selected", "a:unselected", "a:activated"}},
        {"outside every item", 20, nullptr, {"below:began", "below:ended"}},
        {"b disabled: a beneath",
         kOverlap,
         [this] { b->setEnabled(false); },
         {"a:selected", "a:unselected", "a:activated"}},
        {"b hidden: a beneath",
         kOverlap,
         [this] { b->setVisible(false); },
         {"a:selected", "a:unselected", "a:activated"}},
        {"only b's part, b disabled", kOnlyB, [this] { b->setEnabled(false); }, {"below:began", "below:ended"}},
        {"menu disabled", kOverlap, [this] { menu->setEnabled(false); }, {"below:began", "below:ended"}},
        {"menu hidden", kOverlap, [this] { menu->setVisible(false); }, {"below:began", "below:ended"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one menu, so each starts from a full reset. Without it, b left disabled
        // by one row would let the "b hidden" row pass without its visibility being looked at.
        a->setEnabled(true);
        b->setEnabled(true);
        a->setVisible(true);
        b->setVisible(true);
        menu->setEnabled(true);
        menu->setVisible(true);
        if (c.setup) c.setup();
        tap(c.x, kRowY);
        EXPECT_EQ(takeTrace(), c.expected);
    }
}

TEST_F(MenuTest, AHiddenAncestorKeepsEveryTouchFromTheMenu) {
    Node* parent = Node::create();
    scene->addChild(parent);
    // Removing the menu drops the scene's reference. This extra one carries it over to the new
    // parent, which holds it by the time of the release.
    menu->retain();
    menu->removeFromParent();
    parent->addChild(menu);
    menu->release();
    listenBelow();
    // The menu's own visible flag stays true, so the touch is refused because of the parent alone.
    // The tap would otherwise land on a.
    parent->setVisible(false);
    tap(kOnlyA, kRowY);
    EXPECT_EQ(takeTrace(), (Trace{"below:began", "below:ended"}));
}

TEST_F(MenuTest, MovingTheFingerRetargetsTheSelectionAndReleaseActivatesTheLastOne) {
    Touch* t = finger(kOnlyA, kRowY);
    down(t);
    // Crossing from 145 to 185 leaves a before it enters b, so a is unselected first. The release
    // then goes to b, and a is never activated.
    moveTo(t, kOnlyB, kRowY);
    up(t);
    EXPECT_EQ(takeTrace(), (Trace{"a:selected", "a:unselected", "b:selected", "b:unselected", "b:activated"}));

    t = finger(kOnlyA, kRowY);
    down(t);
    // The point (20, 20) is outside both items. Nothing is selected at the release, so nothing is
    // activated.
    moveTo(t, 20, 20);
    up(t);
    EXPECT_EQ(takeTrace(), (Trace{"a:selected", "a:unselected"}));

    t = finger(kOnlyA, kRowY);
    down(t);
    moveTo(t, 20, 20);
    // Sliding off an item does not end the tracking: coming back selects it again, and the release
    // counts as a normal tap.
    moveTo(t, kOnlyA, kRowY);
    up(t);
    EXPECT_EQ(takeTrace(), (Trace{"a:selected", "a:unselected", "a:selected", "a:unselected", "a:activated"}));
}

TEST_F(MenuTest, ASecondFingerIsRefusedWhileTheFirstIsTracked) {
    listenBelow();
    Touch* first = finger(kOnlyA, kRowY);
    // This finger is over b, so a menu that accepted it would write "b:selected". The trace shows
    // it reaching the listener below instead, with a still pressed.
    Touch* second = finger(kOnlyB, kRowY);
    down(first);
    down(second);
    up(second);
    up(first);
    EXPECT_EQ(takeTrace(), (Trace{"a:selected", "below:began", "below:ended", "a:unselected", "a:activated"}));
}

TEST_F(MenuTest, CancelDisableAndExitReleaseThePressedItemWithoutActivatingIt) {
    Touch* t = finger(kOnlyA, kRowY);
    down(t);
    cancel(t);
    EXPECT_EQ(takeTrace(), (Trace{"a:selected", "a:unselected"}));

    t = finger(kOnlyA, kRowY);
    down(t);
    // The item is disabled between press and release. It must still be unselected when the finger
    // lifts, but its callback must not run.
    a->setEnabled(false);
    up(t);
    EXPECT_EQ(takeTrace(), (Trace{"a:selected", "a:unselected"}));
    // The item was made without a disabled image, so its normal image has to stay visible while it
    // is disabled.
    EXPECT_TRUE(a->getNormalImage()->isVisible());
    a->setEnabled(true);

    t = finger(kOnlyA, kRowY);
    down(t);
    // Keeps the menu alive while it has no parent, so its state can be read and it can be put back
    // on the stage.
    menu->retain();
    menu->removeFromParent();
    // Taken before any release is sent: leaving the stage is what unselects the item.
    EXPECT_EQ(takeTrace(), (Trace{"a:selected", "a:unselected"}));
    EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    scene->addChild(menu);
    menu->release();
    // The earlier finger was never lifted. If the menu still tracked it, this new touch would be
    // refused like a second finger, so a full tap shows that the exit cleared the tracking.
    tap(kOnlyA, kRowY);
    EXPECT_EQ(takeTrace(), (Trace{"a:selected", "a:unselected", "a:activated"}));
}

TEST_F(MenuTest, ACallbackThatRemovesTheMenuRunsToItsEnd) {
    bool exited = false;
    menu->setOnExitCallback([&exited] { exited = true; });
    // Replaces the recording callback, which is why no "a:activated" appears in the expected
    // trace.
    a->setCallback([this](Ref* sender) {
        EXPECT_EQ(sender, a);
        menu->removeFromParent();
        // Reads the item and the captured pointer after the menu has left, so both the item and
        // the callback must last until this line has run.
        trace.push_back("removed " + a->getDescription());
    });
    tap(kOnlyA, kRowY);
    EXPECT_TRUE(exited);
    // The menu leaves the stage while it still tracks the touch, so its exit
    // releases the item once more.
    EXPECT_EQ(takeTrace(), (Trace{"a:selected", "a:unselected", "a:unselected", "removed <MenuItem | tag = -1>"}));
    EXPECT_TRUE(scene->getChildren().empty());
}

// The callback lives in the item: removing the item from inside it must not
// free the function being run, and the menu must not keep pointing at it.
TEST_F(MenuTest, ACallbackThatRemovesItsOwnItemKeepsItAliveAndClearsTheSelection) {
    const std::string longName(64, 'x');  // heap storage inside the callback
    stepper.step();                       // the items now live by their menu alone
    // The string is captured by value and so lives inside the function object. Reading it after
    // the removal touches the callback's own storage, which must still exist at that point.
    a->setCallback([this, longName](Ref* sender) {
        static_cast<Node*>(sender)->removeFromParent();
        trace.push_back("after removal: " + longName.substr(0, 3));
    });
    tap(kOnlyA, kRowY);
    // The item is unselected once here, before its callback. The menu stays on the stage, so there
    // is no second release as there is when the whole menu is removed.
    EXPECT_EQ(takeTrace(), (Trace{"a:selected", "a:unselected", "after removal: xxx"}));
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    // Just b remains. It starts at x = 150, so the next tap at 145 misses it too.
    EXPECT_EQ(menu->getChildrenCount(), 1u);
    tap(kOnlyA, kRowY);  // a is gone: nothing there
    EXPECT_TRUE(takeTrace().empty());

    // The same when game code activates the item itself.
    b->setCallback([this, longName](Ref* sender) {
        static_cast<Node*>(sender)->removeFromParent();
        trace.push_back("after removal: " + longName.substr(0, 3));
    });
    // No touch is involved, so the trace has no selection entries, and the item has to survive its
    // own removal without the menu's touch handling around it.
    b->activate();
    EXPECT_EQ(takeTrace(), (Trace{"after removal: xxx"}));
    EXPECT_TRUE(menu->getChildren().empty());
}

TEST_F(MenuTest, EveryWayOfRemovingThePressedItemForgetsIt) {
    const struct {
        const char* name;
        // Takes both the menu and the pressed item because some ways of removing start from the
        // parent and others from the child.
        std::function<void(Menu*, MenuItem*)> remove;
    } paths[] = {
        {"removeChild", [](Menu* m, MenuItem* item) { m->removeChild(item, true); }},
        {"removeChildByTag", [](Menu* m, MenuItem*) { m->removeChildByTag(77); }},
        {"removeChildByName", [](Menu* m, MenuItem*) { m->removeChildByName("pressed"); }},
        {"removeFromParent", [](Menu*, MenuItem* item) { item->removeFromParent(); }},
        {"removeAllChildren", [](Menu* m, MenuItem*) { m->removeAllChildren(); }},
        {"removeAllChildrenWithCleanup(false)", [](Menu* m, MenuItem*) { m->removeAllChildrenWithCleanup(false); }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        // Centred at (160, 140) in the window, covering y 130 to 150, well clear of a and b. The
        // tag and the name set below are what two of the rows search by.
        RecordingItem* item = RecordingItem::make(&trace, "c", Vec2(0, -100));
        item->setTag(77);
        item->setName("pressed");
        menu->addChild(item);
        Touch* t = finger(160, 140);
        down(t);
        ASSERT_EQ(menu->getSelectedItem(), item);
        // The removeAllChildren row takes a and b out as well, so neither may be used from then
        // on. The last row starts from an empty menu.
        path.remove(menu, item);  // the item is freed here
        EXPECT_EQ(menu->getSelectedItem(), nullptr);
        // The touch is still tracked after the removal, so the move and the release run with no
        // item selected. Neither may reach the removed one, and the trace ends at "c:selected".
        moveTo(t, 161, 140);
        up(t);
        EXPECT_EQ(takeTrace(), (Trace{"c:selected"}));
        EXPECT_EQ(menu->getState(), Menu::State::WAITING);
    }
}

// --- sprite and image items ---

namespace {

struct Images {
    Node* normal;
    Node* selected;
    Node* disabled;
};

Node* image(float w, float h) {
    Node* node = Node::create();
    node->setContentSize(Size(w, h));
    return node;
}

// Gives one letter for each visible image, in the fixed order N, S, D. A role without an image
// looks the same as a hidden one, and two letters mean that two images show at once.
std::string shown(const MenuItemSprite* item) {
    std::string out;
    if (item->getNormalImage() && item->getNormalImage()->isVisible()) out += "N";
    if (item->getSelectedImage() && item->getSelectedImage()->isVisible()) out += "S";
    if (item->getDisabledImage() && item->getDisabledImage()->isVisible()) out += "D";
    return out;
}

}  // namespace

using MenuItemTest = widgettest::WidgetStage;

TEST_F(MenuItemTest, SpriteItemsShowOneImageForEachStateTheyHaveImagesFor) {
    const struct {
        const char* name;
        // Whether the item is given an image for that role. The rows without one check that the
        // normal image stays visible in its place.
        bool withSelected, withDisabled;
        std::function<void(MenuItemSprite*)> act;
        const char* expected;
    } cases[] = {
        {"new", true, true, nullptr, "N"},
        {"selected", true, true, [](MenuItemSprite* i) { i->selected(); }, "S"},
        {"selected, no selected image", false, true, [](MenuItemSprite* i) { i->selected(); }, "N"},
        {"unselected", true, true,
         [](MenuItemSprite* i) {
             i->selected();
             i->unselected();
         },
         "N"},
        {"disabled", true, true, [](MenuItemSprite* i) { i->setEnabled(false); }, "D"},
        {"disabled, no disabled image", true, false, [](MenuItemSprite* i) { i->setEnabled(false); }, "N"},
        {"enabled again", true, true,
         [](MenuItemSprite* i) {
             i->setEnabled(false);
             i->setEnabled(true);
         },
         "N"},
        // Only a change of the flag re-shows the images.
        {"disabled twice", true, true,
         [](MenuItemSprite* i) {
             i->setEnabled(false);
             // Shows the normal image behind the item's back. The second setEnabled(false) changes
             // no flag and so does not hide it again, leaving "ND".
             i->getNormalImage()->setVisible(true);
             i->setEnabled(false);
         },
         "ND"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* item = MenuItemSprite::create(image(30, 10), c.withSelected ? image(30, 10) : nullptr,
                                            c.withDisabled ? image(30, 10) : nullptr, nullptr);
        ASSERT_NE(item, nullptr);
        if (c.act) c.act(item);
        EXPECT_EQ(shown(item), c.expected);
    }
}

TEST_F(MenuItemTest, ImagesAreChildrenTaggedByRoleAndTheNormalOneSizesTheItem) {
    // Three different sizes, so the item's content size tells which image it was taken from.
    Images im{image(30, 10), image(31, 11), image(32, 12)};
    auto* item = MenuItemSprite::create(im.normal, im.selected, im.disabled, nullptr);
    EXPECT_EQ(item->getContentSize(), Size(30, 10));
    EXPECT_EQ(item->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(item->getChildByTag(1), im.normal);
    EXPECT_EQ(item->getChildByTag(2), im.selected);
    EXPECT_EQ(item->getChildByTag(3), im.disabled);
    EXPECT_EQ(im.selected->getAnchorPoint(), Vec2(0, 0));
    EXPECT_TRUE(item->isCascadeOpacityEnabled());
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->isSelected());

    // The normal image is never taken for another role.
    item->setSelectedImage(im.normal);
    // The refused call must leave the old selected image in place and the normal one under its own
    // tag.
    EXPECT_EQ(item->getSelectedImage(), im.selected);
    EXPECT_EQ(item->getChildrenCount(), 3u);

    // A new image replaces the old one, which leaves the item.
    im.selected->retain();
    Node* replacement = image(5, 5);
    item->setSelectedImage(replacement);
    // The reference taken above keeps the old image valid for this look at its parent after the
    // item has let it go.
    EXPECT_EQ(im.selected->getParent(), nullptr);
    EXPECT_EQ(item->getChildByTag(2), replacement);
    im.selected->release();

    Node* bigger = image(50, 20);
    item->setNormalImage(bigger);
    EXPECT_EQ(item->getContentSize(), Size(50, 20));
    item->setNormalImage(nullptr);  // the role empties, the size stays
    EXPECT_EQ(item->getNormalImage(), nullptr);
    EXPECT_EQ(item->getContentSize(), Size(50, 20));
}

TEST_F(MenuItemTest, ImageItemsTakeSpriteFramesAndSkipMissingFiles) {
    auto* texture = new Texture2D();
    // Opaque white, 16 x 8 pixels of four bytes each: 512 bytes.
    const std::vector<unsigned char> pixels(16 * 8 * 4, 255);
    ASSERT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PixelFormat::RGBA8888, 16, 8,
                                      Size(16, 8)));
    texture->autorelease();

    MenuItemImage* item = MenuItemImage::create();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getContentSize(), Size(0, 0));
    EXPECT_EQ(item->getNormalImage(), nullptr);

    // The frame is smaller than the 16 x 8 texture, so a content size of 12 x 6 can come from the
    // frame but not from the whole texture.
    item->setNormalSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 12, 6)));
    ASSERT_NE(item->getNormalImage(), nullptr);
    EXPECT_EQ(item->getContentSize(), Size(12, 6));
    item->setSelectedSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 4, 4)));
    item->selected();
    EXPECT_EQ(shown(item), "S");
    // A null frame empties the role instead of leaving the previous image there.
    item->setSelectedSpriteFrame(nullptr);
    EXPECT_EQ(item->getSelectedImage(), nullptr);

    // A path that cannot be loaded and empty names still give an item, with no images and a size
    // of zero, so callers must not take a non-null result as proof that an image was loaded.
    MenuItemImage* fromFiles = MenuItemImage::create("/nonexistent/normal.png", "", nullptr);
    ASSERT_NE(fromFiles, nullptr);
    EXPECT_EQ(fromFiles->getNormalImage(), nullptr);
    EXPECT_EQ(fromFiles->getContentSize(), Size(0, 0));
}

TEST_F(MenuItemTest, ActivationNeedsAnEnabledItemWithACallback) {
    int calls = 0;
    Ref* seen = nullptr;
    auto* item = MenuItemSprite::create(image(1, 1), nullptr, [&](Ref* sender) {
        ++calls;
        seen = sender;
    });
    item->activate();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, item);
    item->setEnabled(false);
    item->activate();
    EXPECT_EQ(calls, 1);
    // Enabled again before the callback is cleared, so the last activation is stopped by the
    // missing callback and not by the flag.
    item->setEnabled(true);
    item->setCallback(nullptr);
    item->activate();
    EXPECT_EQ(calls, 1);
}
