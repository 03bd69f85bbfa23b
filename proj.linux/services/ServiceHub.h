#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "proj.linux/services/ServiceRecorder.h"
#include "proj.linux/services/ServiceSettings.h"

namespace services {

class AdDelegate;

// The process-wide state of the stand-ins: the settings they read, where
// they record, and what the calls so far left behind. Main thread only.
class ServiceHub {
public:
    // On first use the settings are loaded from the environment and the
    // settings file, and the log says which services are on.
    static ServiceHub& get();

    // Replaces the settings and forgets what earlier calls left (handlers,
    // delegates, counts): the start of a run, or of a test.
    void configure(ServiceSettings settings);

    const ServiceSettings& settings() const { return _settings; }
    // Logs and records one call. A call of a service that the settings turn
    // off names why (offNote) in the log line and carries "off": true.
    void record(std::string logLine, nlohmann::json entry, const char* offNote = nullptr);

    // What the push client keeps.
    struct Push {
        bool setUp = false;
        std::function<void()> openedHandler;
        // Opened before a handler was set (the game was launched from a
        // notification): the handler hears of it when it is set.
        bool openedPending = false;
    };
    Push push;
    // Told what the ad walls and the interstitial client report; not owned.
    AdDelegate* adDelegate = nullptr;
    int adWallsShown = 0;

private:
    ServiceHub();

    ServiceSettings _settings;
    ServiceRecorder _recorder;
};

// The start of a record: {"service": ..., "call": ...}.
nlohmann::json callEntry(const char* service, const char* call);

// The game's texts arrive as C strings; a null one reads as empty.
inline std::string textOf(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace services
