/*
 * Declares the loader for one-colour layers, which adds no property names of its own to those of
 * its bases.
 */
#pragma once

#include "engine/scene/LayerColor.h"
#include "engine/scenefile/LayerLoader.h"
#include "engine/scenefile/TintedNodeLoader.h"

namespace engine::scenefile {

// Layers filled with one colour.
class LayerColorLoader : public TintedNodeLoader<BlendedNodeLoader<LayerLoader, LayerColor>> {
public:
    static LayerColorLoader* create();

protected:
    // Replaces the plain Layer that LayerLoader would make.
    Node* newNode(Node* parent, CCBReader* reader) override;
};

}  // namespace engine::scenefile
