// Music and effects, heard through the recording audio back end: the track
// of every id, the current id and the stop rule, what each stage preloads and
// unloads, how effects play, and that every file named is in the resource
// inventory.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Classes/Common/Sounds.h"
#include "support/game/GameDriver.h"

namespace {

// The file name from "Sounds/" on: paths arrive resolved when the file is in
// the resource pack.
std::string soundName(const std::string& path) {
    // Takes the first "Sounds/" in the path, so "/data/pack/Sounds/SE/kari.mp3" becomes
    // "Sounds/SE/kari.mp3". A path without it comes back whole, which lets an unexpected name show
    // up in the failure message.
    const std::size_t at = path.find("Sounds/");
    return at == std::string::npos ? path : path.substr(at);
}

class SoundsTest : public testing_support::GameTest {
protected:
    // Every test begins with empty audio and log records. The clearing has to come after stopBgm,
    // which itself records "stopMusic" and logs a line; the other way round, those would turn up
    // in the first comparison of a test.
    void SetUp() override {
        GameTest::SetUp();
        // The current id lives for the process: start every test from the
        // stopped state.
        Sounds::stopBgm();
        driver->audio().clear();
        driver->log().clear();
    }

    // The recorded calls with paths cut back to their file names.
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        for (const std::string& call : driver->audio().calls) {
            // The first space ends the verb. Only the directory in front of "Sounds/" is cut, so
            // trailing words such as "loop" or the pitch, pan and gain figures stay in the string
            // and are compared too.
            const std::size_t space = call.find(' ');
            // A call without arguments, such as "stopMusic", has no path to cut and is kept as it
            // is.
            if (space == std::string::npos) {
                out.push_back(call);
                continue;
            }
            out.push_back(call.substr(0, space + 1) + soundName(call.substr(space + 1)));
        }
        return out;
    }
};

// One row ties an id to its file and to the call that starts it. The std::function member lets
// plain functions and the lambdas that pass a location number share a table.
struct Track {
    int id;
    const char* file;
    std::function<void()> play;
    const char* logged;  // the line it logs, or null
};

// Location numbers and track ids do not run in step: location 3 is id 10 and location 4 is id 9.
// The rows for locations have a null log line, so the tests make no claim about logging there.
const std::vector<Track>& tracks() {
    static const std::vector<Track> table = {
        {1, "Sounds/BGM/Common/op.mp3", Sounds::playBgmGeneral, "Sounds::playBgmGeneral"},
        {2, "Sounds/BGM/Scenario/badend.mp3", Sounds::playBgmBadEnd, "Sounds::playBgmBadEnd"},
        {3, "Sounds/BGM/Scenario/goodend.mp3", Sounds::playBgmGoodEnd, "Sounds::playBgmGoodEnd"},
        {4, "Sounds/BGM/Scenario/secretend.mp3", Sounds::playBgmTrueEnd, "Sounds::playBgmTrueEnd"},
        {5, "Sounds/BGM/Common/stageclear.mp3", Sounds::playBgmStageCrear, "Sounds::playBgmStageCrear"},
        {6, "Sounds/BGM/Scenario/prologue.mp3", Sounds::playBgmPrologueStart, "Sounds::playBgmPrologueStart"},
        {7, "Sounds/BGM/Barn/naya.mp3", [] { Sounds::playBgmLocation(1); }, nullptr},
        {8, "Sounds/BGM/PhantomForest/mori01.mp3", [] { Sounds::playBgmLocation(2); }, nullptr},
        {9, "Sounds/BGM/FrogVillage/flogmura.mp3", [] { Sounds::playBgmLocation(4); }, nullptr},
        {10, "Sounds/BGM/CastleOfKing/ousama.mp3", [] { Sounds::playBgmLocation(3); }, nullptr},
        {11, "Sounds/BGM/CastleOfWitch/mahoutukai.mp3", [] { Sounds::playBgmLocation(5); }, nullptr},
        {12, "Sounds/BGM/FrogVillage/flashback.mp3", Sounds::playBgmLocationFrogVillage02,
         "Sounds::playBgmLocationFrogVillage02"},
        {13, "Sounds/BGM/PhantomForest/mori02.mp3", Sounds::playBgmLocationPhantomForest02,
         "Sounds::playBgmLocationPhantomForest02"},
        {14, "Sounds/BGM/CastleOfWitch/vs_mahoutukai.mp3", Sounds::playBgmLocationCastleOfWitch02,
         "Sounds::playBgmLocationCastleOfWitch02"},
        {15, "Sounds/BGM/Barn/vs_brother.mp3", Sounds::playBgmLocationBarn02, "Sounds::playBgmLocationBarn02"},
        {16, "Sounds/BGM/Barn/7_edhi.mp3", Sounds::playBgmLocationBarn03, "Sounds::playBgmLocationBarn03"},
    };
    return table;
}

