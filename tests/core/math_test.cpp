// Tests for the math value types and colour constants (Part 1.110).
#include <gtest/gtest.h>

#include "engine/core/AffineTransform.h"
#include "engine/core/Geometry.h"
#include "engine/core/Mat4.h"
#include "engine/core/Types.h"
#include "engine/core/Vec2.h"
#include "engine/core/Vec3.h"
#include "engine/core/Vec4.h"

using namespace engine;

TEST(MathSmoke, ConstantsAndIdentity) {
    EXPECT_TRUE(Vec2::ZERO.equals(Vec2(0, 0)));
    EXPECT_TRUE(Mat4().isIdentity());
    EXPECT_EQ(Color3B::WHITE, Color3B(255, 255, 255));
}
