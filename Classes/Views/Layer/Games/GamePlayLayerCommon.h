#pragma once

// The base of the seven stage scripts: it builds what every stage shares
// (the stage's locations, the header and footer bars, the room-name plate,
// the black fade cover and the stage title), gates taps, moves between
// locations, opens talks and item close-ups, and ends the stage. It calls
// the script through thirteen callbacks and offers it the operations the
// scripts are written in.

#include <cstdint>
#include <set>
#include <string>

#include "Classes/Common/Handler.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Types.h"
#include "engine/scene/Layer.h"

namespace engine {
class EventListenerTouchOneByOne;
class FiniteTimeAction;
class LayerColor;
class MenuItemSprite;
}  // namespace engine

namespace common {
class GameFooter;
class GameHeader;
class GameRoomName;
}  // namespace common

namespace GamePlay {

// The locations, also the tags of their layers.
constexpr int kLocationBarn = 1;
constexpr int kLocationPhantomForest = 2;
constexpr int kLocationCastleOfKing = 3;
constexpr int kLocationFrogVillage = 4;
constexpr int kLocationCastleOfWitch = 5;

// Children of the stage layer: z-order and tag.
constexpr int kSubRoomZ = 10;
constexpr int kSubRoomTag = 10;
constexpr int kFooterTag = 20;
constexpr int kRoomNameTag = 25;
constexpr int kCloseUpTag = 31;
constexpr int kHeaderTag = 256;
constexpr int kTalkZ = 260;
constexpr int kTalkTag = 32;
constexpr int kCoverTag = 300;
constexpr int kNezumiProfileTag = 300;  // also its z
constexpr int kNoTag = -1;              // a node's tag until it is given one
constexpr int kNewLocationTag = 301;

// The king's castle's objects that talk in every stage, by their tags in
// its scene files.
enum class CastleOfKingTag : int {
    ThroneRoom = 1,
    King = 21,
    Princess = 22,
    Pawn = 23,
};

class GamePlayLayerCommon : public engine::Layer {
public:
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;

    bool init(int stageTag);
    using engine::Layer::init;

    // What the script hears.
    virtual void callBackOnEnterFinish() = 0;
    virtual void callBackFadeOutLayer() = 0;
    virtual void callBackFadeInLayer() = 0;
    virtual void callBackLayerItems(int locationTag, int itemTag) = 0;
    virtual void callBackLayerAnime(int locationTag, int tag) = 0;
    virtual void callBackLayerOpen(int locationTag, int tag) = 0;
    virtual void callBackLayerClose(int locationTag, int tag) = 0;
    virtual void textLoadStart() = 0;
    virtual void textLoadEnd() = 0;
    virtual void textAllLoadEnd() = 0;
    virtual void callBackItemsOpen(int tag) = 0;
    virtual void callBackItemsClose(int tag) = 0;
    virtual void callBackLocationChange(int locationTag) = 0;

    // What the script does.
    void setLocationLayer(int locationTag, int ignored, bool extended);
    void moveLocation(int locationTag, int ignored);
    void setRoomNameVisible(bool visible);
    // Taps on or off: the locations' objects, the Home button and the
    // footer's arrows alike.
    void setTouchFlag(bool flag);
    bool getTouchFlag() const { return _touchFlag; }
    void setArrowVisible(bool visible);
    // From now on the player stays where they are: the footer's arrows hide
    // and nothing shows them again (a talk's end, a close-up or sub-room
    // closing, a fade back). For the stages played in one place, and for a
    // script that must keep the player where its ending will come.
    void keepPlayerInPlace();
    bool isPlayerKeptInPlace() const { return _keptInPlace; }
    void resetLayerOpen(int flag);
    std::string getStageTextFileName() const;
    void loadStageText(const std::string& key);
    void loadTextFile(const std::string& file, const std::string& key);
    void loadText(const std::string& file, const std::string& key, bool dim);
    void fadeInLayer();
    void fadeOutLayer();
    void fadeInLayerWithTime(float seconds);
    void fadeOutLayerWithTime(float seconds);
    void fadeInLayerWithColor(const engine::Color3B& color, float seconds);
    void fadeOutLayerWithColor(const engine::Color3B& color, float seconds);
    void addKeyItem(int itemTag);
    void addKeyItemWithText(int itemTag, const std::string& file, const std::string& key);
    void openItemCloseUp(int itemTag, const std::string& file, const std::string& key);
    bool isKeyItemToggled(int itemTag) const;
    void removeKeyItem(int itemTag);

