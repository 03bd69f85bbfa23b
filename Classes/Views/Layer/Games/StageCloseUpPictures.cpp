#include "Classes/Views/Layer/Games/StageCloseUpPictures.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>

#include "Classes/Common/KeptPictures.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Views/CCBI/CHint/HintLayer.h"
#include "Classes/Views/CCBI/Common/NewLocationLayer.h"
#include "Classes/Views/CCBI/Common/ThumbnailLayer.h"
#include "Classes/Views/Layer/Games/Config/BackTopBox.h"
#include "Classes/Views/Layer/Games/Location/LocationLayer.h"
#include "engine/core/FileUtils.h"
#include "engine/core/StringFormat.h"
#include "engine/render/TextureCache.h"
#include "engine/scenefile/ScenePictures.h"

namespace GamePlay {

namespace {

// A place's rooms and close-ups are named in its folder after the stage
// they belong to: its sub-rooms "subRRRStageSS", each sub-room's close-ups
// "subRRRStageSSPopupPP". No place has more than these.
constexpr int kMaxSubRooms = 3;
constexpr int kMaxCloseUpsOfARoom = 4;

// The close-ups a place opens in several stages are named for none: which
// stages open each. Bit n stands for stage n.
constexpr unsigned stages(std::initializer_list<int> numbers) {
    unsigned bits = 0;
    for (int n : numbers) bits |= 1u << n;
    return bits;
}
struct SharedCloseUp {
    const char* file;
    unsigned stages;
};
constexpr SharedCloseUp kSharedCloseUps[] = {
    {"CCB/Games/Location/PhantomForest/mainPopup01.ccbi", stages({2})},
    {"CCB/Games/Location/PhantomForest/sub001Popup01.ccbi", stages({2, 3, 4, 5, 7})},
    {"CCB/Games/Location/PhantomForest/sub001Popup02.ccbi", stages({2, 3, 4, 5, 7})},
    {"CCB/Games/Location/PhantomForest/sub001Popup03.ccbi", stages({2, 3, 4, 5, 7})},
    {"CCB/Games/Location/PhantomForest/sub001Popup04.ccbi", stages({2, 3, 4, 5, 7})},
    {"CCB/Games/Location/PhantomForest/sub001Popup05.ccbi", stages({2, 3, 4, 5, 7})},
    {"CCB/Games/Location/CastleOfWitch/mainPopup01.ccbi", stages({5})},
    {"CCB/Games/Location/CastleOfWitch/mainPopup02.ccbi", stages({5})},
    {"CCB/Games/Location/CastleOfWitch/LeftGimmickStage05.ccbi", stages({5})},
    {"CCB/Games/Location/CastleOfWitch/RightGimmickStage05.ccbi", stages({5})},
    {"CCB/Games/Location/CastleOfWitch/RedGimmickStage05.ccbi", stages({5})},
    {"CCB/Games/Location/CastleOfWitch/YellowGimmickStage05.ccbi", stages({5})},
    {"CCB/Games/Location/CastleOfWitch/BlueGimmickStage05.ccbi", stages({5})},
    {"CCB/Games/Location/CastleOfWitch/sub001Popup01.ccbi", stages({6})},
    {"CCB/Games/Location/CastleOfWitch/QuizuHeaderItem.ccbi", stages({6})},
    {"CCB/Games/Location/CastleOfWitch/sub003Popup01.ccbi", stages({7})},
    // The notice of a new place, in the stages that open one.
    {common::NewLocationLayer::kSceneFile, stages({2, 3, 5})},
};

// The items found in each stage, first to last: finding one opens its
// close-up with its picture at once.
struct ItemRange {
    int first;
    int last;
};
constexpr ItemRange kItemsFoundIn[] = {{0, -1}, {1, 2}, {3, 4}, {5, 10}, {11, 14}, {15, 15}, {0, -1}, {16, 20}};

// What the last call kept, so that the next can let go of what it no longer
// needs.
common::KeptPictures& keptPictures() {
    static common::KeptPictures kept;
    return kept;
}

// The stage whose pictures are kept, 0 for none: asked again for it, the
// scene files need not be read again.
int& preparedStage() {
    static int stage = 0;
    return stage;
}

// The reading begun for a stage and not yet finished.
struct Reading {
    int stage = 0;
    std::unique_ptr<engine::scenefile::PictureNameReader> reader;
};
Reading& reading() {
    static Reading begun;
    return begun;
}

bool exists(const std::string& file) { return !engine::FileUtils::getInstance()->fullPathForFilename(file).empty(); }

}  // namespace

std::vector<std::string> closeUpFilesOf(int stage) {
    std::vector<std::string> files;
    if (stage < 1 || stage >= 32) return files;
    auto add = [&files](const std::string& file) {
        if (exists(file)) files.push_back(file);
    };
    for (const char* mainFormat : common::kLocationMainFileFormats) {
        // The place itself: one reached later in the stage is built then.
        const std::string mainFile = engine::formatString(mainFormat, stage);
        add(mainFile);
        const std::string folder = mainFile.substr(0, mainFile.rfind('/') + 1);
        for (int room = 1; room <= kMaxSubRooms; ++room) {
            const std::string subRoom = engine::formatString("%ssub%03dStage%02d", folder.c_str(), room, stage);
            if (!exists(subRoom + ".ccbi")) continue;
            files.push_back(subRoom + ".ccbi");
            for (int closeUp = 1; closeUp <= kMaxCloseUpsOfARoom; ++closeUp) {
                add(engine::formatString("%sPopup%02d.ccbi", subRoom.c_str(), closeUp));
            }
        }
    }
    for (const SharedCloseUp& shared : kSharedCloseUps) {
        if ((shared.stages & (1u << stage)) != 0) add(shared.file);
    }
    add(BackTopBox::kSceneFile);
    if (stage < static_cast<int>(std::size(kItemsFoundIn))) {
        for (int item = kItemsFoundIn[stage].first; item <= kItemsFoundIn[stage].last; ++item) {
            const std::string picture = Thumbnail::ThumbnailLayer::pictureOfItem(item);
            if (!picture.empty() && std::find(files.begin(), files.end(), picture) == files.end()) add(picture);
        }
    }
    return files;
}

namespace {

// Reads for the budget, or to the end without one; the pictures' count once
// they are queued, -1 while files are left.
int prepare(int stage, const std::chrono::microseconds* budget) {
    engine::TextureCache* textures = common::textureCache();
    if (textures == nullptr) return 0;
    // The keeps live in the cache: a director made anew (a restart, the next
    // test in a process) has none of them, and the stage's are asked for again.
    const bool stillKept = keptPictures().isHeld() && Hint::sHintLayer::isStageHintHeld();
    Reading& begun = reading();
    if (stage == preparedStage() && stillKept) {
        begun = {};
        return 0;
    }
    if (begun.stage != stage || begun.reader == nullptr) {
        begun.stage = stage;
        begun.reader = std::make_unique<engine::scenefile::PictureNameReader>(closeUpFilesOf(stage));
    }
    if (budget == nullptr) {
        begun.reader->readAll();
    } else if (!begun.reader->readFor(*budget)) {
        return -1;
    }
    const int queued = keptPictures().ask(begun.reader->take());
    begun = {};
    Hint::sHintLayer::prepareStageHint(stage);
    preparedStage() = stage;
    return queued;
}

}  // namespace

int prepareCloseUpPictures(int stage) { return prepare(stage, nullptr); }

bool prepareCloseUpPicturesFor(int stage, std::chrono::microseconds budget) { return prepare(stage, &budget) >= 0; }

bool closeUpPicturesPreparedFor(int stage) { return stage == preparedStage(); }

void letCloseUpPicturesGo() {
    letPlacePicturesGo();
    Hint::sHintLayer::letStageHintGo();
}

void letPlacePicturesGo() {
    reading() = {};
    keptPictures().letGo();
    preparedStage() = 0;
}

}  // namespace GamePlay
