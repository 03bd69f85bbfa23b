/*
 * Builds keyframes and the values they carry. The value makers fix the order or keys in which a
 * pair, color, callback or sound is packed, so whoever unpacks one must use the same layout. The
 * two static lookups classify the raw numbers of a file.
 */
#include "engine/scenefile/CCBKeyframe.h"

#include <new>

namespace engine::scenefile {

CCBKeyframe::ValueKind CCBKeyframe::valueKindForPropertyType(int propertyType) {
    switch (propertyType) {
        case 0:   // Position
        case 4:   // Scale
        case 27:  // FloatPair
            return ValueKind::FloatPair;
        case 5:  // Degrees
            return ValueKind::Float;
        case 9:  // Bool
            return ValueKind::Bool;
        case 10:  // SpriteFrame
            return ValueKind::SpriteFrame;
        case 12:  // Byte
            return ValueKind::Byte;
        case 13:  // Color
            return ValueKind::Color;
        default: return ValueKind::None;
    }
}

// Tests a range, so it depends on the enum numbers staying contiguous: 7 (ElasticInOut) has an
// option, 8 (BounceIn) has none.
bool CCBKeyframe::easingHasOption(int easingType) {
    return easingType >= static_cast<int>(EasingType::CubicIn) &&
           easingType <= static_cast<int>(EasingType::ElasticInOut);
}

Value CCBKeyframe::makeFloatPair(float x, float y) { return Value(ValueVector{Value(x), Value(y)}); }

Value CCBKeyframe::makeColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    ValueMap color;
    color["r"] = Value(static_cast<unsigned char>(r));
    color["g"] = Value(static_cast<unsigned char>(g));
    color["b"] = Value(static_cast<unsigned char>(b));
    return Value(std::move(color));
}

Value CCBKeyframe::makeCallback(const std::string& name, int targetType) {
    return Value(ValueVector{Value(name), Value(targetType)});
}

Value CCBKeyframe::makeSound(const std::string& file, float pitch, float pan, float gain) {
    return Value(ValueVector{Value(file), Value(pitch), Value(pan), Value(gain)});
}

// Gives null when memory runs out, as the allocation does not throw; otherwise the caller must
// retain the keyframe to keep it past the autorelease.
CCBKeyframe* CCBKeyframe::create() {
    auto* keyframe = new (std::nothrow) CCBKeyframe();
    if (keyframe != nullptr) keyframe->autorelease();
    return keyframe;
}

CCBKeyframe::~CCBKeyframe() = default;

void CCBKeyframe::setObject(Ref* object) { _object = object; }

}  // namespace engine::scenefile
