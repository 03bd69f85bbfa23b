/*
 * Holds the one hub that the service calls share, and passes their records on to the recorder with
 * a note when a service is off.
 */
#include "proj.linux/services/ServiceHub.h"

#include "engine/core/Log.h"

namespace services {

ServiceHub& ServiceHub::get() {
    static ServiceHub hub;
    return hub;
}

ServiceHub::ServiceHub() { configure(loadServiceSettings()); }

void ServiceHub::configure(ServiceSettings settings) {
    _settings = std::move(settings);
    // Built from _settings, so the move above must come first; a fresh recorder also forgets an
    // earlier write failure.
    _recorder = ServiceRecorder(_settings.serviceLogPath);
    push = Push{};
    adDelegate = nullptr;
    adWallsShown = 0;
    engine::log("services: %s", printable(_settings.summary()).c_str());
}

void ServiceHub::record(std::string logLine, nlohmann::json entry, const char* offNote) {
    if (offNote != nullptr) {
        logLine += std::string(" (") + offNote + ")";
        entry["off"] = true;
    }
    _recorder.record(logLine, entry);
}

nlohmann::json callEntry(const char* service, const char* call) {
    return nlohmann::json{{"service", service}, {"call", call}};
}

}  // namespace services
