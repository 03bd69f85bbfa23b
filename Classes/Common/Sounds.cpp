/*
 * Plays music by track id and effects by file name, through the engine's audio facade. The
 * functions that start a track all end in startTrack, which records the id and then plays the
 * file; stopBgm puts the id back to kNoBgm. Tables tie ids to files and location tags to ids, and
 * the order of the track table is what gives an id its meaning.
 */
#include "Classes/Common/Sounds.h"

#include <array>
#include <span>

#include "engine/core/AudioFacade.h"
#include "engine/core/Log.h"

namespace Sounds {

namespace {

// Track files by id; index 0 stands for "no track".
constexpr std::array<const char*, kBgmLastId + 1> kTrackFiles = {
    nullptr,
    "Sounds/BGM/Common/op.mp3",
    "Sounds/BGM/Scenario/badend.mp3",
    "Sounds/BGM/Scenario/goodend.mp3",
    "Sounds/BGM/Scenario/secretend.mp3",
    "Sounds/BGM/Common/stageclear.mp3",
    "Sounds/BGM/Scenario/prologue.mp3",
    "Sounds/BGM/Barn/naya.mp3",
    "Sounds/BGM/PhantomForest/mori01.mp3",
    "Sounds/BGM/FrogVillage/flogmura.mp3",
    "Sounds/BGM/CastleOfKing/ousama.mp3",
    "Sounds/BGM/CastleOfWitch/mahoutukai.mp3",
    "Sounds/BGM/FrogVillage/flashback.mp3",
    "Sounds/BGM/PhantomForest/mori02.mp3",
    "Sounds/BGM/CastleOfWitch/vs_mahoutukai.mp3",
    "Sounds/BGM/Barn/vs_brother.mp3",
    "Sounds/BGM/Barn/7_edhi.mp3",
};

// Track ids of the location tags 1 to 5: the castle of the king (3) and the
// frog village (4) come in the other order in the track list.
constexpr std::array<int, 6> kLocationTracks = {kNoBgm, 7, 8, 10, 9, 11};

constexpr const char* kItemGetSE = "Sounds/SE/item_get.mp3";

// Music every stage may need; the stage's own extra comes after them.
constexpr std::array<const char*, 8> kStageTracks = {
    "Sounds/BGM/Common/stageclear.mp3",        "Sounds/BGM/Common/gameover01.mp3",
    "Sounds/BGM/Scenario/prologue.mp3",        "Sounds/BGM/PhantomForest/mori01.mp3",
    "Sounds/BGM/FrogVillage/flogmura.mp3",     "Sounds/BGM/CastleOfKing/ousama.mp3",
    "Sounds/BGM/CastleOfWitch/mahoutukai.mp3", "Sounds/BGM/PhantomForest/mori02.mp3",
};

// Stages 2, 3, 6 and 7 have one more track; any other number gives null, which preloadBgm skips.
const char* stageExtraTrack(int stage) {
    switch (stage) {
        case 2: return "Sounds/BGM/FrogVillage/flashback.mp3";
        case 3: return "Sounds/BGM/Barn/vs_brother.mp3";
        case 6: return "Sounds/BGM/CastleOfWitch/vs_mahoutukai.mp3";
        case 7: return "Sounds/BGM/Barn/7_edhi.mp3";
        default: return nullptr;
    }
}

// Effects every stage plays; they stay loaded from one stage to the next.
constexpr std::array<const char*, 9> kStageEffects = {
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

constexpr std::array<const char*, 1> kStage3Effects = {"Sounds/SE/tori_haoto.mp3"};
constexpr std::array<const char*, 5> kStage6Effects = {"Sounds/SE/se_hensin.mp3", "Sounds/SE/zou.mp3",
                                                       "Sounds/SE/doragon.mp3", "Sounds/SE/se_seikai.mp3",
                                                       "Sounds/SE/se_hazure.mp3"};
constexpr std::array<const char*, 1> kStage7Effects = {"Sounds/SE/kousui.mp3"};

// The spans view the constant arrays above, which live as long as the program, so returning them
// is sound. A stage without extras gets an empty span, and the loops over it do nothing.
std::span<const char* const> stageExtraEffects(int stage) {
    switch (stage) {
        case 3: return kStage3Effects;
        case 6: return kStage6Effects;
        case 7: return kStage7Effects;
        default: return {};
    }
}

// The one copy of the id: startTrack and stopBgm write it through this reference, getBgmId and
// playBgmCurrent read it.
int& currentBgmId() {
    static int id = kNoBgm;
    return id;
}

AudioFacade* audio() { return AudioFacade::getInstance(); }

// The id is set before the track starts, so that whatever the start sets
// off already sees the new id.
void startTrack(int id) {
    currentBgmId() = id;
    // The id indexes the table unchecked, so callers must pass 1 to kBgmLastId; 0 would hand over
    // a null file name.
    audio()->playBackgroundMusic(kTrackFiles[id], true);
}

void startNamedTrack(const char* name, int id) {
    engine::log("%s", name);
    startTrack(id);
}

}  // namespace

// The lower bound is 1 and not 0, and the range is tested before the table is touched: -1 and 17
// both give null.
const char* bgmFileForId(int id) { return id >= kBgmGeneral && id <= kBgmLastId ? kTrackFiles[id] : nullptr; }

void preloadCommon() {
    audio()->preloadBackgroundMusic(kTrackFiles[kBgmGeneral]);
    audio()->preloadEffect(kSEButton);
    audio()->preloadEffect(kItemGetSE);
}

int getBgmId() { return currentBgmId(); }

void preloadBgm(int stage) {
    // This list is kept apart from the id table: gameover01.mp3 is loaded here but has no track
    // id.
    for (const char* file : kStageTracks) audio()->preloadBackgroundMusic(file);
    if (const char* extra = stageExtraTrack(stage)) audio()->preloadBackgroundMusic(extra);
}

void decodeStageMusicAhead(int stage) {
    // Tag 1 maps to track 7, naya.mp3, which is not in kStageTracks, so preloadBgm alone would not
    // load it.
    audio()->preloadBackgroundMusic(kTrackFiles[kLocationTracks[1]]);
    preloadBgm(stage);
}

void playBgmCurrent() {
    const int id = currentBgmId();
    // Id 1 fails the strict comparison but the fallback is 1 as well. After stopBgm the id is 0,
    // so this starts the title track and leaves the id at 1.
    startTrack(id > kBgmGeneral && id <= kBgmLastId ? id : kBgmGeneral);
}

// The numbers here and below are positions in kTrackFiles, so reordering that table changes what
// these functions play; 5, for example, is stageclear.mp3.
void playBgmGeneral() { startNamedTrack("Sounds::playBgmGeneral", 1); }
void playBgmBadEnd() { startNamedTrack("Sounds::playBgmBadEnd", 2); }
void playBgmGoodEnd() { startNamedTrack("Sounds::playBgmGoodEnd", 3); }
void playBgmTrueEnd() { startNamedTrack("Sounds::playBgmTrueEnd", 4); }
void playBgmStageCrear() { startNamedTrack("Sounds::playBgmStageCrear", 5); }
void playBgmPrologueStart() { startNamedTrack("Sounds::playBgmPrologueStart", 6); }

void playBgmLocation(int location) {
    // Tag 0 is refused although the table has a slot for it, because that slot holds kNoBgm, which
    // has no file. Tag 3 passes and gives track 10, ousama.mp3.
    if (location < 1 || location >= static_cast<int>(kLocationTracks.size())) return;
    startTrack(kLocationTracks[location]);
}

// Tracks 12 to 16 are not in kLocationTracks, so playBgmLocation cannot reach them by tag.
void playBgmLocationFrogVillage02() { startNamedTrack("Sounds::playBgmLocationFrogVillage02", 12); }
void playBgmLocationPhantomForest02() { startNamedTrack("Sounds::playBgmLocationPhantomForest02", 13); }
void playBgmLocationCastleOfWitch02() { startNamedTrack("Sounds::playBgmLocationCastleOfWitch02", 14); }
void playBgmLocationBarn02() { startNamedTrack("Sounds::playBgmLocationBarn02", 15); }
void playBgmLocationBarn03() { startNamedTrack("Sounds::playBgmLocationBarn03", 16); }

void stopBgm() {
    engine::logTrace("Sounds::stopBgm");
    // The id is reset before the stop, so whatever the stop sets off already sees that no track is
    // current.
    currentBgmId() = kNoBgm;
    audio()->stopBackgroundMusic();
}

void setBgmVolumeFull() { audio()->setBackgroundMusicVolume(1.0f); }
// Muting leaves the id alone: the track stays current, and getBgmId still returns it.
void setBgmVolumeZero() { audio()->setBackgroundMusicVolume(0.0f); }

void preloadSE(int stage) {
    for (const char* file : kStageEffects) audio()->preloadEffect(file);
    for (const char* file : stageExtraEffects(stage)) audio()->preloadEffect(file);
}

void unloadSE(int stage) {
    engine::logTrace("Sounds::unloadSE");
    // The stage must be the one given to preloadSE, or its extras stay loaded. For stage 6 this
    // unloads five files, for stage 1 none.
    for (const char* file : stageExtraEffects(stage)) audio()->unloadEffect(file);
}

void playSEButton() { playSE(kSEButton); }

void playSE(const char* file) { audio()->playEffect(file, false, 1.0f, 0.0f, 1.0f); }

void stopAllSE() {
    engine::logTrace("Sounds::stopAllSE");
    audio()->stopAllEffects();
}

}  // namespace Sounds
