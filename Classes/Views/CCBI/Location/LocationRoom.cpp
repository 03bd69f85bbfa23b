/*
 * Picks the scene file: a sub-room puts the stage number into its format (stage 3 gives
 * "sub001Stage03.ccbi"), a close-up loads its one fixed file.
 */
#include "Classes/Views/CCBI/Location/LocationRoom.h"

#include <string>

#include "engine/core/StringFormat.h"

namespace common {

bool LocationSubRoom::initAsSubLayerBase() {
    engine::log("%s::initAsSubLayerBase", className());
    const std::string file = engine::formatString(_fileFormat, getStageTag());
    return readNodeGraphFromFile(file.c_str());
}

bool LocationCloseUp::initAsDetail() {
    engine::log("%s::initAsDetail", className());
    return loadCCBFile(_file);
}

}  // namespace common
