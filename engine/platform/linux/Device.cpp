#include "engine/core/Device.h"

#include "engine/platform/linux/FrameTick.h"
#include "engine/platform/linux/Settings.h"

namespace engine {

int Device::getDPI() {
    static int dpi = -1;
    if (dpi < 0) dpi = platform::dpiFor(platform::deviceIdiom(), platform::screenScale());
    return dpi;
}

void Device::setAccelerometerEnabled(bool enabled) { platform::AccelerometerFeed::getInstance()->setEnabled(enabled); }

void Device::setAccelerometerInterval(float interval) {
    platform::AccelerometerFeed::getInstance()->setInterval(interval);
}

}  // namespace engine
