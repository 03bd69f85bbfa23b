#pragma once

namespace engine {
class Node;
}

namespace engine::scenefile {

class NodeLoader;

// Told when a node of a scene file, its properties and its children are read.
class NodeLoaderListener {
public:
    virtual ~NodeLoaderListener() = default;
    virtual void notifyNodeLoaded(Node* node, NodeLoader* loader) = 0;
};

}  // namespace engine::scenefile
