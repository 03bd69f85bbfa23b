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
#include "engine/core/Director.h"
#include "engine/core/Log.h"

namespace GamePlay {

namespace {
constexpr int kStage = 6;
constexpr int kLeftRoomTag = 11;   // also its z
constexpr int kRightRoomTag = 12;  // also its z
constexpr int kQuizOfferZ = 12;
constexpr float kQuizHeaderDrop = 220;
constexpr const char* kRightSound = "Sounds/SE/se_seikai.mp3";
constexpr const char* kMissSound = "Sounds/SE/se_hazure.mp3";

// The quiz's steps: each question is asked at one step, and its right
// answer moves the quiz to the next question's.
constexpr int kServantAsked = 2;
constexpr int kQuestion1 = 3;
constexpr int kQuestion2 = 4;
constexpr int kQuestion3 = 7;
constexpr int kQuestion4 = 9;
constexpr int kQuestion5 = 11;
constexpr int kAllAnswered = 14;
constexpr int kFarewell = 16;

void post(const char* name) { common::GameEvents::postNotification(name); }
}  // namespace

bool GamePlayStage06Layer::init() {
    if (!GamePlayLayerCommon::init(kStage)) return false;
    moveLocation(kLocationCastleOfWitch, 0);
    // The quiz is played in the hall and its rooms: the arrows would lead
    // only to the Barn's picture behind it.
    keepPlayerInPlace();
    auto* data = common::DataManager::getInstance();
    _nezumi8Known = data->getCollectionFlag(kHallMouse);
    _nezumi10Known = data->getCollectionFlag(kRightRoomMouse);
    return true;
}

void GamePlayStage06Layer::callBackOnEnterFinish() {
    // The hall is the stage's floor: it has no way back out.
    if (auto* hall = addQuizRoom(CastleOfWitch::CastleOfWitchSub01Layer::create(), kSubRoomTag)) {
        hall->__setArrowVisible(false);
        if (_nezumi8Known) hall->__callDefaultTimelineNotNezumiTimeline();
        hall->show();
    }
    startScript("GamePlayStage06Layer::callBackOnEnterFinish");
}

void GamePlayStage06Layer::__callBackMiss(engine::Node*) {
    if (!_quizActive) return;
    Sounds::playSE(kMissSound);
    ++_misses;
    if (auto* header = common::childOfClass<CastleOfWitch::QuizHeader>(this, kQuizHeaderTag,
                                                                       "GamePlayStage06Layer::__callBackMiss")) {
        header->setNg(_misses);
    }
    if (_misses < kMostMisses) return;
    _quizActive = false;
    _talkNext = true;
    _gameOver = true;
    _stageEnd = true;
    loadStageText("CastleOfWitchOga02");
}

void GamePlayStage06Layer::textAllLoadEnd() {
    setArrowVisible(false);
    if (_talkNext) {
        _talkNext = false;
        _firstTalk = false;
        if (_stageEnd) {
            fadeInLayer();
        } else if (_step == kAllAnswered) {
            _step = kFarewell;
            _talkNext = true;
            _stageEnd = true;
            loadStageText("t007");
            Sounds::playBgmLocation(kLocationCastleOfWitch);
            _quizActive = false;
            setTouchFlag(false);
        } else if (_step == kServantAsked) {
            offerQuiz();
        }
    } else {
        showFoundMouseProfile();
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
    _step = kQuestion1;
    fadeInLayer();
}

void GamePlayStage06Layer::callBackFadeInLayer() {
    if (_stageEnd) {
        if (_gameOver) {
            callStageGameOver();
        } else {
            common::DataManager::getInstance()->setCollectionFlag(kQuizMouse, true);
            __endStage();
        }
        return;
    }
    if (_step == kQuestion1) __setQuiz();
    fadeOutLayer();
}

void GamePlayStage06Layer::__setQuiz() {
    Sounds::playBgmLocationCastleOfWitch02();
    post(_nezumi8Known ? "S06COWS01AfterTimelineNotNezumi" : "S06COWS01AfterTimeline");
    auto* header = CastleOfWitch::QuizHeader::create();
    if (header == nullptr) {
        logMissingLayer(kQuizHeaderTag);
        return;
    }
    header->setPosition(engine::Vec2(0, engine::Director::getInstance()->getWinSize().height - kQuizHeaderDrop));
    addChild(header, kQuizHeaderTag, kQuizHeaderTag);
}

void GamePlayStage06Layer::callBackFadeOutLayer() {
    engine::logTrace("GamePlayStage06Layer::callBackFadeOutLayer");
    setArrowVisible(false);
    if (_step == kQuestion1) _quizActive = true;
}

void GamePlayStage06Layer::callBackItemsClose(int) {
    if (_stageEnd) fadeInLayer();
}

void GamePlayStage06Layer::openLeftRoom() {
    auto* room = addQuizRoom(CastleOfWitch::CastleOfWitchSub02Layer::create(), kLeftRoomTag);
    if (room == nullptr) return;
    switch (_step) {
        case kQuestion1: room->__callSetQuizu01Timeline(); break;
        case kQuestion3: room->__callSetQuizu02Timeline(); break;
        case kQuestion5: room->__callSetQuizu03Timeline(); break;
        default: break;
    }
    room->show();
}

void GamePlayStage06Layer::openRightRoom() {
    auto* room = addQuizRoom(CastleOfWitch::CastleOfWitchSub03Layer::create(), kRightRoomTag);
    if (room == nullptr) return;
    if (_step == kQuestion4) {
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

bool GamePlayStage06Layer::answer(int askedAt, int nextStep, const char* talk) {
    if (_step != askedAt) {
        __callBackMiss();
        return false;
    }
    _step = nextStep;
    _talkNext = true;
    loadStageText(talk);
    Sounds::playSE(kRightSound);
    return true;
}

void GamePlayStage06Layer::findHallMouse() {
    if (!findMouse(kHallMouse, _nezumi8Known)) return;
    if (_step <= kServantAsked) {
        post("S06COWS01DefaultTimelineNotNezumi");
    } else if (_step == kQuestion2) {
        post("S06COWS01SetQuizuNotNezumi");
    } else {
        post("S06COWS01AfterTimelineNotNezumi");
    }
}

void GamePlayStage06Layer::findRightRoomMouse() {
    if (!findMouse(kRightRoomMouse, _nezumi10Known)) return;
    post(_step == kQuestion4 ? "S06COWS03SetQuizuNotNezumi" : "S06COWS03DefaultTimelineNotNezumi");
}

void GamePlayStage06Layer::callBackLayerItems(int locationTag, int itemTag) {
    if (locationTag != kLocationCastleOfWitch) return;
    switch (itemTag) {
        case 20: openLeftRoom(); break;
        case 30: openRightRoom(); break;
        case 21:
            if (_step <= kServantAsked) {
                _step = kServantAsked;
                _talkNext = true;
                loadStageText("CastleOfWitchOga01");
            }
            break;
        case 31:
            if (answer(kQuestion1, kQuestion2, "t002")) {
                post("S06COWS02TapQuizu01");
                post(_nezumi8Known ? "S06COWS01SetQuizuNotNezumi" : "S06COWS01SetQuizu");
            }
            break;
        case 22:
            if (answer(kQuestion2, kQuestion3, "t003")) {
                post(_nezumi8Known ? "S06COWS01TapQuizuNotNezumi" : "S06COWS01TapQuizu");
            }
            break;
        case 32:
            if (answer(kQuestion3, kQuestion4, "t004")) post("S06COWS02TapQuizu02");
            break;
        case 40:
            if (answer(kQuestion4, kQuestion5, "t005")) {
                post("S06COWS02SetQuizu03");
                post(_nezumi10Known ? "S06COWS03TapQuizuNotNezumi" : "S06COWS03TapQuizu");
            }
            break;
        case 33:
            if (answer(kQuestion5, kAllAnswered, "t006")) post("S06COWS02TapQuizu03");
            break;
        case 23: findHallMouse(); break;
        case 41: findRightRoomMouse(); break;
        case 42: loadStageText("CastleOfWitchZiru02"); break;
        default: break;
    }
}

}  // namespace GamePlay