    // How the stage ends.
    void callEnding(int branchStatus);
    // The ending that branch leads to is known a talk before callEnding:
    // its pictures are decoded on the loader meanwhile, once what the
    // stage kept for its rooms and close-ups has gone.
    void prepareEnding(int branchStatus);
    void dropPlacesBeforeTheEnding(float dt);
    static void __endStage();
    static void callStageGameOver();
    // A fade to black has begun with the stage over: what its end builds is
    // known now. By default the stage-clear scene, whose pictures the loader
    // decodes during the fade; a stage whose end leads elsewhere says so.
    virtual void prepareStageEnd();
    static void trackStageEnd(int stage);
    // The same fade: no room, item or talk opens any more, so what the
    // stage kept for them is let go, a few pictures a frame, and the memory
    // freed goes back to the system on the texture loader's thread. Once.
    void letTheStageGo();
    void dropWhatTheStageKept(float dt);

    // The handlers the layer gives its children (and the scripts give their
    // sub-rooms).
    void __callBackLayerItems(engine::Ref* sender);
    void __callBackLayerAnime(engine::Node* sender);
    void __callBackLayerOpen(engine::Node* subRoom);
    void __callBackLayerClose(engine::Node* subRoom);
    void __callBackLeft(engine::Ref* sender);
    void __callBackRight(engine::Ref* sender);
    void __itemTouchHeader(engine::Ref* sender);
    void __itemPopupHeader(engine::Node* sender);
    void __itemTouchHint(engine::Node* header);
    // The hint box of that stage over the play screen.
    void showStageHint(int stage);
    void __itemTouchHome(engine::Node* header);
    void __callBackBackTop(engine::Node* box);
    // The window's close button while a stage is in play
    // (AppDelegate::applicationShouldClose). The save keeps the stages
    // reached, not the progress within one, so the player is asked first,
    // with the box Home opens: yes ends the game (the stage starts over
    // next time, as after Home), no goes on with the stage. What a request
    // gets is decided by closeAnswer alone, from the stage's state.
    static bool askBeforeClosing();
    // The answer a close request of the window gets now:
    // - Close: no stage plays, the stage is being left (its end saved, the
    //   scene after it asked for), or the player asks again over the box;
    // - OneQuestion: a second request within a double click of the first
    //   (kDoubleClickSeconds): the first's answer stands;
    // - Ask: the box is drawn in this frame, over whatever the stage
    //   plays, which goes on under it until the next talk or tap;
    // - Wait: the stage heads for its end by itself (the black that
    //   closes it), which would come under the box: the game ends with the
    //   stage, once its end is saved, unless taps or a talk come back
    //   first, when the question is asked. A request that comes while one
    //   waits waits with it.
    enum class CloseAnswer { Close, OneQuestion, Ask, Wait };
    static CloseAnswer closeAnswer();
    static constexpr double kDoubleClickSeconds = 0.5;
    // The box's answers to a close request.
    void __callBackCloseYes(engine::Node* box);
    void __callBackCloseNo(engine::Node* box);
    // The platform's back key (escape on a keyboard), while the stage takes
    // taps: the back button of the sub-room or close-up on top when it shows
    // one; in a place or a room that shows none (a floor the stage keeps the
    // player on among them), the header's Home. Over anything else (a
    // close-up busy with a talk, a question box) it does nothing. The
    // back-to-title box answers the key itself, and a box the player opened
    // over the play (the hint) closes first, whatever the stage is doing.
    void onKeyReleased(engine::EventKeyboard::KeyCode keyCode, engine::Event* event) override;
    void __textLoadStart(engine::Node* box);
    void __textLoadEnd(engine::Node* box);
    void __textAllLoadEnd(engine::Node* box);
    void __callBackItemsOpen(engine::Node* closeUp);
    void __callBackItemsClose(engine::Node* closeUp);
    void __callBackStageTitle(engine::Node* title);
    void __callBackFadeIn();
    void __callBackFadeOut();

