/*
 * Builds the shared generator on first use; reseeding restarts that same object, so references
 * already held stay valid.
 */
#include "Classes/Common/GameRandom.h"

#include <chrono>

namespace common {

std::mt19937& gameRandom() {
    static std::mt19937 generator(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return generator;
}

void seedGameRandom(unsigned seed) { gameRandom().seed(seed); }

}  // namespace common
