#pragma once

// What the prologue and the endings share: a story screen (three scene
// files: pictures and page timelines, three rows of text, the tap arrow)
// and the pages of a scenario text file told on it, line by line, a tap a
// line. Lines are "page%02d_%d" (page, line), each of up to three rows.
//
// Taps count only while a page is read, and not while a row is still being
// revealed (nor a press begun then, wherever it ends): that reveal's end
// carries the line on, and a second line started under it would put a
// stray row on the next page or end the story twice. Missing lines, rows or timelines end or skip what they would have
// shown rather than leave the player before a blank page. Main thread only.

#include <string>
#include <vector>

#include "engine/core/Value.h"
#include "engine/scene/Layer.h"

namespace engine {
class Label;
}

namespace Scenario {

class CCBScenario;
class CCBScenarioText;

class StoryScene : public engine::Layer {
public:
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;

    // The story screen on top (null before it is built) and where the
    // telling is.
    CCBScenario* getStoryNode() const { return _storyNode; }
    CCBScenarioText* getTextNode() const { return _textNode; }
    int getPage() const { return _page; }
    int getLine() const { return _line; }
    bool isInputEnabled() const { return _inputEnabled; }
    bool isPageEnding() const { return _pageEnding; }

    // The row timelines the text file has: a line never shows more rows.
    static constexpr int kMaxRows = 3;

    // The pictures (full paths) of the story screens the story files make.
    static std::vector<std::string> picturesOf(std::vector<std::string> storyFiles);

    // How a scene words its log lines; the texts are the scene's own.
    struct Wording {
        const char* scene;     // "PrologueScene"
        const char* showPage;  // "__showPrologue": the start of a page
        const char* hidePage;  // "__hidePrologue": the end of a page
        bool logsPageEntry;    // the start of a page logs "<scene>::<showPage>"
        bool logsRowCount;     // the rows of a line are counted in the log
        bool logsLoadText;     // loading text and revealing rows are logged
    };

protected:
    explicit StoryScene(const Wording& wording) : _wording(wording) {}
    // Drops the pictures that nothing holds any more: a story shows many.
    ~StoryScene() override;

    // A touch listener of the scene's own that swallows every touch; input
    // stays off until the first page has started.
    void listenForTaps();
    // Reads the story file and the text file into a new story screen on top
    // of what the layer shows, with the tap arrow in the text's "next"
    // marker; the story's callbacks come to this scene. False (logged) when
    // the story file or the text file cannot be read; a missing arrow costs
    // only the arrow.
    bool buildStoryScreen(const std::string& storyFile);
    // Replaces the text dictionary with the scenario text file's.
    void readScenarioText(const std::string& textFile);
    // Page 1, line 1, the text shown, the page started.
    void startFirstPage();
    // Takes the story screens down, for a scene off the screen for good:
    // nothing of the scene's holds their pictures after it.
    void takeScreensDown();

    // Lines of a page, by the scene's table; 0 for a page outside it.
    virtual int linesOnPage(int page) const = 0;
    // The story file's last end timeline has ended (or a timeline of the
    // story is missing).
    virtual void storyEnded() = 0;
    // The page number has just moved on past a page that ended.
    virtual void pageTurned() {}
    // The rows of a line are out and a tap moves on to the next line or
    // ends the page.
    virtual void lineRead() {}

    int _page = 0;

private:
    // The page mechanism, in the order a page goes through it.
    void showPage(engine::Node* node = nullptr);
    void pageStarted(engine::Node* node);
    void loadText(engine::Node* node = nullptr);
    void rowRevealed(engine::Node* node);
    void setSceneText(int page, int line);
    void showSceneText();
    void hidePage();
    void allEnded(engine::Node* node);
    // storyEnded, once for each story screen.
    void endStory();
    void clearLabels();
    // The label of row 1 to 3, or null.
    engine::Label* rowLabel(int row) const;

    const Wording _wording;
    CCBScenario* _storyNode = nullptr;     // a child of the layer
    CCBScenarioText* _textNode = nullptr;  // a child of the story's text layer
    bool _inputEnabled = true;
    int _rowCount = 1;
    int _nextRow = 1;
    int _line = 0;
    engine::ValueMap _text;
    bool _tapPending = false;
    bool _pageEnding = false;
    // A row timeline runs; its end calls back.
    bool _rowRevealing = false;
    // The last press began while a line could be read whole.
    bool _pressBeganReading = false;
    // The story screen on top has ended.
    bool _storyOver = false;
};

}  // namespace Scenario
