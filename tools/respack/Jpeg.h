// JPEG files for the few pictures the game names with a .jpg name.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/respack/Picture.h"

namespace respack {

// The picture over an opaque white ground as baseline JPEG bytes (quality
// 90); throws std::runtime_error when the encoder fails.
std::vector<std::uint8_t> pictureToJpeg(const Picture& picture);

}  // namespace respack
