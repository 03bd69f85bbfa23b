#pragma once

// What a game test's screen shows: the driver's frame read back, saved as
// NAME.png in the build tree's screens folder for a person to look at, and
// its pixels.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>

#include "support/game/GameDriver.h"
#include "tools/screenshot/FrameCapture.h"

namespace testing_support {

struct ScreenCapture {
    screenshot::Frame frame;

    // Red, green and blue at a frame pixel, from the top left.
    std::array<int, 3> rgbAt(float x, float y) const {
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) + static_cast<std::size_t>(x)) * 4;
        return {frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2]};
    }
};

inline ScreenCapture captureScreen(GameDriver& driver, const std::string& name) {
    ScreenCapture capture{screenshot::readWholeFrame(driver.director())};
    EXPECT_EQ(capture.frame.width, GameDriver::kFrameWidth);
    std::string error;
    EXPECT_TRUE(screenshot::savePng(capture.frame, std::string(GAME_SCREENSHOT_DIR) + "/" + name + ".png", &error))
        << error;
    return capture;
}

}  // namespace testing_support
