// Turns a scene description (positions from the top-left corner, drawn
// pictures, timelines as state changes) into the scene writer's JSON
// document, drawing the pictures it names on the way.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tools/respack/Colour.h"
#include "tools/respack/Output.h"

namespace respack {

// Returns the scenepack document for the description; writes the pictures
// it draws into `output`. Throws std::runtime_error naming the node or
// timeline at fault.
nlohmann::json expandScene(const nlohmann::json& scene, const Palettes& palettes, Output& output);

}  // namespace respack
