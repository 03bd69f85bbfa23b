#pragma once

// The one generator behind the game's chance picks (which line a character
// chatters). It starts from the clock, so plays differ; a test or an input
// script seeds it to make every pick the same on each run.

#include <random>

namespace common {

std::mt19937& gameRandom();
void seedGameRandom(unsigned seed);

}  // namespace common
