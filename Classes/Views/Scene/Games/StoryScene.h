#pragma once

// What the prologue and the endings share: a story screen built from three
// scene files (the story's pictures and page timelines, the three rows of
// text, the tap arrow) and a scenario text file, and the pages told on it.
//
// A page starts with its start timeline; once its pictures are in place the
// rows of its first line are revealed one after the other, each by its own
// row timeline, then the arrow asks for a tap; a tap brings the next line
// of the page, and after the last line the page's end timeline runs and
// the next page starts, until the story file's last end timeline ends the
// story. Taps are taken only while a page is being read: before the first
// page, during a start timeline and during an end timeline they are
// ignored, and a tap while any row, the last one too, is still being
// revealed is dropped: the reveal's end carries the line on, and a line
// left under a running reveal would have that reveal's end start a stray
// row on the next page, or end the story a second time.
//
// A story screen ends once: a late end of it (its last end timeline after
// a missing timeline had ended it) changes nothing.
//
// Each line of a page is "page%02d_%d" (page, line) in the text file, a
// dictionary of one to three rows "item01" to "item03". A line the file
// lacks shows no rows and waits for a tap; a line of more than three rows
// shows its first three (there are only three row timelines); a row the
// line lacks is empty. A page outside the scene's table of lines reads no
// lines and ends at once. A timeline the story files lack ends the story,
// so that a damaged file never leaves the player before a blank page.
//
// Main thread only.

#include <string>
#include <vector>

#include "engine/core/Layer.h"
#include "engine/core/Value.h"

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

    // Has the texture cache's loader decode the pictures of the story
    // screens the story files make, so that building the scene after a wait
    // finds them cached; returns how many it queued. Nothing without a
    // director.
    static int decodePicturesAhead(std::vector<std::string> storyFiles);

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
    CCBScenario* _storyNode = nullptr;    // a child of the layer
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
    // The story screen on top has ended.
    bool _storyOver = false;
};

}  // namespace Scenario
