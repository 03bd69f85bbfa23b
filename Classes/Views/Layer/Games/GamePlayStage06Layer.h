#pragma once

// Stage 6: the witch's quiz. It stays in the witch's castle, in its hall and
// the two rooms beside it. The servant sets five questions, each answered by
// tapping the right object in one of the rooms; while the quiz runs, every
// wrong object and every tap on a room's empty space is a miss, and the
// fifth miss loses the stage. Five right answers win it and its mouse. Two
// more mice hide in the hall and the right room.

#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Layer/Games/GamePlayStage06Names.h"
#include "engine/core/Macros.h"

namespace GamePlay {

class GamePlayStage06Layer : public GamePlayLayerCommon {
public:
    ENGINE_CREATE_FUNC(GamePlayStage06Layer)

    // The mice found on the way, and the one a won quiz gives.
    static constexpr int kHallMouse = 8;
    static constexpr int kRightRoomMouse = 10;
    static constexpr int kQuizMouse = 12;
    // The quiz's miss marks; the fifth miss loses.
    static constexpr int kQuizHeaderTag = 26;
    static constexpr int kMostMisses = 5;

    bool init() override;

    void callBackOnEnterFinish() override;
    void callBackFadeOutLayer() override;
    void callBackFadeInLayer() override;
    void callBackLayerItems(int locationTag, int itemTag) override;
    void callBackLayerAnime(int, int) override {}
    void callBackLayerOpen(int, int) override {}
    void callBackLayerClose(int, int) override {}
    void textLoadStart() override {}
    void textLoadEnd() override {}
    void textAllLoadEnd() override;
    void callBackItemsOpen(int) override {}
    void callBackItemsClose(int tag) override;
    void callBackLocationChange(int) override {}
    // The fifth miss ends the stage in the game over instead.
    void prepareStageEnd() override;

    // A wrong object or a tap on a room's empty space; counts only while
    // the quiz runs.
    void __callBackMiss(engine::Node* sender = nullptr);
    // The player accepted the quiz.
    void __callBackQuizStart(engine::Ref* sender);
    // Behind the black: the quiz's music, the hall's look and the miss marks.
    void __setQuiz();

    int getStep() const { return _step; }
    int getMisses() const { return _misses; }
    bool isQuizActive() const { return _quizActive; }

protected:
    GamePlayStage06Layer() = default;

private:
    // A room of the castle: taps on its objects go to the script, taps on
    // its empty space are misses. It tells nobody it opened or closed: the
    // hall stays open under the others the whole stage.
    template <class Room>
    Room* addQuizRoom(Room* room, int zAndTag) {
        if (room == nullptr) {
            logMissingLayer(zAndTag);
            return nullptr;
        }
        room->setCallBackItems(this, &GamePlayLayerCommon::__callBackLayerItems);
        room->setCallBackAnime(this, &GamePlayLayerCommon::__callBackLayerAnime);
        room->setCallBackTouch(this, &GamePlayStage06Layer::__callBackMiss);
        addChild(room, zAndTag, zAndTag);
        return room;
    }
    void openLeftRoom();
    void openRightRoom();
    void offerQuiz();
    // The servant as the quiz leaves her: no longer pressed-looking.
    void stillServant();
    // A question's object tapped: right when the quiz stands at `askedAt`
    // (the script goes on to `nextStep` with that talk), a miss otherwise.
    bool answer(Stage06Step askedAt, Stage06Step nextStep, const char* talk);
    Stage06Step step() const { return static_cast<Stage06Step>(_step); }
    void setStep(Stage06Step next) { _step = static_cast<int>(next); }
    void findHallMouse();
    void findRightRoomMouse();

    bool _nezumi8Known = false;
    bool _nezumi10Known = false;
    int _misses = 0;
    bool _gameOver = false;
    bool _quizActive = false;
};

}  // namespace GamePlay
