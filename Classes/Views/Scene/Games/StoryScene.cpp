/*
 * Plays a story page by page from a scene file, with its text laid over it in a second one. A
 * page's start timeline leads through pageStarted into loadText, which reveals the rows of a line
 * one at a time, then waits for a tap before the next line or the page's end timeline. Callbacks
 * from the two screens drive these steps, so no method waits for an animation. A subclass supplies
 * the number of lines on each page and is told when a line is read, a page turns or the story
 * ends. The screens must be built before the first page starts.
 */
#include "Classes/Views/Scene/Games/StoryScene.h"

#include <utility>

#include "Classes/Common/Handler.h"
#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/SpriteFrames.h"
#include "Classes/Views/CCBI/Scenario/CCBScenario.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/scene/Director.h"
#include "engine/scenefile/ScenePictures.h"
#include "engine/sprites/Sprite.h"
#include "engine/text/Label.h"

namespace Scenario {

namespace {

constexpr const char* kTextFile = "CCB/Games/Scenario/ScenarioText.ccbi";
constexpr const char* kArrowFile = "CCB/Common/TapArrow.ccbi";

void setShown(engine::Node* node, bool shown) {
    if (node != nullptr) node->setVisible(shown);
}

}  // namespace

// Adds the text and arrow files that buildStoryScreen reads for any story, so a caller names its
// own file alone: the prologue's one file becomes three.
std::vector<std::string> StoryScene::picturesOf(std::vector<std::string> storyFiles) {
    storyFiles.push_back(kTextFile);
    storyFiles.push_back(kArrowFile);
    return engine::scenefile::picturesNamedIn(storyFiles);
}

StoryScene::~StoryScene() {
    engine::log("%s::~%s", _wording.scene, _wording.scene);
    common::dropUnusedPictures();
}

// showPage and hidePage use the story node unchecked, so no page may be shown or hidden after this
// until buildStoryScreen has succeeded again.
void StoryScene::takeScreensDown() {
    removeAllChildren();
    _storyNode = nullptr;
    _textNode = nullptr;
}

void StoryScene::listenForTaps() {
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](engine::Touch* touch, engine::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](engine::Touch* touch, engine::Event* event) { onTouchEnded(touch, event); };
    listener->setSwallowTouches(true);
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    // Taps count for nothing until loadText first runs for a page that has started.
    _inputEnabled = false;
}

bool StoryScene::buildStoryScreen(const std::string& storyFile) {
    const std::string caller = std::string(_wording.scene) + "::init";
    auto* story =
        common::readSceneFileRoot<CCBScenario>(storyFile, {{"mainLayer", CCBScenarioLoader::loader()}}, caller.c_str());
    if (story == nullptr) return false;
    auto* text = common::readSceneFileRoot<CCBScenarioText>(kTextFile, {{"mainLayer", CCBScenarioTextLoader::loader()}},
                                                            caller.c_str());
    if (text != nullptr && story->textLayer == nullptr) {
        engine::logError("%s: %s has no text layer; the story cannot be told", caller.c_str(), storyFile.c_str());
    }
    // The members are set only once both files are in hand, so a failed build leaves them as they
    // were and adds nothing to the layer.
    if (text == nullptr || story->textLayer == nullptr) {
        // What the files started as they were read must not keep them alive.
        story->cleanup();
        if (text != nullptr) text->cleanup();
        return false;
    }

    _storyNode = story;
    _textNode = text;
    _rowRevealing = false;
    _storyOver = false;
    story->setAnimeStartCallBack(common::NodeHandler(this, &StoryScene::pageStarted));
    story->setAnimeEndCallBack(common::NodeHandler(this, &StoryScene::showPage));
    story->setAnimeAllEndCallBack(common::NodeHandler(this, &StoryScene::allEnded));
    story->setPosition(engine::Vec2(0, engine::Director::getInstance()->getWinSize().height));
    addChild(story);

    text->setAnimeEndCallBack(common::NodeHandler(this, &StoryScene::rowRevealed));
    text->setPosition(engine::Vec2(0, story->textLayer->getContentSize().height));
    story->textLayer->addChild(text);
    // Hidden until startFirstPage, so the text screen does not show during the delay before the
    // story.
    text->setVisible(false);

    // The arrow is optional: without its file the line still waits for a tap, just with no picture
    // to say so.
    if (text->nextAllow != nullptr) {
        auto* arrow =
            common::readSceneFileRoot<CCBArrow>(kArrowFile, {{"itemNode", CCBArrowLoader::loader()}}, caller.c_str());
        if (arrow != nullptr) text->nextAllow->addChild(arrow);
        text->nextAllow->setVisible(false);
    }
    return true;
}

