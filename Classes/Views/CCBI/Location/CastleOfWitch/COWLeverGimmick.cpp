/*
 * Runs a three-lever order puzzle on top of a close-up read from a scene file. After create, the
 * owner calls either setLevers for a puzzle still open or setSolved for a finished one. Each
 * accepted tap marks its lever as used, moves it and stores its tag in pull order; the third tap
 * closes input and has the order compared. A match schedules the report to the owner, while a miss
 * resets the try and reopens input after a delay.
 */
#include "Classes/Views/CCBI/Location/CastleOfWitch/COWLeverGimmick.h"

#include "Classes/Common/Autoreleased.h"
#include "Classes/Common/SenderTag.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/scene/Director.h"

namespace CastleOfWitch {

namespace {

constexpr const char* kCloseUpFile = "CCB/Games/Location/CastleOfWitch/mainPopup02.ccbi";
// The levers hang in the close-up, which sits this far under the top.
constexpr float kLeverDrop = 150;
// Solved, the close-up stays until the third lever's pull has played out
// and been seen down with the other two: closing sooner, the player would
// not see the pull that solved it.
constexpr float kSolvedDelay = 1.2f;
constexpr float kRetryDelay = 0.5f;

}  // namespace

COWLeverGimmick* COWLeverGimmick::create(int priority) {
    auto* closeUp = new COWLeverGimmick();
    return common::autoreleasedIf(closeUp, closeUp->init(priority));
}

bool COWLeverGimmick::initAsDetail() {
    engine::logTrace("COWLeverGimmick::initAsDetail");
    return readNodeGraphFromFile(kCloseUpFile, &COWLeverGimmick::__itemEvents, &COWLeverGimmick::__callBackNothing);
}

// Call this once: a second call would add three more nodes and point the members at those. The
// height is taken from the window, so 1136 gives 986.
void COWLeverGimmick::setLevers() {
    struct Lever {
        const char* file;
        CCBCOWLever** slot;
    };
    const float top = engine::Director::getInstance()->getWinSize().height - kLeverDrop;
    for (const Lever& lever : {Lever{"CCB/Games/Location/CastleOfWitch/RedGimmickStage05.ccbi", &_redLever},
                               Lever{"CCB/Games/Location/CastleOfWitch/YellowGimmickStage05.ccbi", &_yellowLever},
                               Lever{"CCB/Games/Location/CastleOfWitch/BlueGimmickStage05.ccbi", &_blueLever}}) {
        CCBCOWLever* node = readCastleFile<CCBCOWLever>(lever.file, "gimmickLayer", "COWLeverGimmick::setLevers");
        // An unreadable lever is skipped and its member stays null; the other levers are still
        // added.
        if (node == nullptr) continue;
        node->setPosition(engine::Vec2(0, top));
        addChild(node);
        *lever.slot = node;
    }
}

void COWLeverGimmick::setSolved() {
    _touchEnabled = false;
    _solved = true;
    runTimeline("AfterTimeline");
}

CCBCOWLever* COWLeverGimmick::leverOf(int tag) const {
    switch (tag) {
        case kBlueTag: return _blueLever;
        case kRedTag: return _redLever;
        case kYellowTag: return _yellowLever;
        default: return nullptr;
    }
}

void COWLeverGimmick::__itemEvents(engine::Ref* sender) {
    if (!_touchEnabled) return;
    engine::logTrace("ぎみっく");
    const int tag = common::senderTag(sender);
    // The three tags are consecutive, so this check also bounds the index below: 21 gives 0 and 23
    // gives 2.
    if (tag < kBlueTag || tag > kYellowTag) return;
    bool& pulled = _leverPulled[tag - kBlueTag];
    if (pulled) return;
    pulled = true;

    engine::logTrace("ぎみっく ugoku");
    if (CCBCOWLever* lever = leverOf(tag)) {
        lever->runTimeline("TopGimmick");
    } else {
        // The pull is still recorded without a picture, so the puzzle can be solved even if a
        // lever file failed to load.
        engine::log("COWLeverGimmick::__itemEvents: lever %d is not set up; it counts unseen", tag);
    }
    // The count is the number of the pull being made, starting at 1. The third pull writes index
    // 2, matches kPulls and leaves the count at 4, which is past the array; input must therefore
    // stay off until dropLevers sets it back.
    _pulledTags[_pullCount - 1] = tag;
    if (_pullCount++ == kPulls) {
        _touchEnabled = false;
        __callBackWitchGimmickL();
    }
}

void COWLeverGimmick::__callBackWitchGimmickL() {
    int matches = 0;
    // Position matters, not just the set of levers: blue, yellow, red against yellow, blue, red
    // gives one match and fails.
    for (int pull = 0; pull < kPulls; ++pull) {
        engine::log("COWLeverGimmick::__callBackWitchGimmickL : default Tag Flag:[ %d ]", _pulledTags[pull]);
        if (_pulledTags[pull] == kRightOrder[pull]) ++matches;
    }
    engine::log("COWLeverGimmick::__callBackWitchGimmickL : default Tag flagCnt:%d", matches);

    if (matches == kPulls) {
        _solved = true;
        _touchEnabled = false;
        // Closed by hand during the wait, the close-up would take the
        // report with it and the solved levers would count for nothing.
        __setArrowVisible(false);
        runAction(engine::Sequence::create(engine::DelayTime::create(kSolvedDelay),
                                           engine::CallFunc::create([this] { __callBackGimmick(); }), nullptr));
        return;
    }
    engine::logTrace("のっと　かいじょー");
    // The try is cleared at once but taps return only after the delay, so no pull can land while
    // the levers are being sent back.
    dropLevers();
    runAction(engine::Sequence::create(engine::DelayTime::create(kRetryDelay), engine::CallFunc::create([this] {
                                           engine::logTrace("たっちおっけー");
                                           _touchEnabled = true;
                                       }),
                                       nullptr));
}

void COWLeverGimmick::dropLevers() {
    for (int tag : {kBlueTag, kRedTag, kYellowTag}) {
        if (CCBCOWLever* lever = leverOf(tag)) lever->runTimeline("BottomGimmick");
    }
    _pullCount = 1;
    _leverPulled.fill(false);
    // Zero is no lever's tag, so a cleared slot can't match the right order.
    _pulledTags.fill(0);
}

void COWLeverGimmick::__callBackGimmick() {
    // The owner may close the close-up itself in its answer.
    const engine::RefPtr keep(this);
    _gimmick.callOrLog("__callBackGimmick:: non _handler");
    // Without a parent the close-up has already been taken down, so hiding it again is skipped.
    if (getParent() != nullptr) hide();
}

}  // namespace CastleOfWitch
