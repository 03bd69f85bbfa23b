#pragma once

// The pictures a stage's play scene shows as it opens: the stage title,
// every place's main room in that stage, the header, the footer and the
// room's name plate, and, in stage 1, which is played inside the Barn's
// sub-room, that room, its back button's sheet and the help arrow. Building
// the scene decodes any of them not cached yet on the main thread, several
// frames' time in one frame; the loading scene on the way to the stage has
// them decoded on the texture cache's loader thread while it waits instead,
// and so does the prologue, which leads into the first stage (both through
// the play scene's row, Destinations.h). Main thread only.

#include <string>
#include <vector>

namespace GamePlay {

// Those pictures' paths, as the texture cache keys them, less the title
// sheet's: of that the stage shows one title, cut out on the loader
// (common::StageTitle::prepareFrames).
std::vector<std::string> stagePicturesOf(int stage);

}  // namespace GamePlay
