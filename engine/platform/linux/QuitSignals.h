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

}  // namespace engine::platform
