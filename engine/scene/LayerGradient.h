#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/LayerColor.h"

namespace engine {

// A colour layer with a two-colour linear gradient along a direction. The
// start colour is the node's colour (so colour actions tint it); the
// direction points from the start colour to the end colour, and by default
// runs downwards: start colour at the top, end colour at the bottom.
class LayerGradient : public LayerColor {
public:
    // Opaque black to opaque black; null if init fails.
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& vector);

    // "<LayerGradient | Tag = %d>".
    std::string getDescription() const override;
    bool init() override;

    // Downwards.
    bool initWithColor(const Color4B& start, const Color4B& end);
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector);

    // The start colour is the node's colour.
    void setStartColor(const Color3B& color);
    const Color3B& getStartColor() const;
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const;
    void setStartOpacity(std::uint8_t opacity);
    std::uint8_t getStartOpacity() const;
    void setEndOpacity(std::uint8_t opacity);
    std::uint8_t getEndOpacity() const;
    // A zero vector leaves the layer one flat colour.
    void setVector(const Vec2& vector);
    const Vec2& getVector() const;
    // On: diagonal directions are stretched so that the corners reach the
    // full start and end colours.
    void setCompressedInterpolation(bool compress);

protected:
    LayerGradient() = default;
    ~LayerGradient() override = default;

    void updateColor() override;

    Color3B _startColor;
    Color3B _endColor;
    std::uint8_t _startOpacity = 255;
    std::uint8_t _endOpacity = 255;
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    bool _compressedInterpolation = true;
};

}  // namespace engine
