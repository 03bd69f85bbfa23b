// Stage 4's course: the start in the king's castle, what the ends of talks
// and the papers' burning move on, and the end at the mayor's. The taps in
// each place follow.
#include "Classes/Views/Layer/Games/GamePlayStage04Layer.h"

#include "Classes/Common/ChildOfClass.h"
#include "Classes/Common/DataManager.h"
#include "Classes/Common/GameEvents.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSub01Layer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubPopup03Layer.h"
#include "Classes/Views/CCBI/Location/Barn/BarnSubPopupLayers.h"
#include "Classes/Views/CCBI/Location/FrogVillage/FrogVillageSub01Layer.h"
#include "Classes/Views/CCBI/Location/PhantomForest/PhantomForestRooms.h"
#include "engine/core/Log.h"

namespace GamePlay {

namespace {
constexpr int kStage = 4;
// Passed to create by the close-ups this file builds with a priority: the cupboard, the papers and
// the hollow tree.
constexpr int kCloseUpPriority = -132;
// One number serves as both z-order and tag for the cupboard, the papers and the hollow tree. A
// lookup by this tag therefore also has to name the class it expects.
constexpr int kCloseUpZAndTag = 11;
// One above the close-ups, because the puzzle box opens while the cupboard's close-up may still be
// there beneath it. A tag of its own keeps the two apart.
constexpr int kPuzzleZAndTag = 12;
constexpr const char* kCupboardFile = "CCB/Games/Location/Barn/sub001Stage04Popup02.ccbi";
// The cupboard's look once the puzzle box on its shelf is solved.
constexpr const char* kCupboardBoxOpen = "OpenBoxAfter";

void post(const char* name) { common::GameEvents::postNotification(name); }
}  // namespace

bool GamePlayStage04Layer::init() {
    if (!GamePlayLayerCommon::init(kStage)) return false;
    moveLocation(kLocationCastleOfKing, 0);
    // Read once at the start. It decides whether the bakery opens in its after-state and is handed
    // to findMouse when the mouse is tapped.
    _nezumi4Known = common::DataManager::getInstance()->getCollectionFlag(kVillageMouse);
    return true;
}

void GamePlayStage04Layer::callBackOnEnterFinish() { startScript("GamePlayStage04Layer::callBackOnEnterFinish"); }

void GamePlayStage04Layer::textAllLoadEnd() {
    if (!scriptTalkEnded()) return;
    // talkOn is given the new step together with its text, so the step here tells which talk has
    // just ended. Items are handed over at this point, after the talk, and not at the tap that
    // began it.
    switch (step()) {
        case Stage04Step::MayorGaveLetter:
            addKeyItemWithText(kLetter, getStageTextFileName(), "FrogVillageGetItem01");
            break;
        case Stage04Step::EdySawPhoto: Sounds::playBgmLocation(kLocationBarn); break;
        case Stage04Step::PapersBurnt: addKeyItemWithText(kMap, getStageTextFileName(), "BarnGetItem03"); break;
        default: break;
    }
    // The last talk has no case above. What carries the stage on from it is this flag, set in
    // tapMayor: the fade starts here and callBackFadeInLayer then ends the stage.
    if (_stageEnd) fadeInLayer();
}

void GamePlayStage04Layer::callBackFadeInLayer() {
    if (_stageEnd) {
        __endStage();
        // Without this return the fade-out below would also run after the stage has been ended.
        return;
    }
    fadeOutLayer();
}

void GamePlayStage04Layer::callBackItemsClose(int) {
    // A second way into the final fade, for when the items' layer closes after the mayor has been
    // given the map.
    if (_stageEnd) fadeInLayer();
}

void GamePlayStage04Layer::callBackLayerClose(int locationTag, int tag) {
    // Leaving the deep forest, whose music was the village's.
    if (locationTag == kLocationPhantomForest && tag == kSubRoomTag) Sounds::playBgmLocation(kLocationPhantomForest);
}

// Each burnt paper's timeline reports here; the third one moves on.
void GamePlayStage04Layer::callBackLayerAnime(int locationTag, int tag) {
    engine::log("GamePlayStage04Layer::callBackLayerAnime layerTag[%d], tag[%d]", locationTag, tag);
    // tapPapers raises the count before it posts, so the reports of papers one and two arrive with
    // 1 or 2 and stop here, while the third passes with 3. Once talkOn has moved the step on, a
    // further report stops at the step check.
    if (step() != Stage04Step::EdySawPhoto || _paperCount <= 2) return;
    talkOn(Stage04Step::PapersBurnt, "t005");
    // The papers may already be closed, or another close-up may hold the tag; the result is then
    // null and there is nothing to hide.
    if (auto* papers = common::childOfClass<Barn::BarnSubPopup04Layer>(this, kCloseUpZAndTag,
                                                                       "GamePlayStage04Layer::callBackLayerAnime")) {
        papers->hide();
    }
}

void GamePlayStage04Layer::callBackLayerItems(int locationTag, int itemTag) {
    // The place has to be settled first, because item tags repeat between places: 2 is the Barn's
    // stall, the deep forest and the mayor, and 24 is both Edy and the hollow tree.
    switch (locationTag) {
        case kLocationBarn: __barnItemEvents(itemTag); break;
        case kLocationPhantomForest: __phantomForestItemEvents(itemTag); break;
        case kLocationCastleOfKing: __castleOfKingItemEvents(itemTag); break;
        case kLocationFrogVillage: __frogVillageItemEvents(itemTag); break;
        default: break;
    }
}

// The Barn: the stall with Edy once the letter is given, the box, the
// cupboard holding the puzzle box, and the papers.
void GamePlayStage04Layer::__barnItemEvents(int itemTag) {
    // Stage04Tag holds equal values under different names, so a switch may list only one place's
    // names. Mixing in another place's, such as ForestDeep beside BarnStall, would give duplicate
    // cases and not compile.
    switch (static_cast<Stage04Tag>(itemTag)) {
        case Stage04Tag::BarnStall: openBarnStall(); break;
        case Stage04Tag::BarnCupboard:
            if (auto* cupboard = addScriptLayer(Barn::BarnSubPopup02Layer::create(kCupboardFile, kCloseUpPriority),
                                                kCloseUpZAndTag)) {
                // A newly created cupboard knows nothing of the solved puzzle, so its open look is
                // set from the flag before it is shown.
                if (_boxOpened) cupboard->runTimeline(kCupboardBoxOpen);
                cupboard->show();
            }
            break;
        case Stage04Tag::BarnBoxCloseUp: openBarnBoxCloseUp(); break;
        case Stage04Tag::BarnEdy: tapEdy(); break;
        case Stage04Tag::BarnBox: openBarnBoxLid(); break;
        case Stage04Tag::BarnPuzzleBox: openPuzzleBox(); break;
        case Stage04Tag::BarnPapers: tapPapers(); break;
        default: break;
    }
}

void GamePlayStage04Layer::openBarnStall() {
    auto* stall = addScriptLayer(Barn::BarnSub01Layer::create(), kSubRoomTag);
    if (stall == nullptr) return;
    // Edy stands in the stall once he has come for the letter.
    if (step() >= Stage04Step::MayorGaveLetter) stall->__callAfterTimeline();
    stall->show();
}

void GamePlayStage04Layer::tapEdy() {
    // The letter passes to Edy on a plain tap, whereas the photo must be toggled in the header.
    // The toggled photo is tested before the plain EdyReadLetter case, which would otherwise catch
    // it and open the papers instead. At Start no branch matches and the tap does nothing.
    if (step() == Stage04Step::MayorGaveLetter) {
        talkOn(Stage04Step::EdyReadLetter, "t003");
        removeKeyItem(kLetter);
    } else if (step() == Stage04Step::EdyReadLetter && isKeyItemToggled(kPhoto)) {
        talkOn(Stage04Step::EdySawPhoto, "t004");
        removeKeyItem(kPhoto);
    } else if (step() == Stage04Step::EdyReadLetter || step() == Stage04Step::EdySawPhoto) {
        engine::log("GamePlayStage04Layer::popup (4)");
        openPapersCloseUp();
    } else if (step() >= Stage04Step::PapersBurnt) {
        loadStageText("BarnEdy02");
    }
}

void GamePlayStage04Layer::openPapersCloseUp() {
    auto* papers = addScriptLayer(Barn::BarnSubPopup04Layer::create(kCloseUpPriority), kCloseUpZAndTag);
    if (papers == nullptr) return;
    // The close-up is built anew each time, so papers burnt earlier are restored from the count: 1
    // brings back the state after the first paper, 2 the state after the second, and 0 leaves it
    // as created.
    if (_paperCount == 2) {
        papers->__callTapPaper02AfterTimeline();
    } else if (_paperCount == 1) {
        papers->__callTapPaper01AfterTimeline();
    }
    papers->show();
}

// The puzzle box keeps nothing once closed: what was done before comes
// back from the script's flags.
void GamePlayStage04Layer::openPuzzleBox() {
    engine::logTrace("GamePlayStage04Layer::BarnSubPopup03Layer ");
    auto* puzzle = Barn::BarnSubPopup03Layer::create();
    if (puzzle == nullptr) {
        logMissingLayer(kPuzzleZAndTag);
        return;
    }
    addChild(puzzle, kPuzzleZAndTag, kPuzzleZAndTag);
    // The layer is added by hand here and not through addScriptLayer, so its open and close
    // reports are wired to the common layer along with the three only this box has.
    puzzle->setCallBackOpen(this, &GamePlayLayerCommon::__callBackLayerOpen);
    puzzle->setCallBackClose(this, &GamePlayLayerCommon::__callBackLayerClose);
    puzzle->setCallBackPhoto(this, &GamePlayStage04Layer::__callBackPhoto);
    puzzle->setCallBackMatch(this, &GamePlayStage04Layer::__callBackMatch);
    puzzle->setCallBackGimmick(this, &GamePlayStage04Layer::__callBackGimmick);
    // Both flags are tested together first, since either single test would also match and bring
    // back only half of what was done. With the match taken and the photo not, the second branch
    // runs.
    if (_matchTaken && _photoTaken) {
        engine::logTrace("GamePlayStage04Layer::callAfterTimeline ");
        puzzle->__callAfterTimeline();
    } else if (_matchTaken) {
        engine::logTrace("GamePlayStage04Layer::callGetMatch ");
        puzzle->__callGetMatchTimeline();
    } else if (_photoTaken) {
        engine::logTrace("GamePlayStage04Layer::callGetPhoto ");
        puzzle->__callGetPhotoTimeline();
    } else {
        engine::logTrace("GamePlayStage04Layer::::::::::: ");
        // Solved but with nothing taken yet. An unsolved box gets no timeline and is shown as
        // created.
        if (_boxOpened) {
            engine::logTrace("GamePlayStage04Layer::callOpenBoxAfter ");
            puzzle->__callOpenBoxAfterTimeline();
        }
    }
    puzzle->show();
}

void GamePlayStage04Layer::__callBackPhoto() {
    // The item is added once only; a repeated report from the box ends here.
    if (_photoTaken) return;
    _photoTaken = true;
    addKeyItemWithText(kPhoto, getStageTextFileName(), "BarnGetItem01");
}

void GamePlayStage04Layer::__callBackMatch() {
    if (_matchTaken) return;
    _matchTaken = true;
    addKeyItemWithText(kMatch, getStageTextFileName(), "BarnGetItem02");
}

// The puzzle is solved over the cupboard's close-up, which shows the box
// open behind it from now on.
void GamePlayStage04Layer::__callBackGimmick() {
    // Set even when no cupboard is found below: the flag also opens the cupboard and the puzzle
    // box in the right state the next time they are created.
    _boxOpened = true;
    if (auto* cupboard = common::childOfClass<Barn::BarnSubPopup02Layer>(this, kCloseUpZAndTag,
                                                                         "GamePlayStage04Layer::__callBackGimmick")) {
        cupboard->runTimeline(kCupboardBoxOpen);
    }
}

void GamePlayStage04Layer::tapPapers() {
    // Burning needs both Edy's talk about the photo and the match toggled in the header; any other
    // tap on the papers only brings a text. The match is not removed afterwards, so it is not used
    // up by the three papers.
    if (step() != Stage04Step::EdySawPhoto || !isKeyItemToggled(kMatch)) {
        loadStageText("BarnEdy01");
        return;
    }
    // Counted before the notification goes out, because callBackLayerAnime reads the count to tell
    // the last paper from the first two.
    ++_paperCount;
    if (_paperCount == 1) {
        post("S04BarnTapPaper01");
    } else if (_paperCount == 2) {
        post("S04BarnTapPaper02");
    } else {
        post("S04BarnTapPaper03");
    }
}

// The phantom forest: the deep forest, its stumps and its hollow tree, only
// to be looked at.
void GamePlayStage04Layer::__phantomForestItemEvents(int itemTag) {
    switch (static_cast<Stage04Tag>(itemTag)) {
        case Stage04Tag::ForestDeep:
            // The deep forest borrows the village's second music; callBackLayerClose puts the
            // forest's own back when the room closes.
            Sounds::playBgmLocationFrogVillage02();
            if (auto* room = addScriptLayer(PhantomForest::PhantomForestSub01Layer::create(), kSubRoomTag))
                room->show();
            break;
        case Stage04Tag::ForestStump1:
        case Stage04Tag::ForestStump2:
        case Stage04Tag::ForestStump3:
        case Stage04Tag::ForestStump4:
            // Turns the tag into a close-up number from 1 to 4: ForestStump3 is 22, and 22 - 20 +
            // 1 gives 3. This relies on the four stump tags staying consecutive.
            openStumpCloseUp(itemTag - static_cast<int>(Stage04Tag::ForestStump1) + 1);
            break;
        case Stage04Tag::ForestHollowTree:
            if (auto* hollow =
                    addScriptLayer(PhantomForest::PFSubPopup02Layer::create(kCloseUpPriority), kCloseUpZAndTag)) {
                hollow->show();
            }
            break;
        default: break;
    }
}

// The king's castle: the throne room and its three talkers.
void GamePlayStage04Layer::__castleOfKingItemEvents(int itemTag) { talkInCastleOfKing(itemTag); }

// The frog village: the mayor, and the bakery with the baker and a mouse.
void GamePlayStage04Layer::__frogVillageItemEvents(int itemTag) {
    switch (static_cast<Stage04Tag>(itemTag)) {
        case Stage04Tag::VillageBakery:
            if (auto* bakery = addScriptLayer(FrogVillage::FrogVillageSub01Layer::create(), kSubRoomTag)) {
                // With the mouse already in the collection, the bakery is put into its after-state
                // before it is shown.
                if (_nezumi4Known) bakery->__callAfterTimeline();
                bakery->show();
            }
            break;
        case Stage04Tag::VillageMayor: tapMayor(); break;
        case Stage04Tag::VillageBaker: loadStageText("FrogVillageBaker01"); break;
        case Stage04Tag::VillageMouse:
            // The bakery is told to change only when findMouse reports success.
            if (findMouse(kVillageMouse, _nezumi4Known)) post("S04FVSubAfterTimeline");
            break;
        default: break;
    }
}

void GamePlayStage04Layer::tapMayor() {
    // The mayor moves the stage twice, at its start and at its end. Every other tap, including one
    // at PapersBurnt without the map toggled, brings his ordinary text and changes no step.
    if (step() == Stage04Step::Start) {
        talkOn(Stage04Step::MayorGaveLetter, "t002");
    } else if (step() == Stage04Step::PapersBurnt && isKeyItemToggled(kMap)) {
        talkOn(Stage04Step::MayorGotMap, "t006");
        // Must be set by the time this talk ends, since textAllLoadEnd and callBackItemsClose look
        // at it to start the closing fade.
        _stageEnd = true;
        removeKeyItem(kMap);
    } else {
        loadStageText("FrogVillageMayor01");
    }
}

}  // namespace GamePlay
