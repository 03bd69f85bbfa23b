#pragma once

#include <cstdint>

// Apart from the reader, so that what writes scene files (tools/scenewriter)
// codes each property with the very numbers the reader takes.
namespace engine::scenefile {

// The property types of scene files, with the coding each one's value has.
enum class PropertyType : std::uint32_t {
    Position = 0,
    Size = 1,
    Point = 2,
    PlainPoint = 3,
    Scale = 4,
    Degrees = 5,
    Integer = 6,
    Float = 7,
    FloatVariance = 8,
    Bool = 9,
    SpriteFrame = 10,
    Texture = 11,
    Byte = 12,
    Color = 13,
    ColorVariance = 14,
    Flip = 15,
    BlendFunc = 16,
    FontFile = 17,
    Text = 18,
    FontName = 19,
    Choice = 20,
    MenuCallback = 21,
    Animation = 22,
    SubFile = 23,
    String = 24,
    ControlCallback = 25,
    ScaledFloat = 26,
    FloatPair = 27,
};
inline constexpr std::uint32_t kPropertyTypeCount = 28;

}  // namespace engine::scenefile
