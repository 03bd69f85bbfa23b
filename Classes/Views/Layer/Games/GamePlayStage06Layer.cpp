// Stage 6's course: the hall opened at the start, the servant and the
// quiz's offer, the quiz set up behind the black, its five questions and its
// misses, and the two ways the stage ends.
#include "Classes/Views/Layer/Games/GamePlayStage06Layer.h"

#include "Classes/Common/ChildOfClass.h"
#include "Classes/Common/DataManager.h"
#include "Classes/Common/GameEvents.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/CastleOfWitchRooms.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/QuizHeader.h"
#include "Classes/Views/CCBI/Location/CastleOfWitch/QuizPlayConfPopup.h"
#include "Classes/Views/Scene/Games/GameOverScene.h"
#include "engine/core/Log.h"
#include "engine/scene/Director.h"
#include "engine/widgets/MenuItem.h"

namespace GamePlay {

namespace {
// Drives a quiz from one step value that talks, fades and taps read and move on. A tap on the
// servant starts her talk, its end brings the offer, and accepting it sets Question1 before the
// black comes in. The quiz is set up behind that black, and misses count only once it has lifted.
// Each right answer moves the step on, while a wrong one goes to the shared miss counter. Winning
// and losing both set _stageEnd and leave through the same fade, where _gameOver picks the ending.
constexpr int kStage = 6;
constexpr int kLeftRoomTag = 11;   // also its z
constexpr int kRightRoomTag = 12;  // also its z
constexpr int kQuizOfferZ = 12;
constexpr float kQuizHeaderDrop = 220;
constexpr const char* kRightSound = "Sounds/SE/se_seikai.mp3";
constexpr const char* kMissSound = "Sounds/SE/se_hazure.mp3";

void post(const char* name) { common::GameEvents::postNotification(name); }

// Searches depth first, testing each child before going down into it, so an item nested at any
// depth is found. A null node gives null, so the caller can pass a failed lookup straight in.
engine::MenuItemSprite* menuItemUnder(engine::Node* node, int tag) {
    if (node == nullptr) return nullptr;
    for (engine::Node* child : node->getChildren()) {
        if (auto* item = dynamic_cast<engine::MenuItemSprite*>(child); item != nullptr && item->getTag() == tag) {
            return item;
        }
        if (engine::MenuItemSprite* found = menuItemUnder(child, tag)) return found;
    }
    return nullptr;
}
}  // namespace

bool GamePlayStage06Layer::init() {
    if (!GamePlayLayerCommon::init(kStage)) return false;
    moveLocation(kLocationCastleOfWitch, 0);
    // The quiz is played in the hall and its rooms: the arrows would lead
    // only to the Barn's picture behind it.
    keepPlayerInPlace();
    // Read before the hall is built in callBackOnEnterFinish, because these flags choose between
    // the room timelines with and without a mouse.
    auto* data = common::DataManager::getInstance();
    _nezumi8Known = data->getCollectionFlag(kHallMouse);
    _nezumi10Known = data->getCollectionFlag(kRightRoomMouse);
    return true;
}

// If the hall can't be made, addQuizRoom logs it and gives null, and the script still starts.
void GamePlayStage06Layer::callBackOnEnterFinish() {
    // The hall is the stage's floor: it has no way back out.
    if (auto* hall = addQuizRoom(CastleOfWitch::CastleOfWitchSub01Layer::create(), kSubRoomTag)) {
        hall->__setArrowVisible(false);
        if (_nezumi8Known) hall->__callDefaultTimelineNotNezumiTimeline();
        hall->show();
    }
    startScript("GamePlayStage06Layer::callBackOnEnterFinish");
}

// Reached both from a touch on a room's empty space and from answer() for a wrong object. The
// guard makes such taps free before the quiz begins and after the fifth miss.
void GamePlayStage06Layer::__callBackMiss(engine::Node*) {
    if (!_quizActive) return;
    Sounds::playSE(kMissSound);
    ++_misses;
    if (auto* header = common::childOfClass<CastleOfWitch::QuizHeader>(this, kQuizHeaderTag,
                                                                       "GamePlayStage06Layer::__callBackMiss")) {
        header->setNg(_misses);
    }
    // Misses 1 to 4 only update the marks. The fifth gives 5 < 5, which is false, and goes on to
    // lose the stage.
    if (_misses < kMostMisses) return;
    // All the flags are set before the talk is loaded, since textAllLoadEnd and
    // callBackFadeInLayer read them to end in the game over.
    _quizActive = false;
    _talkNext = true;
    _gameOver = true;
    _stageEnd = true;
    loadStageText("CastleOfWitchOga02");
}

void GamePlayStage06Layer::textAllLoadEnd() {
    setArrowVisible(false);
    if (!scriptTalkEnded()) return;
    // Tested before the steps: a lost quiz still stands at one of its questions, and Farewell has
    // no branch of its own, so without this neither ending would reach its fade.
    if (_stageEnd) {
        fadeInLayer();
    } else if (step() == Stage06Step::AllAnswered) {
        // Set ahead of the farewell talk, so that the next script talk to end brings the black.
        _stageEnd = true;
        talkOn(Stage06Step::Farewell, "t007");
        Sounds::playBgmLocation(kLocationCastleOfWitch);
        _quizActive = false;
        setTouchFlag(false);
    } else if (step() == Stage06Step::ServantAsked) {
        offerQuiz();
    }
}

void GamePlayStage06Layer::offerQuiz() {
    auto* offer = CastleOfWitch::QuizPlayConfPopup::create();
    if (offer == nullptr) {
        logMissingLayer(kNoTag);
        return;
    }
    addChild(offer, kQuizOfferZ);
    offer->setCallBackPlay(this, &GamePlayStage06Layer::__callBackQuizStart);
    offer->show();
}

void GamePlayStage06Layer::__callBackQuizStart(engine::Ref*) {
    // The step has to change before the fade, because callBackFadeInLayer sets up the quiz only
    // when it finds Question1.
    setStep(Stage06Step::Question1);
    fadeInLayer();
}

void GamePlayStage06Layer::prepareStageEnd() {
    if (_gameOver) {
        NextStage::GameOverScene::decodePicturesAhead();
    } else {
        GamePlayLayerCommon::prepareStageEnd();
    }
}

// Called with the screen black. At a stage end it returns without lifting the black; otherwise it
// prepares what is needed and fades out again.
void GamePlayStage06Layer::callBackFadeInLayer() {
    if (_stageEnd) {
        if (_gameOver) {
            callStageGameOver();
        } else {
            // Only the winning branch records the quiz's mouse, and does so before the stage is
            // ended.
            common::DataManager::getInstance()->setCollectionFlag(kQuizMouse, true);
            __endStage();
        }
        return;
    }
    if (step() == Stage06Step::Question1) __setQuiz();
    fadeOutLayer();
}

void GamePlayStage06Layer::__setQuiz() {
    Sounds::playBgmLocationCastleOfWitch02();
    post(_nezumi8Known ? "S06COWS01AfterTimelineNotNezumi" : "S06COWS01AfterTimeline");
    stillServant();
    auto* header = CastleOfWitch::QuizHeader::create();
    // Without the header the quiz still runs: misses are counted and the fifth still loses, but no
    // marks are shown.
    if (header == nullptr) {
        logMissingLayer(kQuizHeaderTag);
        return;
    }
    // Measured down from the top of the window: a height of 1136 puts the header at y = 916.
    header->setPosition(engine::Vec2(0, engine::Director::getInstance()->getWinSize().height - kQuizHeaderDrop));
    addChild(header, kQuizHeaderTag, kQuizHeaderTag);
}

// From here on a tap on the servant does nothing: she neither asks again
// nor counts a miss. Darkening under the finger as every object that
// answers does, she would promise an answer, and the silence after it reads
// as a tap the game dropped. She keeps taking the touch, so that a tap on
// her stays no miss.
void GamePlayStage06Layer::stillServant() {
    auto* hall = getChildByTag(kSubRoomTag);
    engine::MenuItemSprite* servant = menuItemUnder(hall, static_cast<int>(Stage06Tag::HallServant));
    if (servant == nullptr) {
        engine::log("GamePlayStage06Layer::stillServant: the hall shows no servant");
        return;
    }
    servant->setSelectedImage(nullptr);
}

void GamePlayStage06Layer::callBackFadeOutLayer() {
    engine::logTrace("GamePlayStage06Layer::callBackFadeOutLayer");
    setArrowVisible(false);
    // Waits for the black to lift, so that no tap made during the change to the quiz counts as a
    // miss.
    if (step() == Stage06Step::Question1) _quizActive = true;
}

void GamePlayStage06Layer::callBackItemsClose(int) {
    if (_stageEnd) fadeInLayer();
}

void GamePlayStage06Layer::openLeftRoom() {
    auto* room = addQuizRoom(CastleOfWitch::CastleOfWitchSub02Layer::create(), kLeftRoomTag);
    if (room == nullptr) return;
    // The room is created anew on each opening, so its look is rebuilt from the step. Questions 1,
    // 3 and 5 have their objects here; at other steps the room keeps the look it was created with.
    switch (step()) {
        case Stage06Step::Question1: room->__callSetQuizu01Timeline(); break;
        case Stage06Step::Question3: room->__callSetQuizu02Timeline(); break;
        case Stage06Step::Question5: room->__callSetQuizu03Timeline(); break;
        default: break;
    }
    room->show();
}

void GamePlayStage06Layer::openRightRoom() {
    auto* room = addQuizRoom(CastleOfWitch::CastleOfWitchSub03Layer::create(), kRightRoomTag);
    if (room == nullptr) return;
    // Question4 is the one asked in this room. The mouse flag then picks the variant, so a mouse
    // already known isn't shown again.
    if (step() == Stage06Step::Question4) {
        if (_nezumi10Known) {
            room->__callSetQuizuNotNezumiTimeline();
        } else {
            room->__callSetQuizuTimeline();
        }
    } else if (_nezumi10Known) {
        room->__callDefaultTimelineNotNezumiTimeline();
    }
    room->show();
}

// The caller posts its timelines only on true. For example, the clock tapped at Question3 isn't at
// its own Question1, so it goes to __callBackMiss and returns false with the step unchanged.
bool GamePlayStage06Layer::answer(Stage06Step askedAt, Stage06Step nextStep, const char* talk) {
    if (step() != askedAt) {
        __callBackMiss();
        return false;
    }
    talkOn(nextStep, talk);
    Sounds::playSE(kRightSound);
    return true;
}

void GamePlayStage06Layer::findHallMouse() {
    if (!findMouse(kHallMouse, _nezumi8Known)) return;
    // The hall has three looks, and the one without the mouse must match the current step: default
    // up to ServantAsked, the question's own at Question2, and the after look at the rest,
    // Question1 included. The <= relies on the steps' values rising in story order.
    if (step() <= Stage06Step::ServantAsked) {
        post("S06COWS01DefaultTimelineNotNezumi");
    } else if (step() == Stage06Step::Question2) {
        post("S06COWS01SetQuizuNotNezumi");
    } else {
        post("S06COWS01AfterTimelineNotNezumi");
    }
}

void GamePlayStage06Layer::findRightRoomMouse() {
    if (!findMouse(kRightRoomMouse, _nezumi10Known)) return;
    post(step() == Stage06Step::Question4 ? "S06COWS03SetQuizuNotNezumi" : "S06COWS03DefaultTimelineNotNezumi");
}

void GamePlayStage06Layer::callBackLayerItems(int locationTag, int itemTag) {
    if (locationTag != kLocationCastleOfWitch) return;
    switch (static_cast<Stage06Tag>(itemTag)) {
        case Stage06Tag::HallLeftDoor: openLeftRoom(); break;
        case Stage06Tag::HallRightDoor: openRightRoom(); break;
        case Stage06Tag::HallServant:
            // At ServantAsked she can be tapped again, which repeats her talk and so the offer.
            // From Question1 on the tap is ignored here rather than passed to answer(), so it
            // costs no miss.
            if (step() <= Stage06Step::ServantAsked) talkOn(Stage06Step::ServantAsked, "CastleOfWitchOga01");
            break;
        case Stage06Tag::LeftRoomClock:
            if (answer(Stage06Step::Question1, Stage06Step::Question2, "t002")) {
                post("S06COWS02TapQuizu01");
                // The hall stays open beneath the left room, so it is switched to question 2's
                // look by notification instead of being rebuilt.
                post(_nezumi8Known ? "S06COWS01SetQuizuNotNezumi" : "S06COWS01SetQuizu");
            }
            break;
        case Stage06Tag::HallHat:
            if (answer(Stage06Step::Question2, Stage06Step::Question3, "t003")) {
                post(_nezumi8Known ? "S06COWS01TapQuizuNotNezumi" : "S06COWS01TapQuizu");
            }
            break;
        case Stage06Tag::LeftRoomMirror:
            if (answer(Stage06Step::Question3, Stage06Step::Question4, "t004")) post("S06COWS02TapQuizu02");
            break;
        case Stage06Tag::RightRoomCauldron:
            if (answer(Stage06Step::Question4, Stage06Step::Question5, "t005")) {
                post("S06COWS02SetQuizu03");
                post(_nezumi10Known ? "S06COWS03TapQuizuNotNezumi" : "S06COWS03TapQuizu");
            }
            break;
        case Stage06Tag::LeftRoomTeapot:
            if (answer(Stage06Step::Question5, Stage06Step::AllAnswered, "t006")) post("S06COWS02TapQuizu03");
            break;
        case Stage06Tag::HallMouse: findHallMouse(); break;
        case Stage06Tag::RightRoomMouse: findRightRoomMouse(); break;
        case Stage06Tag::RightRoomZiru: loadStageText("CastleOfWitchZiru02"); break;
        default: break;
    }
}

}  // namespace GamePlay
