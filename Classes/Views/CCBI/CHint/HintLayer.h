#pragma once

// The hint box: the box file's title picture for the hint and a page of
// hint text that scrolls up and down inside the box's text area, the top
// of the text first. Opened from the hint scene for any hint and from the
// play screen for the stage in play; its close button takes it away.
//
// Main thread only.

#include <string>

#include "Classes/Views/CCBI/CHint/CCBHint.h"
#include "Classes/Views/CCBI/Common/PopupBase.h"

namespace engine::extension {
class ScrollView;
}

namespace Hint {

class sHintLayer : public common::PopupBase {
public:
    // Boxes go on their owner at this z-order and tag.
    static constexpr int kZOrder = 300;
    static constexpr int kTag = 300;

    // The box for that hint text file and hint number, autoreleased; null
    // (logged) when there is no text file for the hint or the box or the
    // text cannot be read: a hint that cannot be shown opens nothing.
    static sHintLayer* create(const std::string& textFile, int hintNumber);
    // Makes the box for a hint number, adds it to the owner and shows it;
    // the box, or null when there is nothing to show.
    static sHintLayer* open(engine::Node* owner, int hintNumber);

    // Has the loader decode the pictures every box reads (the box file and
    // the hint sheet; the hint texts name none), kept through the sweeps
    // until letPicturesGo. How many it queued.
    static int decodePicturesAhead();
    static void letPicturesGo();

    // For the play screen's box of that stage, whose "?" can be tapped from
    // the stage's first frame on: has the loader cut the titles the box
    // shows (the box file's own and the stage's) out of the hint sheet,
    // and decode the box's other pictures, all kept until letStageHintGo.
    // The sheet itself, many titles' worth once uploaded, would be held through every stage
    // for one title of 480 x 96.
    static void prepareStageHint(int stage);
    static void letStageHintGo();
    // Whether the texts prepareStageHint asked for are still held (a
    // director made anew has a cache without them).
    static bool isStageHintHeld();

    // The box file's buttons: the button sound, then the box goes.
    void __callClose(engine::Ref* sender);
    // The back key closes the box as its buttons do.
    bool closeByBackKey() override;

    void onEnter() override;
    void onExit() override;

    CCBHintDetail* getDetail() const { return _detail; }
    engine::extension::ScrollView* getScrollView() const { return _scroll; }

private:
    sHintLayer() = default;
    bool init(const std::string& textFile, int hintNumber);
    bool addScrollingText(const std::string& textFile);

    CCBHintDetail* _detail = nullptr;                  // a child
    engine::extension::ScrollView* _scroll = nullptr;  // a child of the text area
};

}  // namespace Hint
