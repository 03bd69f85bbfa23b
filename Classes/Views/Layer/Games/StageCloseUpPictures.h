#pragma once

// The pictures of what a stage opens on a tap: the sub-rooms and close-ups
// of its places, a place reached later in the stage, the notice of a place
// newly reached, the close-up of each item found in it, the box Home opens,
// the box of the stage's hint (its titles cut out of the hint sheet).
// Each was decoded on
// the main thread in the frame of the tap that opened it, from a few frames'
// time (a sub-room's dozen pictures) to a dozen (the witch's picture
// matching, a whole sheet). Instead the texture cache's loader thread
// decodes them during the stage's loading wait, after the pictures the stage
// opens with, and they are kept through the sweep of unused pictures that
// follows the play scene's set-up, until another stage asks for its own,
// the stage ends (its closing black; the hint, its result scene) or the
// player leaves the stages. Main thread only.

#include <chrono>
#include <string>
#include <vector>

namespace GamePlay {

// The scene files of the stage's places, their sub-rooms and close-ups
// (those that exist), the notice of a new place, the box Home opens, and the
// pictures of the items found in the stage.
std::vector<std::string> closeUpFilesOf(int stage);

// Keeps the pictures of the stage's sub-rooms and close-ups and has the
// loader decode those not cached yet; lets go of an earlier stage's that
// this one does not open. Returns how many it queued; nothing without a
// director's texture cache, nor when the stage's are kept already.
int prepareCloseUpPictures(int stage);

// The same, a few scene files a call: reading them all (a stage's dozens)
// takes longer than a frame can spare. Each call reads until the budget is
// spent and the last one keeps and queues the pictures; true once they are.
// A call for another stage starts over, and prepareCloseUpPictures finishes
// what was begun for its stage.
bool prepareCloseUpPicturesFor(int stage, std::chrono::microseconds budget);
// Whether the stage's close-ups' pictures are kept and queued.
bool closeUpPicturesPreparedFor(int stage);

// Lets go of them all: the next sweep drops the pictures unless a room
// shows them. For the ways out of a stage.
void letCloseUpPicturesGo();
// The same but for the stage's hint, which opens whatever the screen does:
// for a stage's closing black, when no tap opens a room, an item or the
// Home box any more, while the hint still may. The hint goes with
// letCloseUpPicturesGo.
void letPlacePicturesGo();

}  // namespace GamePlay
