#pragma once

// The picture of a talking character and the plate with its name. The
// dialogue box makes one of each per character of a talk, then selects,
// animates and fades them line by line.
//
// A character holds its animated scene file as a child tagged 100 + the
// character type. It is made invisible (the file hidden, opacity 0) and
// shows only once the box selects it. A type without a picture (above
// the last character) holds no file, and what needs the file does nothing.

#include <cstdint>
#include <string>

#include "Classes/Views/Sprite/RoomFigures.h"
#include "engine/sprites/Sprite.h"

namespace common {

class Character : public engine::Sprite {
public:
    // The tag of a character's scene file under the picture.
    static constexpr int kRootTagBase = 100;

    static Character* create(int index);
    // The sprite sheet of the characters' name plates.
    static constexpr const char* kNameSheet = "Plists/Games/Options/GameCommon.plist";
    // The sprite sheet a character's picture is cut from; null for a type
    // without a picture.
    static const char* sheetOf(int index);
    bool init(int index);
    using engine::Sprite::init;

    // While the picture is on the stage the room's own figure of the
    // character is hidden, so that nobody is on screen twice.
    void onEnter() override;
    void onExit() override;

    // Reads the character's scene file (its sheet first) and adds it,
    // hidden, under the picture.
    void loadCharacter(const std::string& sheet, const std::string& file, int index);

    // Shows the file of that character.
    void setCharacter(int index);
    // Runs "Anime%03d", the speaking picture, fully opaque.
    void setAnime(int number);
    // Runs "AnimeShade%03d", the shaded picture of a listener.
    void setAnimeWaitShade(int number);
    // Fades the body and its parts to the opacity over the time: from fully
    // opaque when fading out (to 0), from transparent otherwise.
    void fadeCharacter(float seconds, std::uint8_t opacity);
    // Replays the current timeline.
    void playAnime(engine::Node* node);

    int getAnimeNumber() const { return _animeNumber; }
    int getShadeAnimeNumber() const { return _shadeAnimeNumber; }

protected:
    Character() = default;

private:
    enum PlayMode { kNotPlaying = 0, kPlayingAnime = 2, kPlayingShade = 3 };

    // The body of the shown file (its first child), or null.
    engine::Node* shownBody() const;
    // Sets the body and each of its parts to that opacity.
    void setBodyOpacity(engine::Node* body, std::uint8_t opacity);
    void runAnime(const char* format, int number, const char* logFormat);

    std::int32_t _animeNumber = 0;
    std::int32_t _shadeAnimeNumber = 0;
    int _playMode = kNotPlaying;
    int _currentTag = 0;
    int _index = -1;
    RoomFigures _roomFigures;
};

// A character's name, from the common sheet; a speaker without a name shows
// a question mark.
class CharacterName : public engine::Sprite {
public:
    static CharacterName* create(int index);
    // The name frame of a character; "HatenaName.png" for any other index.
    static const char* frameName(int index);

protected:
    CharacterName() = default;
};

}  // namespace common
