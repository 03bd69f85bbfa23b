#pragma once

#include "engine/scenefile/TintedNodeLoader.h"

namespace engine::scenefile {

// Nine-slice sprites. Their size comes from "preferedSize" (the editor's
// spelling); the plain content size and the blend function are not theirs
// to take.
class Scale9SpriteLoader : public TintedNodeLoader<NodeLoader> {
public:
    static Scale9SpriteLoader* create();

protected:
    Node* newNode(Node* parent, CCBReader* reader) override;
    void applyPropertySpriteFrame(Node* node, Node* parent, const std::string& propertyName, SpriteFrame* frame,
                                  CCBReader* reader) override;
    void applyPropertyBlendFunc(Node* node, Node* parent, const std::string& propertyName,
                                const BlendFactors& blendFunc, CCBReader* reader) override;
    void applyPropertySize(Node* node, Node* parent, const std::string& propertyName, const Size& size,
                           CCBReader* reader) override;
    void applyPropertyFloat(Node* node, Node* parent, const std::string& propertyName, float value,
                            CCBReader* reader) override;
};

}  // namespace engine::scenefile
