// What the dialogue box does around its text: where the characters stand,
// how they move at the start and the end of a line, and the music and
// effects a line cues.
#include <string>

#include "Classes/Common/Sounds.h"
#include "Classes/Common/TypewriterLayer.h"
#include "Classes/Views/Sprite/Character.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Log.h"
#include "engine/sprites/ParticleSystemQuad.h"

namespace Typewriter {

namespace {

// Where characters come in from and go out to on the left.
constexpr float kOffLeft = -100;
constexpr float kWalkSeconds = 1.5f;
constexpr float kJumpHeight = 20;
constexpr float kFadeSeconds = 0.5f;
// The character's fade outlasts the smoke's emission: new particles stop after 0.5 s, while the
// fade runs on for another second.
constexpr float kSmokeFadeSeconds = 1.5f;
constexpr float kSmokeSeconds = 0.5f;
constexpr float kSmokeHeight = 250;
constexpr float kSmokeSpeed = 150;
constexpr float kSmokeScale = 10;
// The puff's dot is magnified far more than four times, so a quarter of the
// window's resolution keeps its picture for a sixteenth of the fill: drawn
// whole, its frames are the slowest of the game on a software rasteriser.
constexpr float kSmokeDrawnAtScale = 0.25f;

// Reads one coordinate from the axis map, then from the side within it. On a miss it clears found
// and returns 0, and it never sets found to true, so several lookups can share one flag and a
// single miss is remembered.
int positionEntry(const engine::ValueMap& axes, const char* axis, const char* side, bool* found) {
    auto byAxis = axes.find(axis);
    if (byAxis == axes.end() || byAxis->second.getType() != engine::Value::Type::MAP) {
        *found = false;
        return 0;
    }
    const engine::ValueMap& sides = byAxis->second.asValueMap();
    auto bySide = sides.find(side);
    if (bySide == sides.end()) {
        *found = false;
        return 0;
    }
    return bySide->second.asInt();
}

}  // namespace

// Works out where a character stands from _positions, which is keyed by the character number as
// text, then by "posX" or "posY", then by side. An unknown position or an incomplete entry is
// logged and gives (0, 0).
engine::Vec2 TypewriterLayer::__getCharacterPosition(int position, int characterType) const {
    const char* side = nullptr;
    switch (position) {
        case leftPositionTag: side = "left"; break;
        case rightPositionTag: side = "right"; break;
        case centerPositionTag: side = "center"; break;
        default: engine::logError("__getCharacterPosition posTag couldn't be found"); return engine::Vec2::ZERO;
    }
    auto entry = _positions.find(std::to_string(characterType));
    bool found = entry != _positions.end() && entry->second.getType() == engine::Value::Type::MAP;
    int x = 0;
    int y = 0;
    if (found) {
        x = positionEntry(entry->second.asValueMap(), "posX", side, &found);
        y = positionEntry(entry->second.asValueMap(), "posY", side, &found);
    }
    // One missing coordinate discards the other too, so a character never stands at half a place.
    if (!found) {
        engine::logError(
            "__getCharacterPosition: Common/CharaPosition.plist has no %s place for character %d; it "
            "stands at (0, 0)",
            side, characterType);
        return engine::Vec2::ZERO;
    }
    // Right-hand places are measured from the right edge of the box.
    const float baseX = position == rightPositionTag ? getContentSize().width : 0;
    // The file's y counts downwards, hence the minus sign. In a box 640 wide, a right-hand entry
    // of posX -100 and posY 50 gives (540, -50); the same entry on the left gives (-100, -50).
    return engine::Vec2(baseX + static_cast<float>(x), -static_cast<float>(y));
}

// Starts the action and returns without waiting for it; the wait is left to
// continueAfterActions(). The picture must already stand at its place, since that is where the
// entrances end.
void TypewriterLayer::__runCharacterActionType(int characterType, int action, int) {
    common::Character* picture = getCharacterPicture(characterType);
    if (picture == nullptr) {
        engine::logError("__runCharacterActionType: character %d has no picture in this talk", characterType);
        return;
    }
    // Read before an entrance moves the picture off to the side, because it is the target the
    // picture then walks back to.
    const engine::Vec2 place = picture->getPosition();
    const float y = place.y;
    // Two box widths from the origin, so a box 640 wide sends characters to x = 1280.
    const float offRight = 2 * getContentSize().width;
    switch (action) {
        case aJumpFlameInLTag:
            engine::log("aJumpFlameInLTag L-> ");
            picture->setPosition(engine::Vec2(kOffLeft, y));
            picture->runAction(engine::JumpTo::create(kWalkSeconds, place, kJumpHeight, 3));
            break;
        // The way out starts from wherever the picture stands and leaves it visible beyond the
        // edge. __textStartAction() hides it when the next line begins, and __creatCharacter()
        // gives it a place again if that line uses it.
        case aJumpFlameOutLTag:
            engine::log("aJumpFlameOutLTag ->L");
            picture->runAction(engine::JumpTo::create(kWalkSeconds, engine::Vec2(kOffLeft, y), kJumpHeight, 3));
            break;
        case aJumpFlameInRTag:
            engine::log("aJumpFlameInRTag R-> ");
            picture->setPosition(engine::Vec2(offRight, y));
            picture->runAction(engine::JumpTo::create(kWalkSeconds, place, kJumpHeight, 2));
            break;
        case aJumpFlameOutRTag:
            engine::log("aJumpFlameOutRTag ->R");
            picture->runAction(engine::JumpTo::create(kWalkSeconds, engine::Vec2(offRight, y), kJumpHeight, 3));
            break;
        // The cases from here to aFlameOutRTag follow the same pattern as the jumping ones, at the
        // same speed but in a straight line.
        case aFrameInLTag:
            engine::log("aFrameInTag L-> ");
            picture->setPosition(engine::Vec2(kOffLeft, y));
            picture->runAction(engine::MoveTo::create(kWalkSeconds, place));
            break;
        case aFlameOutLTag:
            engine::log("aFlameOutTag ->L");
            picture->runAction(engine::MoveTo::create(kWalkSeconds, engine::Vec2(kOffLeft, y)));
            break;
        case aFrameInRTag:
            engine::log("aFrameInTag R-> ");
            picture->setPosition(engine::Vec2(offRight, y));
            picture->runAction(engine::MoveTo::create(kWalkSeconds, place));
            break;
        case aFlameOutRTag:
            engine::log("aFlameOutTag ->R");
            picture->runAction(engine::MoveTo::create(kWalkSeconds, engine::Vec2(offRight, y)));
            break;
        // A jump by zero distance hops on the spot and ends where it began, so the character keeps
        // its place.
        case aJumpShortTag: picture->runAction(engine::JumpBy::create(0.3f, engine::Vec2::ZERO, kJumpHeight, 1)); break;
        case aJumpMiddleTag:
            picture->runAction(engine::JumpBy::create(0.5f, engine::Vec2::ZERO, kJumpHeight, 2));
            break;
        case aJumpLongTag: picture->runAction(engine::JumpBy::create(1.0f, engine::Vec2::ZERO, kJumpHeight, 3)); break;
        case aFadeInTag:
            engine::log("aFadeInTag ");
            picture->fadeCharacter(kFadeSeconds, 255);
            break;
        case aFadeOutTag:
            engine::log("aFadeOutTag ");
            picture->fadeCharacter(kFadeSeconds, 0);
            break;
        case aParticleSmokeTag:
            engine::log("aParticleSmokeTag ");
            runSmoke(picture);
            break;
        // An unknown action moves nothing, yet runRecordActions() still counts it as run, so the
        // dialogue pauses for it all the same.
        default: break;
    }
}

void TypewriterLayer::runSmoke(common::Character* picture) {
    // The fade is started before the smoke is created, so the character still appears when there
    // is no smoke to show.
    picture->fadeCharacter(kSmokeFadeSeconds, 255);
    engine::ParticleSmoke* smoke = engine::ParticleSmoke::create();
    if (smoke == nullptr) return;
    // The puff moves with the character; it clears from opaque white.
    smoke->setPositionType(engine::ParticleSystem::PositionType::GROUPED);
    smoke->setStartColor(engine::Color4F(1, 1, 1, 1));
    smoke->setEndColor(engine::Color4F(1, 1, 1, 0));
    smoke->setSpeed(kSmokeSpeed);
    smoke->setScale(kSmokeScale);
    // Relative to the picture, since the smoke becomes its child: 250 above the picture's own
    // origin.
    smoke->setPosition(engine::Vec2(0, kSmokeHeight));
    smoke->setDrawnAtScale(kSmokeDrawnAtScale);
    // The timer below runs on the smoke node itself, so the pointer its callback captures is the
    // very node that carries the action.
    picture->addChild(smoke);
    // Emission stops soon; the live particles fade out on their own.
    smoke->runAction(engine::Sequence::create(engine::DelayTime::create(kSmokeSeconds),
                                              engine::CallFunc::create([smoke] { smoke->stopSystem(); })));
}

// Changes the music only when the line's flag is set; otherwise whatever is playing goes on into
// the line.
void TypewriterLayer::__playSoundBgm(bool flag, int type) {
    if (!flag) return;
    // The cue's number is not the location's number: 6 plays location 3 and 7 plays location 5, so
    // take care when adding a case. 99 stops the music, and a number without a case leaves it
    // playing.
    switch (type) {
        case 1: Sounds::playBgmLocation(1); break;
        case 2: Sounds::playBgmLocation(2); break;
        case 3: Sounds::playBgmLocationPhantomForest02(); break;
        case 4: Sounds::playBgmLocation(4); break;
        case 5: Sounds::playBgmLocationFrogVillage02(); break;
        case 6: Sounds::playBgmLocation(3); break;
        case 7: Sounds::playBgmLocation(5); break;
        case 8: Sounds::playBgmLocationCastleOfWitch02(); break;
        case 9: Sounds::playBgmBadEnd(); break;
        case 99: Sounds::stopBgm(); break;
        default: break;
    }
}

void TypewriterLayer::__playSoundSE(int type) {
    // The cue's number is the index into this table, so entries must keep their places; a number
    // without a sound holds null instead of being left out.
    static const char* const kEffects[] = {
        nullptr,                          // 0: none
        "Sounds/SE/hikkaku.mp3",          // 1
        "Sounds/SE/kari.mp3",             // 2
        "Sounds/SE/tori_haoto.mp3",       // 3
        nullptr,                          // 4: none
        "Sounds/SE/zou.mp3",              // 5
        "Sounds/SE/doragon.mp3",          // 6
        "Sounds/SE/ani_ge_nezumi01.mp3",  // 7
        "Sounds/SE/wara_usagi.mp3",       // 8
        "Sounds/SE/nezumiget.mp3",        // 9
        "Sounds/SE/sen_ge_panchi04.mp3",  // 10
        "Sounds/SE/se_hensin.mp3",        // 11
        "Sounds/SE/kousui.mp3",           // 12
    };
    // Counted from the table, so an entry added at the end is accepted without another change.
    // With entries 0 to 12 the count is 13, and a cue of 13 or a negative one is silent.
    constexpr int kCount = static_cast<int>(sizeof kEffects / sizeof kEffects[0]);
    if (type <= 0 || type >= kCount || kEffects[type] == nullptr) return;
    Sounds::playSE(kEffects[type]);
}

}  // namespace Typewriter
