/*
 * Reads a sixteen-piece scene file, binds its sprites by name and has the subclass show each
 * piece. Taps on the file's buttons go to the subclass, and the file's keyframes switch the touch
 * flag back on.
 */
#include "Classes/Views/CCBI/Location/PuzzlePopup.h"

#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/core/__NotificationCenter.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"

namespace common {

namespace {
constexpr float kFileDrop = 150;
}

CCBPuzzlePieces::CCBPuzzlePieces(const char* className)
    : CCBLocationRoot(className, "__menuSelector:: non _handler", "__AnimeEndCallBack:: non _handler") {
    for (int n = 1; n <= kPieces; ++n) {
        // Names count from 1 and the array from 0: "puzzle07" lands in slot 6.
        bindMember(engine::formatString("puzzle%02d", n), &_pieces[static_cast<std::size_t>(n - 1)]);
    }
}

engine::Sprite* CCBPuzzlePieces::piece(int n) const {
    if (n < 1 || n > kPieces) return nullptr;
    return _pieces[static_cast<std::size_t>(n - 1)];
}

// Calls the subclass's rootLoader and showPiece before it returns, so the state these use must be
// ready beforehand.
bool PuzzlePopup::init(int priority) {
    addGreyVeil();
    if (!subLayer::init(priority)) return false;
    return initAsDetail();
}

bool PuzzlePopup::initAsDetail() {
    engine::log("%s::initAsDetail", _logName);
    // The file comes first because showPiece works on sprites that are bound only by the read.
    if (!readPuzzleFile()) return false;
    for (int n = 1; n <= CCBPuzzlePieces::kPieces; ++n) showPiece(n);
    return true;
}

// Sets only the flag. A subclass that turns it off before a timeline needs a "callBackAnime"
// keyframe in it, or must turn it on itself.
void PuzzlePopup::__enableTouch(engine::Node*) { _touchEnabled = true; }

bool PuzzlePopup::runTimeline(const std::string& name) {
    if (_root == nullptr) {
        engine::logError("%s::runTimeline: no scene file was read; \"%s\" is not run", _logName, name.c_str());
        return false;
    }
    return _root->runTimeline(name);
}

void PuzzlePopup::onExit() {
    subLayer::onExit();
    engine::__NotificationCenter::getInstance()->removeAllObservers(this);
}

bool PuzzlePopup::readPuzzleFile() {
    const std::string caller = std::string(_logName) + "::readNodeGraphFromFile";
    _root = readSceneFileRoot<CCBPuzzlePieces>(_file, {{"stageLayer", rootLoader()}}, caller.c_str());
    if (_root == nullptr) return false;
    _root->setMenuSelector(this, &PuzzlePopup::__itemEvents);
    _root->setAnimeEndCallBack(NodeHandler(this, &PuzzlePopup::__enableTouch));
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    _root->setPosition(engine::Vec2(0, window.height - kFileDrop));
    addChild(_root, 0, kRootTag);
    return true;
}

}  // namespace common
