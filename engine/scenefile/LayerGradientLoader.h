/*
 * Declares the loader for two-colour gradient layers. Its base includes the blend template but not
 * the tint one, because colour and opacity are given separately for the start and the end.
 */
#pragma once

#include "engine/scene/LayerGradient.h"
#include "engine/scenefile/LayerLoader.h"
#include "engine/scenefile/TintedNodeLoader.h"

namespace engine::scenefile {

// Layers filled with a two-colour gradient.
class LayerGradientLoader : public BlendedNodeLoader<LayerLoader, LayerGradient> {
public:
    static LayerGradientLoader* create();

protected:
    Node* newNode(Node* parent, CCBReader* reader) override;
    // Takes "startColor" and "endColor"; a single "color" is not handled here and goes to
    // LayerLoader.
    void applyPropertyColor(Node* node, Node* parent, const std::string& propertyName, const Color3B& color,
                            CCBReader* reader) override;
    // Opacities are single bytes, 0 to 255, one for each end.
    void applyPropertyByte(Node* node, Node* parent, const std::string& propertyName, unsigned char value,
                           CCBReader* reader) override;
    void applyPropertyPoint(Node* node, Node* parent, const std::string& propertyName, const Vec2& point,
                            CCBReader* reader) override;
};

}  // namespace engine::scenefile
