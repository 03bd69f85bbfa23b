#pragma once

// Where the game's links to the maker's other games lead. The address is
// ours to choose; the link bridge opens it only when the settings allow
// opening links at all.

namespace common {

inline constexpr const char* kMakerStorePage = "https://apps.example.com/maker";

}  // namespace common
