#pragma once

namespace engine::platform {

// SIGTERM, SIGINT and SIGHUP (the system closing the program, Ctrl-C, the
// terminal going away) end the program the way a closed window does: the
// handler only notes the signal, the frame tick stops the loop before its
// next frame, and the program ends normally, its saves written, with status
// 0. A second such signal ends the program at once, as it would have
// without the handlers: a program that hangs can still be stopped.
//
// Installed first, before any thread starts or anything is checked: from
// then on no signal of these ends the program unheard, and every wait of
// the start-up and the frames hears it (quitSignal). The window system,
// started later, leaves the handlers in place. Unblocks the signals.
void installQuitSignalHandlers();
// The signal that asked the program to end, or 0.
int quitSignal();

// While on (from before the handlers are installed until the first frame),
// a quit signal ends the program at once, from the handler, with one line
// ("engine: SIGTERM before the game started: the run ends") and status 0,
// whatever step of the start-up is running: nothing has been shown yet, and
// the save on the disk is whole at every moment (each save replaces the
// file by a rename), so there is nothing to finish and no step to wait for.
// Off, the signal is only noted, for the frame loop.
void setQuitEndsStartUp(bool atOnce);

}  // namespace engine::platform
