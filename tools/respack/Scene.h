// Turns a scene description (positions from the top-left corner, drawn
// pictures, timelines as state changes) into the scene writer's JSON
// document, drawing the pictures it names on the way.
#pragma once

#include <map>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "tools/respack/Colour.h"
#include "tools/respack/Output.h"

namespace respack {

// The sizes of the pictures the pack draws, by the reference a sprite's
// "frame" gives ("Sheet.plist:frame.png" or "Image/file.png").
using FrameSizes = std::map<std::string, std::pair<int, int>>;

// Returns the scenepack document for the description; writes the pictures
// it draws into `output`. Throws std::runtime_error naming the node or
// timeline at fault.
nlohmann::json expandScene(const nlohmann::json& scene, const Palettes& palettes, const FrameSizes& frameSizes,
                           Output& output);

}  // namespace respack
