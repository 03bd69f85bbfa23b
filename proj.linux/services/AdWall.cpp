/*
 * Records each request for an ad wall in the ServiceHub, which also holds the delegate and the
 * wall counter. The delegate hears of loading and closing inside the call that shows the wall.
 */
#include "proj.linux/services/AdWall.h"

#include "proj.linux/services/ServiceHub.h"

namespace services {

void setAdWallDelegate(AdDelegate* delegate) { ServiceHub::get().adDelegate = delegate; }

}  // namespace services

void static_AdWall_show() {
    services::ServiceHub& hub = services::ServiceHub::get();
    nlohmann::json entry = services::callEntry("adWall", "show");
    // When off, the counter stays as it is and the delegate hears nothing.
    if (!hub.settings().adWallEnabled()) {
        hub.record("ad wall: not shown", entry, "ad wall off: no ad-wall application ID");
        return;
    }
    // Each call adds a wall of its own; earlier ones stay.
    const int wall = ++hub.adWallsShown;
    entry["wall"] = wall;
    entry["timeout"] = services::kAdWallTimeout;
    hub.record("ad wall: wall " + std::to_string(wall) + " shown, time-out 5.0 s", entry);
    if (services::AdDelegate* delegate = hub.adDelegate) {
        delegate->adViewDidLoad();
        delegate->adViewClosed(services::kAdWallClosedUnseen);
    }
}
