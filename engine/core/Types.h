#pragma once

// Colours and blend factors: engine::Color3B, engine::Color4B,
// engine::Color4F, engine::BlendFactors and their named constants. All
// constants are compile-time data, safe to use from static initialisers of
// other files.

#include <cstdint>

namespace engine {

class Color4B;
class Color4F;

// r, g, b bytes.
class Color3B {
public:
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;

    constexpr Color3B() : r(0), g(0), b(0) {}
    constexpr Color3B(std::uint8_t rr, std::uint8_t gg, std::uint8_t bb) : r(rr), g(gg), b(bb) {}
    // Its r, g, b (alpha dropped).
    constexpr explicit Color3B(const Color4B& color);
    // Each channel times 255, truncated toward zero.
    constexpr explicit Color3B(const Color4F& color);

    constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(const Color3B& o) const { return !(*this == o); }
    // Equal only when r, g, b match and the Color4B's alpha is 255.
    constexpr bool operator==(const Color4B& o) const;
    constexpr bool operator!=(const Color4B& o) const;

    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B BLUE;
    static const Color3B GREEN;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;
};

// r, g, b, a bytes.
class Color4B {
public:
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    std::uint8_t a;

    constexpr Color4B() : r(0), g(0), b(0), a(0) {}
    constexpr Color4B(std::uint8_t rr, std::uint8_t gg, std::uint8_t bb, std::uint8_t aa)
        : r(rr), g(gg), b(bb), a(aa) {}
    // r, g, b with the given alpha.
    constexpr explicit Color4B(const Color3B& color, std::uint8_t aa = 255)
        : r(color.r), g(color.g), b(color.b), a(aa) {}
    // Each channel = the float times 255, truncated toward zero, as a byte.
    constexpr explicit Color4B(const Color4F& color);

    constexpr bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color4B& o) const { return !(*this == o); }

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B BLUE;
    static const Color4B GREEN;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;
};

// r, g, b, a floats from 0.0 to 1.0.
class Color4F {
public:
    float r;
    float g;
    float b;
    float a;

    constexpr Color4F() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr Color4F(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Bytes divided by 255; alpha given.
    constexpr explicit Color4F(const Color3B& color, float aa = 1.0f)
        : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(aa) {}
    // Bytes divided by 255.
    constexpr explicit Color4F(const Color4B& color)
        : r(color.r / 255.0f), g(color.g / 255.0f), b(color.b / 255.0f), a(color.a / 255.0f) {}

    // Exact comparison.
    constexpr bool operator==(const Color4F& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const Color4F& o) const { return !(*this == o); }

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F BLUE;
    static const Color4F GREEN;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;
};

namespace detail {
// Float channel to byte: times 255, truncated toward zero.
constexpr std::uint8_t colorChannelToByte(float f) { return static_cast<std::uint8_t>(static_cast<int>(f * 255.0f)); }
}  // namespace detail

constexpr Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}
constexpr Color3B::Color3B(const Color4F& color)
    : r(detail::colorChannelToByte(color.r)),
      g(detail::colorChannelToByte(color.g)),
      b(detail::colorChannelToByte(color.b)) {}
constexpr bool Color3B::operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && o.a == 255; }
constexpr bool Color3B::operator!=(const Color4B& o) const { return !(*this == o); }
constexpr Color4B::Color4B(const Color4F& color)
    : r(detail::colorChannelToByte(color.r)),
      g(detail::colorChannelToByte(color.g)),
      b(detail::colorChannelToByte(color.b)),
      a(detail::colorChannelToByte(color.a)) {}

inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::YELLOW{255, 255, 0};
inline constexpr Color3B Color3B::GREEN{0, 255, 0};
inline constexpr Color3B Color3B::BLUE{0, 0, 255};
inline constexpr Color3B Color3B::RED{255, 0, 0};
inline constexpr Color3B Color3B::MAGENTA{255, 0, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
inline constexpr Color3B Color3B::ORANGE{255, 127, 0};
inline constexpr Color3B Color3B::GRAY{166, 166, 166};

inline constexpr Color4B Color4B::WHITE{255, 255, 255, 255};
inline constexpr Color4B Color4B::YELLOW{255, 255, 0, 255};
inline constexpr Color4B Color4B::GREEN{0, 255, 0, 255};
inline constexpr Color4B Color4B::BLUE{0, 0, 255, 255};
inline constexpr Color4B Color4B::RED{255, 0, 0, 255};
inline constexpr Color4B Color4B::MAGENTA{255, 0, 255, 255};
inline constexpr Color4B Color4B::BLACK{0, 0, 0, 255};
inline constexpr Color4B Color4B::ORANGE{255, 127, 0, 255};
inline constexpr Color4B Color4B::GRAY{166, 166, 166, 255};

// The float orange has green 0.5 and the float gray 0.65 (not 127/255, 166/255).
inline constexpr Color4F Color4F::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::YELLOW{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::GREEN{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::BLUE{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::RED{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::ORANGE{1.0f, 0.5f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::GRAY{0.65f, 0.65f, 0.65f, 1.0f};

// GL blend enum values, written out so that this header needs no GL header.
inline constexpr std::uint32_t kGLZero = 0;                   // GL_ZERO
inline constexpr std::uint32_t kGLOne = 1;                    // GL_ONE
inline constexpr std::uint32_t kGLSrcAlpha = 0x0302;          // GL_SRC_ALPHA
inline constexpr std::uint32_t kGLOneMinusSrcAlpha = 0x0303;  // GL_ONE_MINUS_SRC_ALPHA

// A pair of GL blend factors (source, destination) for glBlendFunc.
struct BlendFactors {
    std::uint32_t src;  // source factor (GL enum)
    std::uint32_t dst;  // destination factor (GL enum)

    constexpr bool operator==(const BlendFactors& o) const { return src == o.src && dst == o.dst; }
    constexpr bool operator!=(const BlendFactors& o) const { return !(*this == o); }

    static const BlendFactors DISABLED;             // GL_ONE, GL_ZERO
    static const BlendFactors PREMULTIPLIED_ALPHA;  // GL_ONE, GL_ONE_MINUS_SRC_ALPHA
    static const BlendFactors STRAIGHT_ALPHA;       // GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA
    static const BlendFactors ADDITIVE;             // GL_SRC_ALPHA, GL_ONE
};

inline constexpr BlendFactors BlendFactors::DISABLED{kGLOne, kGLZero};
inline constexpr BlendFactors BlendFactors::PREMULTIPLIED_ALPHA{kGLOne, kGLOneMinusSrcAlpha};
inline constexpr BlendFactors BlendFactors::STRAIGHT_ALPHA{kGLSrcAlpha, kGLOneMinusSrcAlpha};
inline constexpr BlendFactors BlendFactors::ADDITIVE{kGLSrcAlpha, kGLOne};

}  // namespace engine
