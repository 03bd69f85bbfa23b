#pragma once

// The close-ups whose picture is cut into sixteen pieces (the Barn's
// turning box, the witch's picture matching): a pop-up with a back button
// over a grey veil, and a scene file whose root holds the pieces as the
// sprites "puzzle01" to "puzzle16". The pop-up keeps the pieces' state
// itself while it lives; nothing of it survives a close.

#include <array>
#include <string>

#include "Classes/Common/Handler.h"
#include "Classes/Common/SceneFileReading.h"
#include "Classes/Views/CCBI/Common/SubLayer.h"
#include "Classes/Views/CCBI/Location/CCBLocation.h"

namespace engine {
class Sprite;
}

namespace common {

class CCBPuzzlePieces : public CCBLocationRoot {
public:
    static constexpr int kPieces = 16;

    // Piece n (1 to 16); null for any other n or a piece the file lacks.
    engine::Sprite* piece(int n) const;

protected:
    explicit CCBPuzzlePieces(const char* className);

private:
    std::array<engine::Sprite*, kPieces> _pieces{};
};

// One root class per file, differing only by name:
//
//   using CCBBarnBox = common::CCBPuzzle<"CCBBarnBox">;
template <RootName Name>
class CCBPuzzle : public CCBPuzzlePieces {
public:
    ENGINE_CREATE_FUNC(CCBPuzzle)

protected:
    CCBPuzzle() : CCBPuzzlePieces(Name.value) {}
};

class PuzzlePopup : public subLayer {
public:
    // The tag of the file's root among the pop-up's children.
    static constexpr int kRootTag = 8910;

    // The veil, the pop-up's set-up, then initAsDetail; false when either
    // fails.
    bool init(int priority);
    using subLayer::init;
    // Reads the file, then shows every piece as it starts.
    virtual bool initAsDetail();

    // Taps on the file's buttons.
    virtual void __itemEvents(engine::Ref* sender) = 0;
    // Every "callBackAnime" keyframe of the file lets taps in again.
    void __enableTouch(engine::Node* node);
    bool isTouchEnabled() const { return _touchEnabled; }

    CCBPuzzlePieces* getPuzzle() const { return _root; }
    engine::Sprite* piece(int n) const { return _root != nullptr ? _root->piece(n) : nullptr; }
    // Runs a timeline of the file; false (logged) when there is none.
    bool runTimeline(const std::string& name);

    // The pop-up's notification observers end with it.
    void onExit() override;

protected:
    PuzzlePopup(const char* logName, const char* file) : _logName(logName), _file(file) {}

    // The loader of the file's root class ("stageLayer").
    virtual engine::scenefile::NodeLoader* rootLoader() const = 0;
    // Shows piece n (1 to 16) as the pop-up's state has it.
    virtual void showPiece(int n) = 0;

    void setTouchEnabled(bool enabled) { _touchEnabled = enabled; }

private:
    // Puts the file's root under the pop-up; false (logged) when the file
    // cannot be read.
    bool readPuzzleFile();

    const char* _logName;
    const char* _file;
    bool _touchEnabled = true;
    CCBPuzzlePieces* _root = nullptr;  // a child of the pop-up once read
};

}  // namespace common
