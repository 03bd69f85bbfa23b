#include "Classes/Views/Scene/Destinations.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Common/KeptPictures.h"
#include "Classes/Common/ProfilePictures.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Common/TextBoxPictures.h"
#include "Classes/Views/CCBI/CHint/HintLayer.h"
#include "Classes/Views/CCBI/Common/StageTitle.h"
#include "Classes/Views/Layer/Games/StageCloseUpPictures.h"
#include "Classes/Views/Layer/Games/StagePictures.h"
#include "Classes/Views/Layer/Options/PlayHelpPopup.h"
#include "Classes/Views/Scene/Games/GameOverScene.h"
#include "Classes/Views/Scene/Games/GamePlayScene.h"
#include "Classes/Views/Scene/Games/GameStartScene.h"
#include "Classes/Views/Scene/Games/NextStageScene.h"
#include "Classes/Views/Scene/Games/PrologueScene.h"
#include "Classes/Views/Scene/Games/ResultScene.h"
#include "Classes/Views/Scene/Games/SplashScene.h"
#include "Classes/Views/Scene/Games/StageSelectScene.h"
#include "Classes/Views/Scene/Games/StoryScene.h"
#include "Classes/Views/Scene/LoadingScene.h"
#include "Classes/Views/Scene/Options/CharacterListScene.h"
#include "Classes/Views/Scene/Options/HintScene.h"
#include "engine/scenefile/ScenePictures.h"

namespace Loading {

namespace {

std::vector<std::string> namedIn(std::vector<std::string> files) { return engine::scenefile::picturesNamedIn(files); }

std::vector<Destination> makeRows() {
    using Play = Destination::Play;
    std::vector<Destination> rows;
    // The title reads its file once its fade in has ended; a tap on it
    // opens the how-to-play pages from its first frame.
    rows.push_back({.content = "GameStart::GameStartScene",
                    .tags = {gameStartTag, backTitleTag},
                    .build = &GameStart::GameStartScene::createScene,
                    .opensWith = [](int) { return namedIn({GameStart::GameStartScene::kTitleFile}); },
                    .menusOpen = [] { PlayHelp::PlayHelpPopup::decodePicturesAhead(); },
                    .readsOnceShown = true});
    // The splash keeps the loading picture itself, for good.
    rows.push_back({.content = "Splash::SplashScene",
                    .tags = {splashTag},
                    .build = &Splash::SplashScene::createScene,
                    .opensWith = [](int) { return std::vector<std::string>{}; }});
    rows.push_back({.content = "GamePlay::GamePlayScene",
                    .tags = {gamePlayTag},
                    .play = Play::LaterPlay,
                    .build = &GamePlay::GamePlayScene::createScene,
                    .opensWith = &GamePlay::stagePicturesOf,
                    .stageFollows = true,
                    .showsStageTitle = true});
    // On a first play the story leads into the first stage.
    rows.push_back(
        {.content = "Prologue::PrologueScene",
         .tags = {prologueTag, gamePlayTag},
         .play = Play::FirstPlay,
         .build = &Prologue::PrologueScene::createScene,
         .opensWith = [](int) { return Scenario::StoryScene::picturesOf({Prologue::PrologueScene::kStoryFile}); },
         .stageFollows = true});
    rows.push_back({.content = "NextStage::NextStageScene",
                    .tags = {nextStageTag},
                    .build = &NextStage::NextStageScene::createScene,
                    .opensWith = [](int) { return namedIn({NextStage::NextStageScene::kSceneFile}); },
                    .stageFollows = true});
    rows.push_back({.content = "NextStage::GameOverScene",
                    .tags = {gameOverTag},
                    .build = &NextStage::GameOverScene::createScene,
                    .opensWith = [](int) { return namedIn({NextStage::GameOverScene::kSceneFile}); }});
    // A hint's box opens from the scene's first frame.
    rows.push_back({.content = "Hint::HintScene",
                    .tags = {hintTag},
                    .build = &Hint::HintScene::createScene,
                    .opensWith =
                        [](int) {
                            return namedIn({Hint::HintScene::kMainFile, Hint::HintScene::kSheet});
                        },
                    .menusOpen = [] { Hint::sHintLayer::decodePicturesAhead(); }});
    // The stage select's buttons take their frames from its sheet.
    rows.push_back(
        {.content = "StageSelect::StageSelectScene",
         .tags = {stageSelectTag},
         .build = &StageSelect::StageSelectScene::createScene,
         .opensWith = [](int) {
             return namedIn({StageSelect::StageSelectScene::kSceneFile, StageSelect::StageSelectScene::kSheet});
         }});
    // Each mouse's profile opens over the list from its first frame.
    rows.push_back({.content = "CharacterList::CharacterListScene",
                    .tags = {characterListTag},
                    .build = &CharacterList::CharacterListScene::createScene,
                    .opensWith = [](int) { return namedIn({common::kCharacterListFile}); },
                    .tapsOpen = [](int) { return namedIn({common::kListProfileFile}); }});
    return rows;
}

// What the trip keeps for the row: the opening until the scene has read
// it, what its taps open while it shows.
struct Kept {
    common::KeptPictures opening;
    common::KeptPictures taps;
};
Kept& kept() {
    static Kept pictures;
    return pictures;
}

bool isFirstPlay() { return common::DataManager::getInstance()->getGameStage() == 1; }

bool leadsTo(const Destination& row, int tag) {
    if (std::find(row.tags.begin(), row.tags.end(), tag) == row.tags.end()) return false;
    if (tag != gamePlayTag || row.play == Destination::Play::Any) return true;
    return (row.play == Destination::Play::FirstPlay) == isFirstPlay();
}

}  // namespace

const std::vector<Destination>& destinations() {
    static const std::vector<Destination> rows = makeRows();
    return rows;
}

const Destination& playRow() {
    for (const Destination& row : destinations()) {
        if (row.build == &GamePlay::GamePlayScene::createScene) return row;
    }
    std::abort();
}

const Destination* destinationFor(int tag) {
    for (const Destination& row : destinations()) {
        if (leadsTo(row, tag)) return &row;
    }
    return nullptr;
}

void askOpening(const Destination& row, int stage) {
    Kept& pictures = kept();
    if (row.stageFollows) common::prepareTextBoxPictures(stage);
    if (row.showsStageTitle) common::StageTitle::prepareFrames(stage);
    pictures.opening.ask(row.opensWith(stage));
    pictures.taps.ask(row.tapsOpen != nullptr ? row.tapsOpen(stage) : std::vector<std::string>{});
    if (row.menusOpen != nullptr) row.menusOpen();
}

void askAfterTheWait(const Destination& row, int stage) {
    // The profiles are cut out of a sheet that takes the loader longest,
    // and no mouse found in a stage's first seconds needs them.
    if (row.stageFollows) {
        common::prepareProfilePictures(stage);
        return;
    }
    // The stages are left behind: what they kept for their taps, and a
    // result scene's pictures that no result scene came to, need not
    // outlive the sweep after the destination's set-up.
    common::letProfilePicturesGo();
    common::letTextBoxPicturesGo();
    GamePlay::letCloseUpPicturesGo();
    NextStage::ResultScene::letPicturesGo();
}

void letOpeningGo() { kept().opening.letGo(); }

}  // namespace Loading
