#pragma once

namespace engine::platform {

// Keeps the GL driver the process has loaded (the DRI driver and what it
// links, the shader compiler among them) in memory for the rest of the
// process. Terminating the last EGL display, or closing the window's GL
// library, unloads the driver; the next surface loads and relocates it all
// over again, and what the driver kept until exit is then left with no
// module to name it, so the leak checker reports it as ours. Call after a
// display or context is up; calling again is cheap.
void keepGLDriverLoaded();

}  // namespace engine::platform
