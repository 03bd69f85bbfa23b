#pragma once

// The game's music and sound effects, over the engine's audio facade: one
// current music track with a process-wide id, the effects by file name, and
// what each stage preloads and unloads.
//
// Track ids: 1 title, 2 bad ending, 3 good ending, 4 secret ending, 5 stage
// clear, 6 prologue, 7 to 11 the locations' tracks, 12 to 16 the second
// tracks of some locations. The id is 0 while no track plays: before the
// first one and after stopBgm, so a scene that starts its music only when
// another id is current is never left silent.
//
// Playing a track always restarts it; callers that must not restart one
// compare getBgmId first. Effects play once at pitch 1, pan 0, gain 1.
//
// Main thread only.

namespace Sounds {

// The id while no track plays.
constexpr int kNoBgm = 0;
// The title track: what playBgmCurrent falls back on.
constexpr int kBgmGeneral = 1;
constexpr int kBgmLastId = 16;

// The button sound of every menu and box.
inline constexpr const char* kSEButton = "Sounds/SE/start.mp3";

// The music file of a track id, or null for an id outside 1..16.
const char* bgmFileForId(int id);

// The title music and the two effects every scene may play; once at launch.
void preloadCommon();

int getBgmId();

// The tracks a stage may play, as music: the common ones, then the stage's
// own extra track, if it has one.
void preloadBgm(int stage);

// Every track a stage's play starts, asked for while its loading scene
// waits, so that the back end decodes them before they start (off the main
// thread where it can): the Barn's, which the set-up starts with the first
// place, then those preloadBgm names.
void decodeStageMusicAhead(int stage);

// Restarts the current track; with no track or an unknown id, the title
// track (id 1).
void playBgmCurrent();

void playBgmGeneral();
void playBgmBadEnd();
void playBgmGoodEnd();
void playBgmTrueEnd();
void playBgmStageCrear();
void playBgmPrologueStart();

// The track of a location tag (Barn 1, PhantomForest 2, CastleOfKing 3,
// FrogVillage 4, CastleOfWitch 5); any other tag does nothing.
void playBgmLocation(int location);
void playBgmLocationFrogVillage02();
void playBgmLocationPhantomForest02();
void playBgmLocationCastleOfWitch02();
void playBgmLocationBarn02();
void playBgmLocationBarn03();

// Stops the music; the id becomes kNoBgm.
void stopBgm();

void setBgmVolumeFull();
void setBgmVolumeZero();

// The effects every stage plays, then the stage's own extras.
void preloadSE(int stage);
// Unloads the stage's extras only; the common effects stay loaded.
void unloadSE(int stage);

void playSEButton();
void playSE(const char* file);
void stopAllSE();

}  // namespace Sounds