TEST_F(SoundsTest, EachTrackSetsItsIdAndLoopsItsFile) {
    for (const Track& track : tracks()) {
        SCOPED_TRACE(track.file);
        // Cleared on each pass because the whole call list is compared below; a call left from the
        // previous track would fail it.
        driver->audio().clear();
        driver->log().clear();
        track.play();
        EXPECT_EQ(Sounds::getBgmId(), track.id);
        // Equality with a one-element list also proves that changing tracks records no separate
        // "stopMusic" in between.
        EXPECT_EQ(calls(), std::vector<std::string>{std::string("playMusic ") + track.file + " loop"});
        // Compares the text, not the pointers. The name returned here is the bare one, without a
        // resolved directory.
        EXPECT_STREQ(Sounds::bgmFileForId(track.id), track.file);
        if (track.logged != nullptr) {
            EXPECT_TRUE(driver->log().contains(track.logged));
        }
    }
    // The ids just outside the table, which runs from 1 to 16, must give null.
    EXPECT_EQ(Sounds::bgmFileForId(0), nullptr);
    EXPECT_EQ(Sounds::bgmFileForId(17), nullptr);
}

TEST_F(SoundsTest, PlayingTheCurrentTrackRestartsItAndFallsBackOnTheTitle) {
    for (const Track& track : tracks()) {
        SCOPED_TRACE(track.file);
        track.play();
        // Drops the first start of the track, so the single call expected below can only come from
        // playBgmCurrent.
        driver->audio().clear();
        Sounds::playBgmCurrent();
        EXPECT_EQ(Sounds::getBgmId(), track.id);
        EXPECT_EQ(calls(), std::vector<std::string>{std::string("playMusic ") + track.file + " loop"});
    }
    // With no current track, playBgmCurrent starts the title music and makes its id, 1, current.
    Sounds::stopBgm();
    driver->audio().clear();
    Sounds::playBgmCurrent();
    EXPECT_EQ(Sounds::getBgmId(), 1);
    EXPECT_EQ(calls(), std::vector<std::string>{"playMusic Sounds/BGM/Common/op.mp3 loop"});
}

// With the music stopped, the id is not the title's: a scene that starts the
// title music unless id 1 is current must start it.
TEST_F(SoundsTest, StoppedMusicHasAnIdOfItsOwn) {
    // Starting from id 1 makes the check meaningful: the id has to move away from the title's when
    // the music stops.
    Sounds::playBgmGeneral();
    driver->audio().clear();
    Sounds::stopBgm();
    EXPECT_EQ(Sounds::getBgmId(), Sounds::kNoBgm);
    // Not covered by the line above, which would still pass if kNoBgm were itself 1.
    EXPECT_NE(Sounds::getBgmId(), 1);
    EXPECT_EQ(calls(), std::vector<std::string>{"stopMusic"});
    EXPECT_TRUE(driver->audio().currentMusic().empty());
    EXPECT_TRUE(driver->log().contains("Sounds::stopBgm"));
}

TEST_F(SoundsTest, AnUnknownLocationNeitherPlaysNorChangesTheId) {
    // Location 2 sets id 8, a value that a reset to the title or to the stopped state would
    // visibly change.
    Sounds::playBgmLocation(2);
    driver->audio().clear();
    // Valid locations are 1 to 5, so 0 and 6 are the nearest misses, and the int limits cover the
    // extremes.
    for (int location : {0, 6, -1, INT_MIN, INT_MAX}) {
        Sounds::playBgmLocation(location);
        EXPECT_EQ(Sounds::getBgmId(), 8) << location;
    }
    // The record is not cleared inside the loop, so this one check covers all five locations.
    EXPECT_TRUE(driver->audio().calls.empty());
}

