#pragma once

#include <string>

namespace rpc {

// A new random (version 4) UUID in upper case, 8-4-4-4-12 hexadecimal
// digits. The bits come from the kernel's random source, so that ids of two
// devices or two runs do not repeat.
std::string newUuidString();

}  // namespace rpc
