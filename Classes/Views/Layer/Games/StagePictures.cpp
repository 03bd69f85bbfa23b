#include "Classes/Views/Layer/Games/StagePictures.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Classes/Views/CCBI/Common/GameFooter.h"
#include "Classes/Views/CCBI/Common/GameHeader.h"
#include "Classes/Views/CCBI/Common/GameRoomName.h"
#include "Classes/Views/CCBI/Common/HelpArrow.h"
#include "Classes/Views/CCBI/Common/StageTitle.h"
#include "Classes/Views/CCBI/Common/SubLayer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSub01Layer.h"
#include "Classes/Views/Layer/Games/Location/LocationLayer.h"
#include "engine/core/StringFormat.h"
#include "engine/scenefile/ScenePictures.h"

namespace GamePlay {

namespace {
// The one stage that opens inside a sub-room rather than in a place.
constexpr int kStageInsideTheBarn = 1;

// The scene files the stage's play scene reads as it opens.
std::vector<std::string> stageFilesOf(int stage) {
    // A place without a room in this stage has no such file: it names nothing.
    std::vector<std::string> files{common::kStageTitleFile, common::GameHeader::kSceneFile,
                                   common::GameFooter::kSceneFile, common::GameRoomName::kSceneFile};
    for (const char* format : common::kLocationMainFileFormats) files.push_back(engine::formatString(format, stage));
    if (stage == kStageInsideTheBarn) {
        files.push_back(engine::formatString(Barn::kBarnSubRoomFileFormat, stage));
        files.push_back(common::kSubLayerSheet);
        files.push_back(common::HelpArrow::kSceneFile);
    }
    return files;
}

}  // namespace

std::vector<std::string> stagePicturesOf(int stage) {
    // The title's sheet is cut to the stage's title instead of held whole.
    std::vector<std::string> pictures = engine::scenefile::picturesNamedIn(stageFilesOf(stage));
    const std::vector<std::string> titleSheet = engine::scenefile::picturesNamedIn({common::kStageTitleSheet});
    std::erase_if(pictures, [&titleSheet](const std::string& picture) {
        return std::find(titleSheet.begin(), titleSheet.end(), picture) != titleSheet.end();
    });
    return pictures;
}

}  // namespace GamePlay
