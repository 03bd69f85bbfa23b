#pragma once

// Where the loading scene leads: one row a scene, saying which destination
// tags reach it, how it is built, and what pictures it opens with. A row is
// the only place that names what its scene shows from its first frame, so
// a scene that shows a picture its row leaves out decodes it on the main
// thread (the router's tests catch that), never shows a blank.
//
// A trip asks for the row's opening pictures during its wait and keeps them
// through its sweeps until the scene has read them; the pictures a row's
// taps open are kept while the scene shows. Whatever the row before kept
// and this one does not list is let go: the sweeps may take it.
//
// Main thread only.

#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace Loading {

struct Destination {
    // The class of the scene's content, as logs and tests name it.
    const char* content;
    // The destination tags that lead here. gamePlayTag leads to the
    // prologue on a first play and to the play scene otherwise.
    std::vector<int> tags;
    enum class Play { Any, FirstPlay, LaterPlay };
    Play play = Play::Any;
    engine::Scene* (*build)() = nullptr;
    // What the scene reads as it is built, as the texture cache keys it:
    // the wait is held until these are answered.
    std::vector<std::string> (*opensWith)(int stage) = nullptr;
    // What its taps open from its first frame, kept while the scene shows.
    std::vector<std::string> (*tapsOpen)(int stage) = nullptr;
    // What a menu over the scene opens from its first frame, which the menu
    // asks for and keeps itself (its pictures and the texts drawn ahead for
    // it).
    void (*menusOpen)() = nullptr;
    // A stage is on the way: its text box and talkers are asked before the
    // opening, and its mice's profiles after the wait's mark.
    bool stageFollows = false;
    // The play scene shows the stage's title, cut out of its sheet.
    bool showsStageTitle = false;
    // The scene reads its file only once its fade in has ended, and lets
    // the opening go itself then (letOpeningGo); otherwise the trip lets it
    // go once the scene is built.
    bool readsOnceShown = false;
};

// Every row, in no particular order.
const std::vector<Destination>& destinations();
// The play scene's row, which a first play's prologue also leads into,
// without a trip.
const Destination& playRow();
// The row a destination tag leads to with the save as it stands; null for
// a tag that names no scene.
const Destination* destinationFor(int tag);

// The trip's two asks, in order, with the wait's mark between them: what
// the scene shows from its first frame (for a stage, its text box and
// title first), kept from then on in place of what the row before kept,
// and what its taps open; then, not waited for, the stage's profiles, or,
// when no stage follows, the let-go of all the stages kept.
void askOpening(const Destination& row, int stage);
void askAfterTheWait(const Destination& row, int stage);
// The scene has read its opening: its sprites hold what it shows, and the
// rest may go. What its taps and menus open stays kept.
void letOpeningGo();

}  // namespace Loading
