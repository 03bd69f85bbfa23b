#pragma once

// The pictures of the boxes a stage talks in: the text box (two full-screen
// tap pictures among them), the sheets of the characters a stage's talks
// show and of their name plates, and the pop-up box in which a found item or
// mouse shows with its talk, with the sheet of the items' thumbnails.
// Opening the first talk or pop-up of a stage decoded them on the main
// thread, several frames' time in one frame. Instead the texture cache's
// loader thread decodes them while a stage's loading scene waits (or while a
// play scene started some other way opens), and they are kept through the
// sweeps of unused pictures that come before a talk holds them: the boxes
// through every stage, a stage's character sheets until another stage asks
// for its own or its talks are over. Main thread only.

#include <string>
#include <vector>

namespace common {

inline constexpr const char* kTextBoxFile = "CCB/Common/TextBox.ccbi";
inline constexpr const char* kItemPopupFile = "CCB/Common/itemPopupbox.ccbi";
inline constexpr const char* kThumbnailSheet = "Plists/Games/Options/Thumbnails.plist";
// A stage's talks, by stage number.
inline constexpr const char* kStageTextFileFormat = "Games/Stage%02dText.plist";

// The pictures a stage's talks and pop-ups open with: the boxes' and the
// thumbnails', then, when its talk file gives characters pictures, the name
// plates' sheet and each of those characters' sheets. Full paths, each once.
std::vector<std::string> textBoxPicturesFor(int stage);

// Keeps the stage's talk pictures and has the loader decode those not
// cached yet; a later frame uploads them. The sheets an earlier call kept
// and this stage does not show are let go. Returns how many pictures it
// queued; nothing without a director's texture cache.
int prepareTextBoxPictures(int stage);

// Lets go of them all: the next sweep drops the pictures unless a talk
// still shows them. For the way out of the stages.
void letTextBoxPicturesGo();
// Lets go of the stage's character sheets and name plates alone:
// the boxes, which every stage opens, stay. For a stage whose talks are
// over.
void letTalkersGo();

}  // namespace common
