// The colour, ZERO and IDENTITY constants are read here by dynamic
// initialisers of another translation unit, which may run before any
// initialiser of the math sources; constexpr constants make that safe.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Mat4.h"
#include "engine/core/Types.h"

using namespace engine;

namespace {

const std::vector<Color3B> kPalette = {Color3B::RED, Color3B::ORANGE, Color3B::GRAY};
const std::vector<Color4F> kFloatPalette = {Color4F::ORANGE, Color4F::GRAY};
const std::vector<Color4B> kBytePalette = {Color4B::WHITE, Color4B::BLACK};
const std::vector<BlendFactors> kBlends = {BlendFactors::PREMULTIPLIED_ALPHA, BlendFactors::ADDITIVE};
const std::vector<Rect> kRects = {Rect::ZERO, Rect(1, 2, 3, 4)};
const std::vector<Size> kSizes = {Size::ZERO, Size(640, 1136)};
const std::vector<Mat4> kMatrices = {Mat4::IDENTITY};

}  // namespace

TEST(MathStaticInitTest, ConstantsAreReadyBeforeDynamicInitialisers) {
    ASSERT_EQ(kPalette.size(), 3u);
    EXPECT_EQ(kPalette[0], Color3B(255, 0, 0));
    EXPECT_EQ(kPalette[1], Color3B(255, 127, 0));
    EXPECT_EQ(kPalette[2], Color3B(166, 166, 166));
    EXPECT_EQ(kFloatPalette[0], Color4F(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(kFloatPalette[1], Color4F(0.65f, 0.65f, 0.65f, 1.0f));
    EXPECT_EQ(kBytePalette[0], Color4B(255, 255, 255, 255));
    EXPECT_EQ(kBytePalette[1], Color4B(0, 0, 0, 255));
    EXPECT_EQ(kBlends[0].src, 1u);
    EXPECT_EQ(kBlends[0].dst, 0x0303u);
    EXPECT_EQ(kBlends[1].dst, 1u);
    EXPECT_TRUE(kRects[0].equals(Rect(0, 0, 0, 0)));
    EXPECT_TRUE(kSizes[0].equals(Size(0, 0)));
    EXPECT_TRUE(kMatrices[0].isIdentity());
}
