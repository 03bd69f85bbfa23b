/*
 * Plays one talk from a plist in a dialogue box, line by line. show() waits briefly,
 * __textStartAction() sets up the characters, name and sounds of a line, and
 * __textStartActionEnd() has the text load. The text object reports back through _textLoadStart()
 * and __textEndAction(), and a tap then brings the next line or ends the talk. _lineNumber is the
 * line's number counted from 1, and _tapEnabled blocks taps while character actions run. Methods
 * that call the owner's handlers first take a reference to the layer, since a handler may remove
 * it.
 */
#include "Classes/Common/TypewriterLayer.h"

#include <new>
#include <vector>

#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/Sounds.h"
#include "Classes/Common/TextBoxPictures.h"
#include "Classes/Common/TypewriterBox.h"
#include "Classes/Common/TypewriterSprite.h"
#include "Classes/Views/Sprite/Character.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/sprites/Sprite.h"

namespace Typewriter {

namespace {
constexpr const char* kPositionFile = "Common/CharaPosition.plist";
constexpr const char* kPageSound = "Sounds/SE/botan_kaiwa.mp3";
constexpr int kPriority = -256;
constexpr int kBoxZOrder = 100;
constexpr int kTextZOrder = 100;
// The speaker's order is higher than the partners', so the speaker is drawn in front where the
// pictures overlap.
constexpr int kSpeakerZOrder = 10;
constexpr int kPartnerZOrder = 5;
constexpr std::uint8_t kDimOpacity = 125;
}  // namespace

// Returns null when the box cannot be built. Otherwise the layer is autoreleased, so the caller
// has to add it to a parent or retain it to keep it.
TypewriterLayer* TypewriterLayer::create(engine::Ref* owner, const std::string& plistFile, const std::string& key,
                                         bool dim) {
    engine::logTrace("TypewriterLayer::create");
    auto* layer = new (std::nothrow) TypewriterLayer();
    if (layer != nullptr && layer->initAsTypewriterLayer(owner, plistFile, key, dim)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

TypewriterLayer::~TypewriterLayer() = default;

bool TypewriterLayer::initAsTypewriterLayer(engine::Ref* owner, const std::string& plistFile, const std::string& key,
                                            bool dim) {
    engine::logTrace("TypewriterLayer::initAsTypewriterLayer ---------- ");
    engine::log("plistFileName[%s], objectForKeyName[%s]", plistFile.c_str(), key.c_str());
    _plistFile = plistFile;
    // Has to come before init(), which builds the pictures and the text from _talk. A talk that
    // cannot be read leaves _talk empty without failing the creation; show() then ends it at once.
    _talk = readTalk(engine::FileUtils::getInstance()->getValueMapFromFile(plistFile), key, plistFile);
    return init(owner, dim);
}

bool TypewriterLayer::init(engine::Ref* owner, bool dim) {
    engine::logTrace("TypewriterLayer::init");
    if (!initFullScreen(kPriority)) return false;
    _owner = owner;

    const engine::Size window = engine::Director::getInstance()->getWinSize();
    // Without dimming the layer is still made, with opacity 0, because the box hangs from it.
    _dimLayer =
        engine::LayerColor::create(engine::Color4B(0, 0, 0, dim ? kDimOpacity : 0), window.width, window.height);
    // Makes the position refer to the anchor point, which the next line puts at the middle of the
    // window.
    _dimLayer->setIgnoreAnchorPointForPosition(false);
    _dimLayer->setPosition(engine::Vec2(window.width * 0.5f, window.height * 0.5f));

    _box = common::readSceneFileRoot<CCBTypewriter>(
        common::kTextBoxFile, {{"mainLayer", CCBTypewriterLoader::loader()}}, "TypewriterLayer::init");
    // The box itself is required, but its members are not: the code below tests each of them for
    // null before using it.
    if (_box == nullptr) return false;
    _box->setMenuSelector(this, &TypewriterLayer::__tapTextBox);
    _dimLayer->addChild(_box, kBoxZOrder);
    _box->setPosition(engine::Vec2(0, 0));

    _tapEnabled = false;
    _positions = engine::FileUtils::getInstance()->getValueMapFromFile(kPositionFile);
    addCharacters();
    engine::logTrace("TypewriterLayer::テキスト作成");
    addText();
    if (_box->textboxName != nullptr) _box->textboxName->setVisible(false);
    return true;
}

// Creates the picture and the name of each character in the talk once, hidden, for the lines to
// show as needed. The tags matter: a picture is found again by its character number and a name by
// that number plus kNameTagBase.
void TypewriterLayer::addCharacters() {
    if (!_talk) return;
    for (auto slot = _talk->characters.rbegin(); slot != _talk->characters.rend(); ++slot) {
        const int type = slot->second;
        engine::log("characterTag[%d] [%d]", slot->first, type);
        if (_box->CharaLayer != nullptr) {
            if (common::Character* picture = common::Character::create(type)) {
                _box->CharaLayer->addChild(picture, 0, type);
                picture->setVisible(false);
            }
        }
        if (_box->name != nullptr) {
            if (common::CharacterName* name = common::CharacterName::create(type)) {
                _box->name->addChild(name, 0, type + kNameTagBase);
                name->setVisible(false);
                name->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
                const engine::Size plate = _box->name->getContentSize();
                // The middle of the plate: on one of 200 by 40 the name sits at (100, 20).
                name->setPosition(engine::Vec2(plate.width / 2, plate.height / 2));
            }
        }
    }
}

void TypewriterLayer::addText() {
    std::vector<std::string> lines;
    if (_talk) {
        // Only the words go to the text object. The cues stay in _talk, so both lists must keep
        // the same order for _lineNumber to match the words shown.
        for (const TalkLine& line : _talk->lines) lines.push_back(line.serif);
    }
    _text = TypewriterSprite::create(std::move(lines));
    if (_text == nullptr) return;
    _text->setCallBackLineStart(common::NodeHandler(this, &TypewriterLayer::_textLoadStart));
    _text->setCallBackLineEnd(common::NodeHandler(this, &TypewriterLayer::__textEndAction));
    // Without a label layer the text is still held by _text with its callbacks set, but it is not
    // part of the scene.
    if (_box->LabelLayer == nullptr) return;
    _box->LabelLayer->addChild(_text.get(), kTextZOrder, kTextTag);
    // Anchored by its top left corner at the top of the layer, so the text grows downwards.
    _text->setAnchorPoint(engine::Vec2(0, 1));
    _text->setPosition(engine::Vec2(0, _box->LabelLayer->getContentSize().height));
}

// Null when the talk has no picture for the character, which callers have to test for.
common::Character* TypewriterLayer::getCharacterPicture(int characterType) const {
    if (_box == nullptr || _box->CharaLayer == nullptr) return nullptr;
    return dynamic_cast<common::Character*>(_box->CharaLayer->getChildByTag(characterType));
}

void TypewriterLayer::show() {
    engine::logTrace("TypewriterLayer::show");
    const engine::RefPtr keep(this);
    _tapEnabled = false;
    // Added on the first show only; a later one finds it already has a parent.
    if (_dimLayer->getParent() == nullptr) addChild(_dimLayer.get());
    common::PopupBase::show();
    // Tested after the popup is shown, so an empty talk goes through the same ending as any other
    // and the owner still hears of it.
    if (!_talk || _talk->lines.empty() || _text == nullptr) {
        engine::log("TypewriterLayer::show: %s gives this talk no lines; it ends at once", _plistFile.c_str());
        finishTalk();
        return;
    }
    // Advanced before the delay, so the callback finds the number of the line to start.
    ++_lineNumber;
    runAction(engine::Sequence::create(engine::DelayTime::create(kShowDelay),
                                       engine::CallFunc::create([this] { __textStartAction(); })));
}

void TypewriterLayer::hide() { common::PopupBase::hide(); }

// Tells the owner before taking the box down. The reference keeps the layer alive through both
// steps, even if the handler drops the last other one.
void TypewriterLayer::finishTalk() {
    const engine::RefPtr keep(this);
    _talkEnd.callOrLog(this, "_textAllLoad:: non _handler");
    // The owner may have taken the box down itself.
    if (getParent() != nullptr) hide();
}

// Clears what the line before left on the stage, then brings on the characters, sounds and name of
// line _lineNumber. The words load only after the start actions have had their time.
void TypewriterLayer::__textStartAction() {
    engine::logTrace("TypewriterLayer::__textStartAction");
    // After the last line the number is one past the end: in a talk of three lines it is 4, and
    // nothing is started.
    if (!_talk || _lineNumber > static_cast<int>(_talk->lines.size())) return;
    const TalkLine& line = _talk->lines[static_cast<std::size_t>(_lineNumber - 1)];
    engine::log("__texNowtLineCnt [%d]", _lineNumber);
    // Kept for __textEndAction(), which plays it when the words are out.
    _endCue = line.soundEnd;
    // Both flags are optional, and a line without one keeps the value of the line before. A true
    // _visibleFlag means that characters are not brought on, as the test further down shows.
    if (line.visibleFlag) _visibleFlag = *line.visibleFlag;
    if (line.nameFlag) _nameFlag = *line.nameFlag;

    // Empties the places, so that actions of the line before cannot run again for this one.
    _records = {};
    for (auto slot = _talk->characters.rbegin(); slot != _talk->characters.rend(); ++slot) {
        if (common::Character* picture = getCharacterPicture(slot->second)) {
            picture->setVisible(false);
            // Undoes a fade-out from an earlier line; otherwise the character would come back
            // transparent.
            picture->setOpacity(255);
        }
        if (_box->name != nullptr) {
            if (engine::Node* name = _box->name->getChildByTag(slot->second + kNameTagBase)) name->setVisible(false);
        }
    }
    if (_box->textboxName != nullptr) _box->textboxName->setVisible(false);
    // The line before goes with its speaker: while this line's characters
    // come on, its words would stand under their name plate.
    if (engine::Node* before = _text->getChildByTag(TypewriterSprite::kLabelTagBase + _text->getLineIndex())) {
        before->setVisible(false);
    }

    __playSoundBgm(line.soundStart.bgmFlag, line.soundStart.bgmType);
    __playSoundSE(line.soundStart.se);

    bool acted = false;
    if (!_visibleFlag) {
        __getCharacterSetting(line);
        acted = runRecordActions(true);
    }
    // Does not depend on _visibleFlag, so a speaker who is not shown can still be named. The plate
    // appears only when there is a name to put on it.
    if (_nameFlag && line.character && _box->name != nullptr) {
        if (engine::Node* name = _box->name->getChildByTag(line.character->characterType + kNameTagBase)) {
            name->setVisible(true);
            if (_box->textboxName != nullptr) _box->textboxName->setVisible(true);
        }
    }
    continueAfterActions(acted, &TypewriterLayer::__textStartActionEnd);
}

void TypewriterLayer::__textStartActionEnd() {
    engine::logTrace("TypewriterLayer::__textStartActionEnd");
    _tapEnabled = true;
    _text->loadText();
}

// The order decides who owns a shared place: each cue overwrites the record of the one before, so
// partner02 wins over partner01, and both win over the speaker.
void TypewriterLayer::__getCharacterSetting(const TalkLine& line) {
    if (line.character) __creatCharacter(true, *line.character);
    if (line.partner01) __creatCharacter(false, *line.partner01);
    if (line.partner02) __creatCharacter(false, *line.partner02);
}

void TypewriterLayer::__creatCharacter(bool main, const CharacterCue& cue) {
    common::Character* picture = getCharacterPicture(cue.characterType);
    if (picture == nullptr) {
        engine::log("__creatCharacter: character %d is not in the talk's characterDic; skipped", cue.characterType);
        return;
    }
    // Also guards the index into _records below, which is the position itself.
    if (cue.position < leftPositionTag || cue.position > centerPositionTag) {
        engine::logError("__creatCharacter posTag couldn't be found");
        return;
    }
    picture->setCharacter(cue.characterType);
    picture->setVisible(true);
    // Must precede runRecordActions(), since entrances take this position as their target.
    picture->setPosition(__getCharacterPosition(cue.position, cue.characterType));
    // A later character at the same place takes it over; actions it does
    // not give stay those of the one before.
    CharacterCue& record = _records[static_cast<std::size_t>(cue.position)];
    record.characterType = cue.characterType;
    record.position = cue.position;
    record.illustType = cue.illustType;
    // For example, a speaker with start action 5 and end action 0, followed at the same place by a
    // partner with 0 and 7, leaves a record with the partner's number and the actions 5 and 7.
    if (cue.actionStartType > 0) record.actionStartType = cue.actionStartType;
    if (cue.actionEndType > 0) record.actionEndType = cue.actionEndType;
    if (main) {
        picture->setLocalZOrder(kSpeakerZOrder);
        picture->setAnime(cue.illustType);
    } else {
        picture->setLocalZOrder(kPartnerZOrder);
        picture->setAnimeWaitShade(cue.illustType);
    }
}

// Runs the start or the end actions of the three places and returns whether there were any, which
// decides if the dialogue pauses. They all begin together, as none waits for the one before.
bool TypewriterLayer::runRecordActions(bool start) {
    // Left, centre, right: the order the actions start in.
    struct Stand {
        int position;
        const char* logFormat;
    };
    constexpr Stand kOrder[] = {
        {leftPositionTag, "_clTag [%d]"}, {centerPositionTag, "_ccTag [%d]"}, {rightPositionTag, "_crTag [%d]"}};
    bool ran = false;
    for (const Stand& stand : kOrder) {
        const CharacterCue& record = _records[static_cast<std::size_t>(stand.position)];
        const int action = start ? record.actionStartType : record.actionEndType;
        // Zero stands for no action, as in a place that no character took.
        if (action <= 0) continue;
        engine::log(stand.logFormat, record.characterType);
        __runCharacterActionType(record.characterType, action, record.position);
        ran = true;
    }
    return ran;
}

void TypewriterLayer::_textLoadStart(engine::Node*) {
    const engine::RefPtr keep(this);
    _tapEnabled = true;
    engine::logTrace("_textLoadStart::テキストの読み込み開始。返します");
    _lineStart.callOrLog(this, "_textLoadStart:: non _handler");
}

// Called when the words of a line are out: plays the end sounds and actions, moves on to the next
// number and then tells the owner through _textLoadEnd().
void TypewriterLayer::__textEndAction(engine::Node*) {
    // The owner took the box down when it heard the line start: the line
    // ends with the box, unheard.
    if (!isRunning()) {
        engine::log("TypewriterLayer::__textEndAction: the box was taken down; the line's end is dropped");
        return;
    }
    const engine::RefPtr keep(this);
    __playSoundBgm(_endCue.bgmFlag, _endCue.bgmType);
    __playSoundSE(_endCue.se);
    const bool acted = !_visibleFlag && runRecordActions(false);
    // Moved on before the owner hears of the line's end, so the next tap starts the following
    // line. In a talk of two lines the number goes from 1 to 2 to 3.
    ++_lineNumber;
    continueAfterActions(acted, &TypewriterLayer::_textLoadEnd);
}

// Calls the next step at once when no action ran, within the same call. Otherwise it waits
// kActionWait, the same time whatever the actions' own lengths, with taps off; the step passed in
// has to turn them on again, as both of those used here do.
void TypewriterLayer::continueAfterActions(bool acted, void (TypewriterLayer::*next)()) {
    if (!acted) {
        (this->*next)();
        return;
    }
    _tapEnabled = false;
    runAction(engine::Sequence::create(engine::DelayTime::create(kActionWait),
                                       engine::CallFunc::create([this, next] { (this->*next)(); })));
}

void TypewriterLayer::_textLoadEnd() {
    const engine::RefPtr keep(this);
    _tapEnabled = true;
    engine::logTrace("_textLoadEnd::テキストの読み込みが終了。返します");
    _lineEnd.callOrLog(this, "_textLoadEnd:: non _handler");
}

// One tap area serves for both turning the page and closing: while text remains, the line at
// _lineNumber is started, and once everything is shown the talk ends.
void TypewriterLayer::__tapTextBox(engine::Ref*) {
    if (!_tapEnabled) return;
    Sounds::playSE(kPageSound);
    if (!_text->isAllShown()) {
        __textStartAction();
        return;
    }
    engine::logTrace("_textAllLoad::全テキストの読み込みが終了。返します");
    finishTalk();
}

void TypewriterLayer::onEnter() { common::PopupBase::onEnter(); }
void TypewriterLayer::onEnterTransitionDidFinish() { common::PopupBase::onEnterTransitionDidFinish(); }
void TypewriterLayer::onExit() { common::PopupBase::onExit(); }

}  // namespace Typewriter
