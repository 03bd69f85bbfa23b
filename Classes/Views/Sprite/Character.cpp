/*
 * Puts a talking character on screen from one table row: a sheet, an animated scene file, a name
 * frame and a figure name. init loads the file hidden; setCharacter must come next, because it
 * sets the tag by which the animation and fade calls find the file. The animation calls also
 * record mode and number, from which playAnime can repeat the last one. The name plate is a
 * separate sprite that shares the table.
 */
#include "Classes/Views/Sprite/Character.h"

#include <cstdio>
#include <new>

#include "Classes/Common/GameSetting.h"
#include "Classes/Common/SceneFileReading.h"
#include "Classes/Views/Sprite/CCBCharacter.h"
#include "Classes/Views/Sprite/RoomFigures.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace common {

namespace {

struct CharacterFiles {
    const char* sheet;
    const char* sceneFile;
    const char* nameFrame;
    const char* figure;  // the character's figure in the rooms
};

// Indexed by character type, so the order of the rows matters: type 0 is the first row, type 10
// the last.
constexpr CharacterFiles kCharacters[] = {
    {"Plists/Games/Character/ziru.plist", "CCB/Character/Ziru.ccbi", "name_ziru.png", "ziru"},
    {"Plists/Games/Character/edhi.plist", "CCB/Character/Edy.ccbi", "name_edhi.png", "edy"},
    {"Plists/Games/Character/anri.plist", "CCB/Character/Anri.ccbi", "name_anri.png", "anri"},
    {"Plists/Games/Character/philippe.plist", "CCB/Character/Philippe.ccbi", "name_firi.png", "philippe"},
    {"Plists/Games/Character/villageMayor.plist", "CCB/Character/VillageMayor.ccbi", "name_sontyo.png", "mayor"},
    {"Plists/Games/Character/pawn.plist", "CCB/Character/Pawn.ccbi", "name_heisi.png", "pawn"},
    {"Plists/Games/Character/king.plist", "CCB/Character/King.ccbi", "name_ousama.png", "king"},
    {"Plists/Games/Character/princess.plist", "CCB/Character/Princess.ccbi", "name_anetto.png", "princess"},
    {"Plists/Games/Character/Baker.plist", "CCB/Character/Baker.ccbi", "name_tensyu.png", "baker"},
    {"Plists/Games/Character/cat.plist", "CCB/Character/Cat.ccbi", "name_nora.png", "cat"},
    {"Plists/Games/Character/oga01.plist", "CCB/Character/Oga.ccbi", "name_oga.png", "oga"},
};
// hasPicture bounds the index by kLastCharacterType, not by the table's size. A new type without
// its row would be read past the end, so the build stops here instead.
static_assert(sizeof kCharacters / sizeof kCharacters[0] == GameSetting::kLastCharacterType + 1);

constexpr const char* kNoName = "HatenaName.png";

// Guards each lookup in kCharacters. Negative numbers are refused too, among them the -1 that
// _index holds before init.
bool hasPicture(int index) { return index >= 0 && index <= GameSetting::kLastCharacterType; }

}  // namespace

const char* Character::sheetOf(int index) { return hasPicture(index) ? kCharacters[index].sheet : nullptr; }

Character* Character::create(int index) {
    auto* character = new (std::nothrow) Character();
    if (character != nullptr && character->init(index)) {
        character->autorelease();
        return character;
    }
    delete character;
    return nullptr;
}

// A type without a picture, or a file that cannot be read, still gives a valid but empty
// character; only a failing sprite init returns false.
bool Character::init(int index) {
    if (!engine::Sprite::init()) return false;
    _index = index;
    engine::logTrace("Character::~init");
    if (hasPicture(index)) {
        loadCharacter(kCharacters[index].sheet, kCharacters[index].sceneFile, index);
    } else {
        engine::logError("Character::init: character %d has no picture", index);
    }
    return true;
}

// Keeps the hidden figures in _roomFigures so that onExit can bring the same ones back. Types
// without a picture have no figure name to look up.
void Character::onEnter() {
    engine::Sprite::onEnter();
    if (hasPicture(_index))
        _roomFigures =
            RoomFigures::hide(engine::Director::getInstance()->getRunningScene(), kCharacters[_index].figure);
}

void Character::onExit() {
    _roomFigures.showAgain();
    engine::Sprite::onExit();
}

