#pragma once

// How the renderer finds GL entry points that libGLESv2 does not export
// (extensions). The platform owns the context, so it defines this.

namespace engine::platform {

// Null when the name is unknown or null.
void* getGLProcAddress(const char* name);

}  // namespace engine::platform