    int getStageTag() const { return _stageTag; }
    int getLocationTag() const { return _locationTag; }
    static int getLocationCount() { return _locationCount; }
    int getOpenLayerCount() const { return _openLayerCount; }
    bool isKeyItemPopupOpen() const { return _keyItemPopupFlag; }
    common::GameHeader* getHeader() const;
    common::GameFooter* getFooter() const;
    common::GameRoomName* getRoomName() const;

protected:
    GamePlayLayerCommon() = default;

    // Adds a sub-room or close-up the script opens, with the same number as
    // z-order and tag, and gives it the layer's handlers; the script brings
    // it to its state and shows it. Null (logged) when it was not made.
    template <class Room>
    Room* addScriptLayer(Room* room, int zAndTag) {
        if (!giveScriptHandlers(room, zAndTag)) return nullptr;
        addChild(room, zAndTag, zAndTag);
        showBarnBoxLid(room);
        return room;
    }
    // The same as a plain child: no tag, drawn above what was added before
    // it at z 0 (the locations).
    template <class Room>
    Room* addPlainScriptLayer(Room* room) {
        if (!giveScriptHandlers(room, kNoTag)) return nullptr;
        addChild(room);
        showBarnBoxLid(room);
        return room;
    }
    static void logMissingLayer(int tag);

    // How a script starts once the stage title has gone: the log line
    // given, step 1, the stage's music at full volume and the first talk,
    // which the script goes on from.
    void startScript(const char* logLine);

    // A talk of the script's own: the script moves to that step, and the
    // talk's end goes on from it (see scriptTalkEnded).
    template <class Step>
    void talkOn(Step nextStep, const char* key) {
        talkOnStep(static_cast<int>(nextStep), key);
    }
    void talkOnStep(int nextStep, const char* key);
    // For the script's textAllLoadEnd: true when the talk that ended was
    // the script's own, which the script goes on from. Any other talk (a
    // mouse's line, a chatter) ends in the profile of a mouse found, when
    // one waits.
    bool scriptTalkEnded();

    // The profile of a mouse just found, typing its common text, over the
    // talks (z and tag 300); or, for a stage that tells of its mouse in its
    // own words, typing the text given at the z and tag given, and calling
    // onClose as it closes.
    void showNezumiProfile(int collection, const std::string& file = "Common/KeyItemText.plist",
                           const std::string& key = "GetNezumi02", int zAndTag = kNezumiProfileTag,
                           const common::NodeHandler& onClose = {});
    // A mouse of the stage tapped: saved as found and its common line; its
    // profile follows when a line ends with no talk to go on with
    // (showFoundMouseProfile). False when it was found before.
    bool findMouse(int collection, bool& known);
    // At the end of a line: the profile of a mouse found, the lowest
    // number first, one a line. True when one was shown.
    bool showFoundMouseProfile();
    // The Barn's lidded box up close (z and tag 11): its lid as the player
    // left it, and the "...After" timeline given (the thing the box held
    // gone) in place of the open lid's, where the stage's box held one.
    void openBarnBoxCloseUp(const char* lidOpenTimeline = nullptr);
    // The box's lid tapped: it opens once, the close-up hearing the stage's
    // "S0NBarnTapFuta", the stall under it showing the box open. True when
    // it opened now.
    bool openBarnBoxLid();
    // The stall shows its box open once the lid is: given a room, a Barn
    // stall gets that look when the lid is open; any other room is left
    // alone.
    void showBarnBoxLid(engine::Node* room) const;
    // A room's look of a thing the script changed: the sprite tagged `tag`
    // anywhere in the room, laid over the thing (which still answers taps),
    // shown or hidden. The script sets it, not a timeline, so that the room
    // keeps it whatever its timelines show; a room without it is left alone.
    static void showRoomLook(engine::Node* room, int tag, bool shown);
    // The node tagged `tag` anywhere in the room; null when it has none.
    static engine::Node* findInRoom(engine::Node* room, int tag);
    // A stump of the phantom forest up close (number 1 to 4), only to be
    // looked at: its thing cannot be taken (z and tag 12 unless given).
    void openStumpCloseUp(int number, int zAndTag = 12);
    // The king's castle in a stage where its people only talk: the throne
    // room (tag 1) and a line for the king, the princess and the pawn.
    void talkInCastleOfKing(int itemTag);

