#pragma once

#include <string>

#include "HeadlessGL.h"

namespace testing_support {

// Writes the pixels as an 8-bit RGBA PNG. False when the file cannot be
// written.
bool writePng(const std::string& path, const Pixels& pixels);

}  // namespace testing_support