TEST_F(SoundsTest, EachStagePreloadsTheCommonTracksAndItsOwnExtra) {
    const std::vector<std::string> common = {
        "preloadMusic Sounds/BGM/Common/stageclear.mp3",        "preloadMusic Sounds/BGM/Common/gameover01.mp3",
        "preloadMusic Sounds/BGM/Scenario/prologue.mp3",        "preloadMusic Sounds/BGM/PhantomForest/mori01.mp3",
        "preloadMusic Sounds/BGM/FrogVillage/flogmura.mp3",     "preloadMusic Sounds/BGM/CastleOfKing/ousama.mp3",
        "preloadMusic Sounds/BGM/CastleOfWitch/mahoutukai.mp3", "preloadMusic Sounds/BGM/PhantomForest/mori02.mp3",
    };
    // Stages 0 and 8 lie on either side of 1 to 7 and get just the common tracks.
    const std::vector<std::pair<int, std::vector<std::string>>> extras = {
        {0, {}},
        {1, {}},
        {2, {"preloadMusic Sounds/BGM/FrogVillage/flashback.mp3"}},
        {3, {"preloadMusic Sounds/BGM/Barn/vs_brother.mp3"}},
        {4, {}},
        {5, {}},
        {6, {"preloadMusic Sounds/BGM/CastleOfWitch/vs_mahoutukai.mp3"}},
        {7, {"preloadMusic Sounds/BGM/Barn/7_edhi.mp3"}},
        {8, {}},
    };
    for (const auto& [stage, extra] : extras) {
        SCOPED_TRACE(stage);
        driver->audio().clear();
        Sounds::preloadBgm(stage);
        // The comparison is ordered: common tracks first, then the stage's own. Stage 2 thus
        // expects nine calls, the eight common ones and flashback.mp3 last.
        std::vector<std::string> expected = common;
        expected.insert(expected.end(), extra.begin(), extra.end());
        EXPECT_EQ(calls(), expected);
    }
}

TEST_F(SoundsTest, EachStagePreloadsTheCommonEffectsAndUnloadsOnlyItsOwn) {
    const std::vector<std::string> common = {
        "Sounds/SE/small_footsteps.mp3",
        "Sounds/SE/botan_kaiwa.mp3",
        "Sounds/SE/nezumiget.mp3",
        "Sounds/SE/ani_ge_nezumi01.mp3",
        "Sounds/SE/kari.mp3",
        "Sounds/SE/hikkaku.mp3",
        "Sounds/SE/wara_usagi.mp3",
        "Sounds/SE/sen_ge_panchi04.mp3",
        "Sounds/SE/pazuru.mp3",
    };
    const std::vector<std::pair<int, std::vector<std::string>>> extras = {
        {0, {}},
        {1, {}},
        {2, {}},
        {3, {"Sounds/SE/tori_haoto.mp3"}},
        {4, {}},
        {5, {}},
        {6,
         {"Sounds/SE/se_hensin.mp3", "Sounds/SE/zou.mp3", "Sounds/SE/doragon.mp3", "Sounds/SE/se_seikai.mp3",
          "Sounds/SE/se_hazure.mp3"}},
        {7, {"Sounds/SE/kousui.mp3"}},
        {8, {}},
    };
    // The verb passed in must end with a space, since it is joined directly to the file name to
    // match the recorded form.
    const auto prefixed = [](const char* verb, const std::vector<std::string>& files) {
        std::vector<std::string> out;
        for (const std::string& file : files) out.push_back(verb + file);
        return out;
    };
    for (const auto& [stage, extra] : extras) {
        SCOPED_TRACE(stage);
        driver->audio().clear();
        Sounds::preloadSE(stage);
        std::vector<std::string> expected = prefixed("preloadEffect ", common);
        const std::vector<std::string> ownPreloads = prefixed("preloadEffect ", extra);
        expected.insert(expected.end(), ownPreloads.begin(), ownPreloads.end());
        EXPECT_EQ(calls(), expected);

        // Removes the preload calls, so that the list compared next holds unloads alone.
        driver->audio().clear();
        driver->log().clear();
        Sounds::unloadSE(stage);
        // The common effects must stay loaded. Stage 6 preloads 14 effects but unloads 5; a stage
        // without extras records no call at all, yet still logs.
        EXPECT_EQ(calls(), prefixed("unloadEffect ", extra));
        EXPECT_TRUE(driver->log().contains("Sounds::unloadSE"));
    }
}

