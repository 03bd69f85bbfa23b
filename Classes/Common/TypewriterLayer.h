#pragma once

// The dialogue box: a modal layer that shows the lines of one talk of a
// dialogue file one after the other, with the pictures of the talking
// characters, the speaker's name, short character actions and music and
// sound cues at the start and the end of each line. Each tap puts up the
// next line; the tap after the last line closes the box.
//
// The box tells its owner when each line starts, when it is up (its end
// actions done) and when the talk is over; each handler gets the box.
// Callers create it, add it (the stage layer uses z-order 260 and tag 32),
// set the three handlers and show it.
//
// A talk that is not in the file, or has no lines, ends as soon as it is
// shown: the owner hears the talk end and the box goes, rather than staying
// up as a modal layer with nothing to tap through.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "Classes/Common/Handler.h"
#include "Classes/Common/TypewriterTalk.h"
#include "Classes/Views/CCBI/Common/PopupBase.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Value.h"

namespace engine {
class LayerColor;
}

namespace common {
class Character;
}

namespace Typewriter {

class CCBTypewriter;
class TypewriterSprite;

// What a character does at the start or the end of a line.
enum actionTypeTag {
    aNoneTag = 0,
    aJumpFlameInLTag = 1,
    aJumpFlameOutLTag = 2,
    aJumpFlameInRTag = 3,
    aJumpFlameOutRTag = 4,
    aFrameInLTag = 5,
    aFlameOutLTag = 6,
    aFrameInRTag = 7,
    aFlameOutRTag = 8,
    aJumpShortTag = 9,
    aJumpMiddleTag = 10,
    aJumpLongTag = 11,
    aFadeInTag = 12,
    aFadeOutTag = 13,
    aParticleSmokeTag = 14,
};

class TypewriterLayer : public common::PopupBase {
public:
    // The text sprite's tag in "LabelLayer"; a picture's tag in "CharaLayer"
    // is its character type, a name's in "name" that plus kNameTagBase.
    static constexpr int kTextTag = 500;
    static constexpr int kNameTagBase = 200;
    // What a line with start or end actions waits for them, taps off.
    static constexpr float kActionWait = 0.5f;
    // From show to the first line.
    static constexpr float kShowDelay = 0.25f;

    // Null when the box's scene file cannot be read. dim darkens the
    // screen behind the box.
    static TypewriterLayer* create(engine::Ref* owner, const std::string& plistFile, const std::string& key, bool dim);
    bool initAsTypewriterLayer(engine::Ref* owner, const std::string& plistFile, const std::string& key, bool dim);
    bool init(engine::Ref* owner, bool dim);
    using common::PopupBase::init;

    void setCallBackTextLoadStart(const common::NodeHandler& handler) { _lineStart = handler; }
    void setCallBackTextLoadEnd(const common::NodeHandler& handler) { _lineEnd = handler; }
    void setCallBackTextAllLoadEnd(const common::NodeHandler& handler) { _talkEnd = handler; }
    template <class T, class Owner>
    void setCallBackTextLoadStart(T* target, void (Owner::*handler)(engine::Node*)) {
        _lineStart = common::NodeHandler(target, handler);
    }
    template <class T, class Owner>
    void setCallBackTextLoadEnd(T* target, void (Owner::*handler)(engine::Node*)) {
        _lineEnd = common::NodeHandler(target, handler);
    }
    template <class T, class Owner>
    void setCallBackTextAllLoadEnd(T* target, void (Owner::*handler)(engine::Node*)) {
        _talkEnd = common::NodeHandler(target, handler);
    }

    void show() override;
    void hide() override;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    // The box's tap area.
    void __tapTextBox(engine::Ref* sender);

    CCBTypewriter* getBox() const { return _box; }
    TypewriterSprite* getTextSprite() const { return _text.get(); }
    engine::Ref* getOwner() const { return _owner; }
    bool isTapEnabled() const { return _tapEnabled; }
    // The line being shown, from 1.
    int getLineNumber() const { return _lineNumber; }
    // The picture of a character type of the talk, or null.
    common::Character* getCharacterPicture(int characterType) const;
    // Where a character stands, in "CharaLayer".
    engine::Vec2 __getCharacterPosition(int position, int characterType) const;

    // The cues: music by type (99 stops it) and effects by type.
    static void __playSoundBgm(bool flag, int type);
    static void __playSoundSE(int type);

protected:
    TypewriterLayer() = default;
    ~TypewriterLayer() override;

private:
    static constexpr int kPositionCount = 3;

    void addCharacters();
    void addText();
    // Talk end, then away.
    void finishTalk();

    void __textStartAction();
    void __textStartActionEnd();
    void __getCharacterSetting(const TalkLine& line);
    void __creatCharacter(bool main, const CharacterCue& cue);
    // Runs the start or end actions of the left, centre and right records;
    // whether any ran.
    bool runRecordActions(bool start);
    // After actions, taps wait kActionWait before the next step; without,
    // it comes at once.
    void continueAfterActions(bool acted, void (TypewriterLayer::*next)());
    void __runCharacterActionType(int characterType, int action, int position);
    void runSmoke(common::Character* picture);

    // The text sprite's reports.
    void _textLoadStart(engine::Node* sprite);
    void __textEndAction(engine::Node* sprite);
    void _textLoadEnd();

    engine::RefPtr<engine::LayerColor> _dimLayer;  // made by init, a child from show on
    CCBTypewriter* _box = nullptr;                 // a child of the dim layer
    engine::RefPtr<TypewriterSprite> _text;
    bool _tapEnabled = true;
    engine::Ref* _owner = nullptr;  // not retained
    common::NodeHandler _lineStart;
    common::NodeHandler _lineEnd;
    common::NodeHandler _talkEnd;

    std::string _plistFile;
    std::optional<Talk> _talk;
    engine::ValueMap _positions;  // "Common/CharaPosition.plist"
    bool _visibleFlag = true;
    bool _nameFlag = true;
    // The characters placed on the line, by where they stand.
    std::array<CharacterCue, kPositionCount> _records{};
    SoundCue _endCue;
    int _lineNumber = 0;
};

}  // namespace Typewriter
