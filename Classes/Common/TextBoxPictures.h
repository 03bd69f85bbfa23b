#pragma once

// The text box's pictures: the box itself (two full-screen tap pictures
// among them) and the sheets of the characters a stage's talks show.
// Building a stage's first talk decoded them all on the main thread, several
// frames' time in one frame. Instead the texture cache's loader thread
// decodes them while a stage's loading scene waits (or while a play scene
// started some other way opens), and they are kept through the sweeps of
// unused pictures that come before a talk holds them: the box through every
// stage, a stage's character sheets until another stage asks for its own.
// Main thread only.

#include <string>
#include <vector>

namespace common {

inline constexpr const char* kTextBoxFile = "CCB/Common/TextBox.ccbi";
// A stage's talks, by stage number.
inline constexpr const char* kStageTextFileFormat = "Games/Stage%02dText.plist";

// The pictures a stage's talks open with: the box's, then the sheet of each
// character its talk file gives a picture, each once. Full paths; only the
// box's for a stage without a talk file.
std::vector<std::string> textBoxPicturesFor(int stage);

// Marks the stage's talk pictures kept and has the loader decode those not
// cached yet; a later frame uploads them. The sheets an earlier call kept
// and this stage does not show are let go. Returns how many pictures it
// queued; nothing without a director's texture cache.
int prepareTextBoxPictures(int stage);

// Lifts every mark: the next sweep drops the pictures unless a talk still
// shows them. For the way out of the stages.
void letTextBoxPicturesGo();

}  // namespace common