void Character::loadCharacter(const std::string& sheet, const std::string& file, int index) {
    // Comes before the scene file is read, so that the frames the file names are already in the
    // cache.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
    char className[32];
    // The class name under which the file's root is registered, with the type in two digits: type
    // 3 gives charaNode03.
    std::snprintf(className, sizeof className, "charaNode%02d", index);
    auto* root =
        readSceneFileRoot<CCBCharacter>(file, {{className, CCBCharacterLoader::loader()}}, "Character::loadCharacter");
    if (root == nullptr) return;
    // CCBCharacter only stores this handler and does not call it when a timeline ends.
    root->setCompletion(NodeHandler(this, &Character::playAnime));
    addChild(root, 0, kRootTagBase + index);
    // Size and anchor are copied from the file's root, so that whoever places this sprite lays it
    // out like the picture inside.
    setContentSize(root->getContentSize());
    setAnchorPoint(root->getAnchorPoint());
    root->setVisible(false);
    setCascadeOpacityEnabled(true);
    setOpacity(0);
}

// Type 3 selects the child tagged 103. It should be the type given to create: with another one no
// child is found, and later animations and fades do nothing.
void Character::setCharacter(int index) {
    engine::log("Character::setCharacter[%d]", index);
    _currentTag = kRootTagBase + index;
    if (engine::Node* root = getChildByTag(_currentTag)) root->setVisible(true);
}

// Null until setCharacter has chosen a loaded file. The body is taken by position, so it has to
// stay the first child of the file's root.
engine::Node* Character::shownBody() const {
    engine::Node* root = getChildByTag(_currentTag);
    if (root == nullptr || root->getChildren().empty()) return nullptr;
    return root->getChildren().at(0);
}

// Reaches the body and its direct children only; nodes deeper down are not set here.
void Character::setBodyOpacity(engine::Node* body, std::uint8_t opacity) {
    body->setOpacity(opacity);
    for (engine::Node* part : body->getChildren()) part->setOpacity(opacity);
}

void Character::runAnime(const char* format, int number, const char* logFormat) {
    char name[32];
    std::snprintf(name, sizeof name, format, number);
    engine::log(logFormat, name);
    auto* root = dynamic_cast<CCBCharacter*>(getChildByTag(_currentTag));
    if (root == nullptr) return;
    // An earlier fade may have left the body at opacity 0, so it is made opaque again before the
    // timeline runs.
    if (engine::Node* body = shownBody()) setBodyOpacity(body, 255);
    root->runTimeline(name);
}

// Number 7 runs Anime007. Mode and number are noted even if no file is shown.
void Character::setAnime(int number) {
    _playMode = kPlayingAnime;
    _animeNumber = number;
    runAnime("Anime%03d", number, "Character::setAnime[%s]");
}

void Character::setAnimeWaitShade(int number) {
    _playMode = kPlayingShade;
    _shadeAnimeNumber = number;
    runAnime("AnimeShade%03d", number, "Character::setAnimeWaitShade[%s]");
}

// Starts from a fixed end, whatever the present opacity: a target of 0 fades down from 255, a
// target of 200 climbs from 0. Does nothing when no body is shown.
void Character::fadeCharacter(float seconds, std::uint8_t opacity) {
    engine::Node* body = shownBody();
    if (body == nullptr) return;
    const std::uint8_t from = opacity == 0 ? 255 : 0;
    body->setOpacity(from);
    body->runAction(engine::FadeTo::create(seconds, opacity));
    for (engine::Node* part : body->getChildren()) {
        part->setOpacity(from);
        // Each part needs its own FadeTo, because an action runs on one node at a time.
        part->runAction(engine::FadeTo::create(seconds, opacity));
    }
}

// Repeats whichever of the two animations was set last; before the first one the mode is
// kNotPlaying and nothing happens. The node passed in is not used.
void Character::playAnime(engine::Node*) {
    if (_playMode == kPlayingShade) {
        engine::log("playAnime::AnimeWaitShadeTimeline [%d]", _shadeAnimeNumber);
        setAnimeWaitShade(_shadeAnimeNumber);
    } else if (_playMode == kPlayingAnime) {
        engine::log("playAnime::AnimeTimeline [%d]", _animeNumber);
        setAnime(_animeNumber);
    }
}

const char* CharacterName::frameName(int index) { return hasPicture(index) ? kCharacters[index].nameFrame : kNoName; }

// Null only when the sprite itself cannot be made. A missing frame is logged and gives an empty
// plate, so callers still get a node they can place.
CharacterName* CharacterName::create(int index) {
    auto* name = new (std::nothrow) CharacterName();
    if (name == nullptr || !name->engine::Sprite::init()) {
        delete name;
        return nullptr;
    }
    name->autorelease();
    engine::logTrace("Character::~init");
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(Character::kNameSheet);
    const char* frame = frameName(index);
    engine::SpriteFrame* picture = engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    if (picture == nullptr) {
        engine::logError("CharacterName::create: the name frame %s is missing; the plate stays empty", frame);
    } else {
        name->setSpriteFrame(picture);
    }
    return name;
}

}  // namespace common