void StoryScene::readScenarioText(const std::string& textFile) {
    _text = engine::FileUtils::getInstance()->getValueMapFromFile(textFile);
    if (_text.empty()) engine::log("%s: %s holds no lines; every line shows empty", _wording.scene, textFile.c_str());
}

void StoryScene::startFirstPage() {
    _page = 1;
    _line = 1;
    setShown(_textNode, true);
    showPage();
}

engine::Label* StoryScene::rowLabel(int row) const {
    if (_textNode == nullptr) return nullptr;
    switch (row) {
        case 1: return _textNode->Label001;
        case 2: return _textNode->Label002;
        case 3: return _textNode->Label003;
        default: return nullptr;
    }
}

void StoryScene::clearLabels() {
    for (int row = 1; row <= kMaxRows; ++row) {
        engine::Label* label = rowLabel(row);
        if (label == nullptr) continue;
        label->setVisible(false);
        label->setString("");
    }
}

// Also the story's animation-end callback, which is how the page after a finished one comes up.
// hidePage has already moved _page on, so page 3 asks for "proText03Start" here. When that
// timeline does not exist the story ends, which also covers a count that has run past the last
// page.
void StoryScene::showPage(engine::Node*) {
    if (_wording.logsPageEntry) engine::log("%s::%s", _wording.scene, _wording.showPage);
    clearLabels();
    _line = 1;
    if (linesOnPage(_page) > 0) {
        setSceneText(_page, 1);
    } else {
        _rowCount = 0;
    }
    const std::string timeline = engine::formatString("proText%02dStart", _page);
    engine::log("%s :::::::: %s", _wording.showPage, timeline.c_str());
    if (_storyNode->runTimeline(timeline)) return;
    engine::log("%s: the story has no page %d; the story ends", _wording.scene, _page);
    endStory();
}

void StoryScene::pageStarted(engine::Node*) {
    _pageEnding = false;
    loadText();
}

void StoryScene::setSceneText(int page, int line) {
    const std::string key = engine::formatString("page%02d_%d", page, line);
    engine::log("%s::__setSceneText [%s]", _wording.scene, key.c_str());
    const auto found = std::as_const(_text).find(key);
    const bool isLine = found != _text.end() && found->second.getType() == engine::Value::Type::MAP;
    if (!isLine) engine::log("%s: the text has no line %s; it shows empty", _wording.scene, key.c_str());
    const engine::ValueMap& rows = isLine ? found->second.asValueMap() : engine::ValueMapNull;
    _rowCount = static_cast<int>(rows.size());
    if (_rowCount > kMaxRows) {
        engine::log("%s: line %s has %d rows; only the first %d are shown", _wording.scene, key.c_str(), _rowCount,
                    kMaxRows);
        _rowCount = kMaxRows;
    }
    if (_wording.logsRowCount) engine::log("%s::_pRowMaxCnt[%d]", _wording.scene, _rowCount);
    clearLabels();
    for (int row = 1; row <= _rowCount; ++row) {
        if (_wording.logsRowCount) engine::log("%s::i[%d]", _wording.scene, row);
        auto item = rows.find(engine::formatString("item%02d", row));
        const std::string text = item != rows.end() ? item->second.asString() : std::string();
        engine::log("%s::__setSceneText objectChar[%s]", _wording.scene, text.c_str());
        if (engine::Label* label = rowLabel(row)) {
            label->setString(text);
            // The text is in place but stays unseen until showSceneText brings the row out.
            label->setVisible(false);
        }
    }
}

