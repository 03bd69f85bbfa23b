#pragma once

// Marks on the way from the program's start to its first present, for
// whoever looks at where start-up time goes (bench/startup.sh). Off unless
// ENGINE_STARTUP_TRACE is set: then each mark prints one line on standard
// error, "startup: <ms> <step>", the milliseconds counted from the moment
// the variable gives (seconds since the epoch, as a shell's EPOCHREALTIME
// reads just before it starts the program), or from the first mark when it
// holds no such number. Main thread only.
namespace startup_trace {

void mark(const char* step);

}  // namespace startup_trace
