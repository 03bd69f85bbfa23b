// The dialogue box, driven through real taps: lines one per tap, the owner's
// reports, the pictures and names of a line, the waits of character
// actions, the sound cues, and what a damaged dialogue file costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/Common/TypewriterBox.h"
#include "Classes/Common/TypewriterLayer.h"
#include "Classes/Common/TypewriterSprite.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Sprite/Character.h"
#include "TalkFixture.h"
#include "engine/core/Macros.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/text/Label.h"
#include "support/game/GameDriver.h"

namespace {

using talk_fixture::character;
using talk_fixture::sound;
using talk_fixture::TalkOwner;
using talk_fixture::Value;
using talk_fixture::ValueMap;
using Typewriter::TypewriterLayer;

constexpr int kAnri = 2;
constexpr int kZiru = 0;

class DialogueBox : public talk_fixture::OwnerTest {
protected:
    // Opens the talk the way every user does: create, add, handlers, show.
    TypewriterLayer* open(const std::string& file, const std::string& key, bool dim = true) {
        TypewriterLayer* box = TypewriterLayer::create(owner, file, key, dim);
        if (box == nullptr) return nullptr;
        owner->addChild(box, GamePlay::kTalkZ, GamePlay::kTalkTag);
        box->setCallBackTextLoadStart(owner, &TalkOwner::lineStart);
        box->setCallBackTextLoadEnd(owner, &TalkOwner::lineEnd);
        box->setCallBackTextAllLoadEnd(owner, &TalkOwner::talkEnd);
        box->show();
        return box;
    }
    void tap() { driver->tapAt(320, 568); }
    int pageSounds() const {
        int n = 0;
        for (const auto& effect : driver->audio().effects) n += effect.path.ends_with("botan_kaiwa.mp3") ? 1 : 0;
        return n;
    }
    static std::string shownText(TypewriterLayer* box) {
        Typewriter::TypewriterSprite* text = box->getTextSprite();
        auto* label = dynamic_cast<engine::Label*>(
            text->getChildByTag(Typewriter::TypewriterSprite::kLabelTagBase + text->getLineIndex()));
        return label == nullptr ? "" : label->getString();
    }
    static bool nameShown(TypewriterLayer* box, int type) {
        engine::Node* name = box->getBox()->name->getChildByTag(type + TypewriterLayer::kNameTagBase);
        return name != nullptr && name->isVisible() && box->getBox()->textboxName->isVisible();
    }
};

// Line 1: Anri fades in on the left (a start action), Ziru listens on the
// right; the barn music and a scratch start it. Line 2: Ziru speaks and
// hops when the text is up (an end action); a squeak ends it. Line 3: no
// pictures; its start cues change nothing ("bgm" flag off, effect 4 is
// none); the music stops when it is up.
ValueMap threeLineTalk() {
    ValueMap line1{
        {"serif", Value("Anri speaks first.")}, {"visibleFlag", Value(false)},      {"nameFlag", Value(true)},
        {"character", character(0, kAnri, 12)}, {"partner01", character(1, kZiru)}, {"soundStart", sound(1, true, 1)}};
    ValueMap line2{{"serif", Value("Woof!\nZiru hops.")},
                   {"character", character(1, kZiru, 0, 9)},
                   {"partner01", character(0, kAnri)},
                   {"soundEnd", sound(9)}};
    ValueMap line3{{"serif", Value("Nobody is shown.")},
                   {"visibleFlag", Value(true)},
                   {"soundStart", sound(4, false, 2)},
                   {"soundEnd", sound(0, true, 99)}};
    return ValueMap{{"t001", talk_fixture::talk({kAnri, kZiru}, {line1, line2, line3})}};
}

TEST_F(DialogueBox, ThreeLinesWithActionsReportEachLineOnceAndIgnoreTapsWhileActionsRun) {
    const std::string file = talk_fixture::writeFile(driver->saveFolder(), "Talk.plist", threeLineTalk());
    TypewriterLayer* box = open(file, "t001");
    ASSERT_NE(box, nullptr);
    common::Character* anri = box->getCharacterPicture(kAnri);
    common::Character* ziru = box->getCharacterPicture(kZiru);
    ASSERT_NE(anri, nullptr);
    ASSERT_NE(ziru, nullptr);
    EXPECT_FALSE(anri->isVisible());
    EXPECT_FALSE(box->getBox()->textboxName->isVisible());

    // Nothing during the first 0.25 s, taps included.
    driver->step(10);
    tap();
    driver->step(4);
    EXPECT_TRUE(owner->heard.empty());
    EXPECT_EQ(pageSounds(), 0);

    // Line 1 begins: its cues, its pictures, its fade-in; the text waits.
    ASSERT_TRUE(driver->stepUntil([&] { return anri->isVisible(); }, 4));
    EXPECT_TRUE(driver->audio().playedEffect("hikkaku.mp3"));
    EXPECT_TRUE(driver->audio().playedMusic("naya.mp3"));
    EXPECT_TRUE(anri->isVisible());
    EXPECT_TRUE(ziru->isVisible());
    EXPECT_EQ(anri->getPosition(), engine::Vec2(110, -800));
    EXPECT_EQ(ziru->getPosition(), engine::Vec2(640 - 110, -800));  // right: from the box's right edge
    EXPECT_GT(anri->getLocalZOrder(), ziru->getLocalZOrder());      // the speaker stands in front
    EXPECT_TRUE(nameShown(box, kAnri));
    EXPECT_FALSE(nameShown(box, kZiru));
    EXPECT_TRUE(owner->heard.empty());
    tap();
    driver->stepSeconds(0.4);
    EXPECT_TRUE(owner->heard.empty());
    EXPECT_EQ(pageSounds(), 0);

    driver->stepSeconds(0.15);
    EXPECT_EQ(owner->heard, (std::vector<std::string>{"line start", "line end"}));
    EXPECT_EQ(shownText(box), "Anri speaks first.");

    // Line 2 starts at the tap; its end action holds the line end 0.5 s.
    tap();
    EXPECT_EQ(pageSounds(), 1);
    EXPECT_EQ(shownText(box), "Woof!\nZiru hops.");
    EXPECT_TRUE(driver->audio().playedEffect("nezumiget.mp3"));
    EXPECT_TRUE(nameShown(box, kZiru));
    EXPECT_GT(ziru->getLocalZOrder(), anri->getLocalZOrder());
    EXPECT_EQ(owner->count("line start"), 2);
    EXPECT_EQ(owner->count("line end"), 1);
    driver->step(6);
    tap();
    EXPECT_EQ(pageSounds(), 1);
    driver->stepSeconds(0.5);
    EXPECT_EQ(owner->count("line end"), 2);
    EXPECT_EQ(owner->count("line start"), 2);

    // Line 3: no pictures, no name, and the music stops when it is up.
    const std::size_t tracks = driver->audio().music.size();
    tap();
    EXPECT_EQ(shownText(box), "Nobody is shown.");
    EXPECT_FALSE(anri->isVisible());
    EXPECT_FALSE(ziru->isVisible());
    EXPECT_FALSE(box->getBox()->textboxName->isVisible());
    EXPECT_EQ(driver->audio().music.size(), tracks);
    EXPECT_EQ(driver->audio().currentMusic(), "");
    EXPECT_EQ(owner->count("line end"), 3);

    // The tap after the last line ends the talk and takes the box away.
    tap();
    EXPECT_EQ(owner->heard, (std::vector<std::string>{"line start", "line end", "line start", "line end", "line start",
                                                      "line end", "talk end"}));
    EXPECT_EQ(owner->getChildByTag(GamePlay::kTalkTag), nullptr);
    tap();
    driver->step(30);
    EXPECT_EQ(owner->count("talk end"), 1);
    EXPECT_EQ(pageSounds(), 3);
}

TEST_F(DialogueBox, ATalkWithoutLinesEndsAtOnceInsteadOfHoldingTheScreen) {
    ValueMap root{{"noLines", Value(ValueMap{{"characterDic", Value(ValueMap{{"1", Value(kAnri)}})}})},
                  {"emptyLines", talk_fixture::talk({}, {})},
                  {"t001", talk_fixture::talk({}, {ValueMap{{"serif", Value("x")}}})}};
    const std::string file = talk_fixture::writeFile(driver->saveFolder(), "Talk.plist", root);
    struct Case {
        std::string file;
        const char* key;
    };
    const Case cases[] = {{file, "t404"}, {file, "noLines"}, {file, "emptyLines"}, {"Games/Nothing.plist", "t001"}};
    for (const Case& one : cases) {
        SCOPED_TRACE(one.key);
        owner->heard.clear();
        driver->log().clear();
        TypewriterLayer* box = open(one.file, one.key);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(owner->heard, std::vector<std::string>{"talk end"});
        EXPECT_EQ(owner->getChildByTag(GamePlay::kTalkTag), nullptr);
        EXPECT_TRUE(driver->log().contains("it ends at once"));
        driver->stepSeconds(0.5);
        EXPECT_EQ(owner->heard.size(), 1u);
    }
}

TEST_F(DialogueBox, DamagedPartsOfATalkAreSkippedWithALogLine) {
    // Slots 0 and 10 do not exist; line 2 is missing (3 is past the count);
    // Philippe (3) is not in the talk; a partner lacks "illustType"; a
    // character type without a place stands at (0, 0).
    ValueMap broken = ValueMap{{"position", Value(1)}, {"characterType", Value(kZiru)}};
    ValueMap talk{
        {"characterDic", Value(ValueMap{{"1", Value(kAnri)}, {"2", Value(11)}, {"0", Value(5)}, {"10", Value(6)}})},
        {"serifDic",
         Value(ValueMap{{"1", Value(ValueMap{{"serif", Value("Only line.")},
                                             {"visibleFlag", Value(false)},
                                             {"character", character(0, kAnri)},
                                             {"partner01", character(1, 3)},
                                             {"partner02", Value(broken)}})},
                        {"3", Value(ValueMap{{"serif", Value("Never shown.")}, {"character", character(2, 11)}})}})}};
    const std::string file = talk_fixture::writeFile(driver->saveFolder(), "Talk.plist", ValueMap{{"t", Value(talk)}});
    TypewriterLayer* box = open(file, "t");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(driver->log().contains("characterDic slot [0] is outside 1..9"));
    EXPECT_TRUE(driver->log().contains("characterDic slot [10] is outside 1..9"));
    EXPECT_TRUE(driver->log().contains("line 2 is missing"));
    EXPECT_TRUE(driver->log().contains("lacks \"illustType\""));
    EXPECT_EQ(box->getCharacterPicture(5), nullptr);
    EXPECT_EQ(box->getCharacterPicture(6), nullptr);
    ASSERT_NE(box->getCharacterPicture(11), nullptr);
    EXPECT_EQ(box->__getCharacterPosition(Typewriter::centerPositionTag, 11), engine::Vec2::ZERO);
    EXPECT_TRUE(driver->log().contains("no center place for character 11"));

    driver->stepSeconds(0.3);
    EXPECT_TRUE(driver->log().contains("character 3 is not in the talk's characterDic"));
    EXPECT_TRUE(box->getCharacterPicture(kAnri)->isVisible());
    EXPECT_EQ(shownText(box), "Only line.");
    tap();
    EXPECT_EQ(owner->heard, (std::vector<std::string>{"line start", "line end", "talk end"}));
}

// An owner that takes the box down from one of its handlers, as a stage
// script may when a talk leads to a scene change.
class TalkRemovingOwner : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(TalkRemovingOwner)
    void lineStart(engine::Node*) { heard("line start"); }
    void lineEnd(engine::Node*) { heard("line end"); }
    void talkEnd(engine::Node*) { heard("talk end"); }
    void heard(const std::string& report) {
        reports.push_back(report);
        if (report == removeOn) removeChildByTag(GamePlay::kTalkTag, true);
    }
    std::string removeOn;
    std::vector<std::string> reports;
};