// The hub of the reading: it runs when a page has started, when a row is out and when a tap is
// taken, and decides from _nextRow, _rowCount and _tapPending what comes next.
void StoryScene::loadText(engine::Node*) {
    if (_wording.logsLoadText) engine::log("%s::__loadText", _wording.scene);
    _inputEnabled = true;
    // A page without lines goes straight from its start to its end, with no tap.
    if (linesOnPage(_page) == 0) {
        hidePage();
        return;
    }
    // True once the line is all out: after three rows _nextRow is 4. A tap then puts it back to 1
    // and loads the next line, or closes the page after the last one. It is a loop because the new
    // line may have no rows, and must then wait for a tap of its own.
    while (_nextRow > _rowCount) {
        if (!_tapPending) {
            setShown(_textNode->nextAllow, true);
            return;
        }
        _tapPending = false;
        _nextRow = 1;
        lineRead();
        if (_line >= linesOnPage(_page)) {
            hidePage();
            return;
        }
        ++_line;
        setSceneText(_page, _line);
        if (_wording.logsLoadText) engine::log("%s::__loadText", _wording.scene);
        _inputEnabled = true;
    }
    // A tap that finds rows still to come is used up here; left pending, it would turn the line as
    // soon as its last row was out.
    if (_tapPending) {
        _tapPending = false;
        return;
    }
    showSceneText();
}

void StoryScene::showSceneText() {
    if (_wording.logsLoadText) engine::log("%s::__showSceneText", _wording.scene);
    const int row = _nextRow++;
    if (_textNode->runTimeline(engine::formatString("readLabel%02d", row))) {
        // Raised only after runTimeline returns, so the reveal's end has to arrive later:
        // rowRevealed would ignore one reported from inside that call.
        _rowRevealing = true;
        return;
    }
    // Without its reveal the row is shown as it is, and the line goes on.
    setShown(rowLabel(row), true);
    // This calls back into showSceneText for the next row, but _nextRow has already advanced, so
    // it stops after kMaxRows rows at the latest.
    loadText();
}

void StoryScene::hidePage() {
    engine::log("%s::%s", _wording.scene, _wording.hidePage);
    _inputEnabled = false;
    // Stays set until pageStarted, so taps are ignored through the end of this page and the
    // opening of the next.
    _pageEnding = true;
    clearLabels();
    const std::string timeline = engine::formatString("proText%02dEnd", _page);
    engine::log("%s :::::::: %s", _wording.hidePage, timeline.c_str());
    const bool running = _storyNode->runTimeline(timeline);
    // The timeline's name was formed from the old number; pageTurned comes after the step so that
    // a subclass can correct the new one, as the prologue does to keep it between 2 and 7.
    ++_page;
    pageTurned();
    if (running) return;
    engine::log("%s: the story has no end of page %d; the story ends", _wording.scene, _page - 1);
    endStory();
}

void StoryScene::rowRevealed(engine::Node*) {
    // Only the reveal this scene started carries the line on.
    if (!_rowRevealing) return;
    _rowRevealing = false;
    loadText();
}

void StoryScene::allEnded(engine::Node*) { endStory(); }

// A missing timeline and the story's own all-ended callback can both lead here. The flag lets
// storyEnded run once for each built screen, so the change of scene is not started twice.
void StoryScene::endStory() {
    if (_storyOver) {
        engine::log("%s: the story has ended already", _wording.scene);
        return;
    }
    _storyOver = true;
    _inputEnabled = false;
    storyEnded();
}

bool StoryScene::onTouchBegan(engine::Touch*, engine::Event*) {
    engine::log("%s::onTouchBegan", _wording.scene);
    // Remembers whether the line was ready when the finger went down, since onTouchEnded can only
    // see the state as it comes up.
    _pressBeganReading = _inputEnabled && !_pageEnding && !_rowRevealing;
    return true;
}

void StoryScene::onTouchMoved(engine::Touch*, engine::Event*) {}

void StoryScene::onTouchEnded(engine::Touch*, engine::Event*) {
    if (!_inputEnabled || _pageEnding) return;
    engine::log("%s::onTouchEnded", _wording.scene);
    // Dropped: the reveal's end carries the line on. A press that began
    // before the line was all out is such a tap too, however late its
    // finger comes up: it must not skip a row the player has barely seen.
    if (_rowRevealing || !_pressBeganReading) return;
    setShown(_textNode->nextAllow, false);
    _tapPending = true;
    loadText();
}

}  // namespace Scenario
