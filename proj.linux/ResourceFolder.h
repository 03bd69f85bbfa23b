#pragma once

#include <string>

// The folder the game's resources are read from, found the way the file
// utilities find it: ENGINE_RESOURCE_ROOT when set, else "Resources" beside
// the program. Sets *folder to the folder looked in; false when it is not a
// folder. (The file utilities then fall back on the current directory, where
// a game would find nothing it needs and draw black frames.)
bool findResourceFolder(std::string* folder);
