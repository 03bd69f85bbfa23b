#pragma once

#include <string>
#include <vector>

namespace engine::scenefile {
class NodeLoaderLibrary;
}

namespace sceneviewer {

class CallbackPrinter;

// The node classes the engine's default loaders make, by the names scene
// files give them.
const std::vector<std::string>& engineClassNames();
bool isEngineClassName(const std::string& name);

// A class name of a file (a game's own node class) read with the loader of
// one of the engine's classes.
struct ClassMapping {
    std::string className;
    std::string engineClass;
};

// Parses "NAME=ENGINECLASS"; false with the reason otherwise.
bool parseClassMapping(const std::string& text, ClassMapping* out, std::string* error);

// A library with a loader for every engine class and every mapped class.
// Each prints the custom properties of the nodes it reads, as a game's node
// class would receive them; menu items and push buttons bind printing
// callbacks in place of their handlers. Autoreleased.
engine::scenefile::NodeLoaderLibrary* makeViewerLoaders(CallbackPrinter* printer,
                                                        const std::vector<ClassMapping>& mappings);

}  // namespace sceneviewer
