#pragma once

namespace engine {

// The engine's name and version, as shown by the statistics and the console.
const char* getEngineVersion();

}  // namespace engine
