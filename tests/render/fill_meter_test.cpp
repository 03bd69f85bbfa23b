// What the fill meter counts of a frame: each quad's area inside the window.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/FillMeter.h"

using namespace engine;

namespace {

TEST(FillMeter, CountsEachQuadsAreaInsideTheWindow) {
    const Rect window(0.0f, 0.0f, 100.0f, 50.0f);
    const struct {
        const char* what;
        std::vector<Vec2> corners;
        double area;
    } cases[] = {
        {"inside", {{10, 10}, {30, 10}, {30, 20}, {10, 20}}, 200.0},
        {"the other way round", {{10, 20}, {30, 20}, {30, 10}, {10, 10}}, 200.0},
        {"the whole window", {{0, 0}, {100, 0}, {100, 50}, {0, 50}}, 5000.0},
        {"larger than the window on every side", {{-50, -50}, {200, -50}, {200, 100}, {-50, 100}}, 5000.0},
        {"half off the left edge", {{-10, 0}, {10, 0}, {10, 10}, {-10, 10}}, 100.0},
        {"past a corner", {{90, 40}, {110, 40}, {110, 60}, {90, 60}}, 100.0},
        {"wholly outside", {{200, 0}, {300, 0}, {300, 50}, {200, 50}}, 0.0},
        // A diamond whose tips cross the top and bottom edges.
        {"turned 45 degrees", {{50, -5}, {80, 25}, {50, 55}, {20, 25}}, 2 * 30.0 * 30.0 - 2 * 25.0},
        {"flat", {{10, 10}, {30, 10}, {30, 10}, {10, 10}}, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(FillMeter::clippedArea(c.corners.data(), static_cast<int>(c.corners.size()), window), c.area, 1e-3)
            << c.what;
    }
}

TEST(FillMeter, SumsAFramesQuadsOverTheWindow) {
    FillMeter meter;
    meter.setWindow(Rect(0.0f, 0.0f, 100.0f, 50.0f));
    EXPECT_EQ(meter.overdraw(), 0.0);
    // A background, a quad over it twice and one off screen.
    meter.addQuad(Vec3(0, 0, 0), Vec3(100, 0, 0), Vec3(100, 50, 0), Vec3(0, 50, 0));
    for (int i = 0; i < 2; ++i) meter.addQuad(Vec3(0, 0, 0), Vec3(50, 0, 0), Vec3(50, 50, 0), Vec3(0, 50, 0));
    meter.addQuad(Vec3(-60, 0, 0), Vec3(-10, 0, 0), Vec3(-10, 50, 0), Vec3(-60, 50, 0));
    EXPECT_DOUBLE_EQ(meter.overdraw(), 2.0);
    meter.reset();
    EXPECT_EQ(meter.area(), 0.0);
    meter.setWindow(Rect());
    EXPECT_EQ(meter.overdraw(), 0.0);
}

}  // namespace
