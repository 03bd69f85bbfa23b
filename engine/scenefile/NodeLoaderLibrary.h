#pragma once

#include <map>
#include <string>

#include "engine/core/Ref.h"

namespace engine::scenefile {

class NodeLoader;

// The node loaders a reader may use, by the class names scene files give.
class NodeLoaderLibrary : public Ref {
public:
    static NodeLoaderLibrary* create();
    // A library holding the default loaders of the engine's node classes.
    static NodeLoaderLibrary* newDefaultNodeLoaderLibrary();
    ~NodeLoaderLibrary() override;

    // Registers a fresh loader for each engine node class a scene file may
    // name: "CCNode", "CCLayer", "CCLayerColor", "CCLayerGradient",
    // "CCSprite", "CCLabelBMFont", "CCLabelTTF", "CCScale9Sprite",
    // "CCScrollView", "CCBFile", "CCMenu", "CCMenuItemImage",
    // "CCControlButton", "CCParticleSystemQuad".
    void registerDefaultLoaders();
    // Retains the loader; a name that is already registered keeps its first
    // loader.
    void registerNodeLoader(const std::string& className, NodeLoader* loader);
    // Null when the name is not registered.
    NodeLoader* findNodeLoader(const std::string& className) const;
    // Releases every loader when asked to, then forgets them all.
    void removeAllLoaders(bool releaseLoaders);

protected:
    NodeLoaderLibrary() = default;

private:
    std::map<std::string, NodeLoader*> _loaders;
};

}  // namespace engine::scenefile