TEST_F(SoundsTest, EffectsPlayOnceAtPlainPitchPanAndGain) {
    Sounds::playSEButton();
    Sounds::playSE("Sounds/SE/kari.mp3");
    // A null name must leave no record: four calls are made here, and three entries are expected.
    Sounds::playSE(nullptr);
    Sounds::stopAllSE();
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // commas inside the braces.
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "playEffect Sounds/SE/start.mp3 once 1.000000 0.000000 1.000000",
                           "playEffect Sounds/SE/kari.mp3 once 1.000000 0.000000 1.000000",
                           "stopAllEffects",
                       }));
    EXPECT_TRUE(driver->log().contains("Sounds::stopAllSE"));
}

TEST_F(SoundsTest, LaunchPreloadsTheTitleTrackAndTheTwoCommonEffects) {
    Sounds::preloadCommon();
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "preloadMusic Sounds/BGM/Common/op.mp3",
                           "preloadEffect Sounds/SE/start.mp3",
                           "preloadEffect Sounds/SE/item_get.mp3",
                       }));
}

TEST_F(SoundsTest, MusicVolumeIsFullOrNothing) {
    // Silence is set first, so the check for full volume sees a real change. Exact comparison
    // works because 0 and 1 are exact as floats.
    Sounds::setBgmVolumeZero();
    EXPECT_EQ(driver->audio().musicVolume, 0.0f);
    Sounds::setBgmVolumeFull();
    EXPECT_EQ(driver->audio().musicVolume, 1.0f);
}

// The sounds every inventory file lists.
std::set<std::string> inventorySounds() {
    // A set makes the unspecified order of directory entries irrelevant and merges a sound listed
    // in several files.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(RESOURCE_DESCRIPTIONS) + "/inventory")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        const nlohmann::json part = nlohmann::json::parse(in);
        // A part without sounds is passed over, because at() would throw on the missing key.
        if (!part.contains("sounds")) continue;
        for (const auto& name : part.at("sounds")) names.insert(name.get<std::string>());
    }
    return names;
}

TEST_F(SoundsTest, EveryFileNamedIsInTheResourceInventory) {
    // The music and effects come with the play screen's share of the
    // resources; a tree without it has no sounds to check against.
    if (!std::filesystem::exists(std::string(RESOURCE_DESCRIPTIONS) + "/inventory/play.json")) {
        GTEST_SKIP() << "resources/inventory/play.json is not in this tree";
    }
    const std::set<std::string> listed = inventorySounds();

    // The record is never cleared from here on, so it gathers the names from every call below.
    // Stages 1 to 7 include each one that has extras of its own.
    Sounds::preloadCommon();
    for (int stage = 1; stage <= 7; ++stage) {
        Sounds::preloadBgm(stage);
        Sounds::preloadSE(stage);
    }
    // Adds the tracks that no preload names: the three endings and naya.mp3.
    for (const Track& track : tracks()) track.play();
    Sounds::playSEButton();

    std::set<std::string> named;
    for (const std::string& call : calls()) {
        const std::size_t space = call.find(' ');
        // Keeps the text between the first and second space, dropping "loop" or the effect
        // figures. A preload has no second space; npos then gives a huge length, which substr cuts
        // off at the end of the string.
        if (space != std::string::npos)
            named.insert(soundName(call.substr(space + 1, call.find(' ', space + 1) - space - 1)));
    }
    // A file added to or dropped from the sounds changes this total, so the number must be updated
    // with it. It also keeps the loop below from passing on an empty set.
    EXPECT_EQ(named.size(), 35u);  // 17 music files and 18 effects
    for (const std::string& name : named) EXPECT_TRUE(listed.count(name)) << name << " is missing from the inventory";
}

}  // namespace
