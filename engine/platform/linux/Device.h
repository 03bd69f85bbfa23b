#pragma once

namespace engine {

// Static queries of the device the game runs on.
class Device {
public:
    Device() = delete;

    // Screen density in dots per inch, worked out on the first call from
    // the device family and the screen scale (see platform/linux/Settings.h).
    static int getDPI();

    // Start or stop the accelerometer samples, and set their spacing in seconds.
    static void setAccelerometerEnabled(bool enabled);
    static void setAccelerometerInterval(float interval);
};

}  // namespace engine