TEST_F(DialogueBox, AnOwnerMayTakeTheBoxDownFromAnyOfItsHandlers) {
    const std::string file = talk_fixture::writeFile(driver->saveFolder(), "Talk.plist", threeLineTalk());
    for (const char* removeOn : {"line start", "line end", "talk end"}) {
        SCOPED_TRACE(removeOn);
        auto* removing = TalkRemovingOwner::create();
        removing->removeOn = removeOn;
        owner->addChild(removing);
        TypewriterLayer* box = TypewriterLayer::create(removing, file, "t001", true);
        ASSERT_NE(box, nullptr);
        removing->addChild(box, GamePlay::kTalkZ, GamePlay::kTalkTag);
        box->setCallBackTextLoadStart(removing, &TalkRemovingOwner::lineStart);
        box->setCallBackTextLoadEnd(removing, &TalkRemovingOwner::lineEnd);
        box->setCallBackTextAllLoadEnd(removing, &TalkRemovingOwner::talkEnd);
        box->show();
        driver->tapThroughTalk([&] { return removing->getChildByTag(GamePlay::kTalkTag) == nullptr; }, 20, 40);
        driver->stepSeconds(1);
        EXPECT_EQ(removing->getChildByTag(GamePlay::kTalkTag), nullptr);
        EXPECT_EQ(removing->reports.back(), removeOn);
        EXPECT_LE(std::count(removing->reports.begin(), removing->reports.end(), "talk end"), 1);
        removing->removeFromParent();
    }
}

}  // namespace