    // The script's progress, kept the same way by every stage: the step,
    // whether the next talk end goes on with the script (and whether it was
    // the first talk), and whether the stage is over.
    int _step = 0;
    bool _firstTalk = false;
    bool _talkNext = false;
    bool _stageEnd = false;

    bool _keyItemPopupFlag = false;
    bool _arrowLock = false;
    bool _keptInPlace = false;
    int _openLayerCount = 0;
    int _locationTag = 0;
    int _stageTag = 1;
    engine::EventListenerTouchOneByOne* _touchListener = nullptr;  // the dispatcher owns it
    bool _extendedLocation = false;

private:
    template <class Room>
    bool giveScriptHandlers(Room* room, int tag) {
        if (room == nullptr) {
            logMissingLayer(tag);
            return false;
        }
        room->setCallBackOpen(this, &GamePlayLayerCommon::__callBackLayerOpen);
        room->setCallBackClose(this, &GamePlayLayerCommon::__callBackLayerClose);
        room->setCallBackItems(this, &GamePlayLayerCommon::__callBackLayerItems);
        room->setCallBackAnime(this, &GamePlayLayerCommon::__callBackLayerAnime);
        return true;
    }

    void createLocationLayers();
    void createHeaderAndFooter();
    // A talk covers the whole screen and takes every tap, the header's
    // too; the header's two buttons still answer over it as they do without
    // one (Home while taps are on, Hint always): a tap there reaches the
    // header as if no talk were up. The item columns stay the talk's.
    void createHeaderButtonsOverTalk();
    void showHeaderButtonsOverTalk(bool shown);
    void fadeCover(const engine::Color3B& color, engine::FiniteTimeAction* fade);
    CloseAnswer closeAnswerOfStage() const;
    // Whether a request now comes within a double click of the one that
    // came in that frame.
    static bool withinDoubleClick(std::uint32_t askedFrame);
    // Whether the box, drawn now, is the next thing the player meets.
    bool questionCanShowNow() const;
    // A request stands with no box shown, the stage not being left and no
    // question able to show: it waits for the stage's end.
    bool closeRequestWaits() const;
    // Each frame while a request waits: the box once it can show.
    void askWaitingClose(float);
    // The back-to-title box, for Home or for a close request.
    void openBackTopBox(bool closing);
    bool isBackTopBoxShown() const;
    // A close request waits for taps; true when the game ends now.
    static bool endIfClosingAsked();

    // The number of locations the footer arrows cycle through: one stage
    // layer lives at a time.
    static int _locationCount;

    // Written only through setTouchFlag, which turns the footer's arrows
    // with it.
    bool _touchFlag = true;
    // In a menu of their own, a child shown while a talk is up.
    engine::MenuItemSprite* _homeOverTalk = nullptr;
    engine::MenuItemSprite* _hintOverTalk = nullptr;
    // Mice found whose profile waits for the end of their line.
    std::set<int> _mouseProfilesDue;
    bool _barnBoxLidOpen = false;
    bool _stageLetGo = false;
    // The ending prepareEnding decodes ahead.
    int _endingAhead = -1;
    // A fade back shows the place it leads to long before it ends, and a
    // tap there then looks taken: the last object tapped during it is
    // answered as it ends, if it still shows on top and taps are on.
    bool _fadingBack = false;
    engine::RefPtr<engine::Node> _tappedDuringFadeBack;
    void answerTapDuringFadeBack();
    // The player asked to close the window and has not answered no, and
    // the frame (Director::getTotalFrames) the request came in.
    bool _closeAsked = false;
    std::uint32_t _closeAskedFrame = 0;
    // Whether the stage is being left: a scene after it asked for, or the
    // fade away from it running.
    bool isBeingLeft() const;
    // The stage on stage now, wherever the scene holds it: set as it
    // enters, cleared as it leaves, so the window's requests reach it.
    static GamePlayLayerCommon* s_entered;
};

}  // namespace GamePlay
