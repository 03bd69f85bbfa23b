/*
 * Turns usage reports into a log line and a JSON entry for the ServiceHub. The Analytics functions
 * convert C strings and pass them to AnalyticsBridge, whose methods all end in report, the one
 * place that looks at the settings.
 */
#include "proj.linux/services/Analytics.h"

#include "proj.linux/services/ServiceHub.h"

namespace {

void report(std::string logLine, nlohmann::json entry) {
    services::ServiceHub& hub = services::ServiceHub::get();
    // The last argument is the reason a report goes nowhere, null when analytics is on. It is
    // looked up for each report, not remembered from createTracker.
    hub.record(std::move(logLine), std::move(entry),
               hub.settings().analyticsEnabled() ? nullptr : "analytics off: no tracking ID");
}

}  // namespace

namespace Analytics {

void trackView(const char* screenName) { AnalyticsBridge::trackView(services::textOf(screenName)); }

void trackEvent(const char* category, const char* action, const char* label, int value) {
    AnalyticsBridge::trackEvent(services::textOf(category), services::textOf(action), services::textOf(label), value);
}

}  // namespace Analytics

void AnalyticsBridge::createTracker() {
    report("analytics: tracker created", services::callEntry("analytics", "createTracker"));
}

void AnalyticsBridge::trackView(const std::string& screenName) {
    nlohmann::json entry = services::callEntry("analytics", "trackView");
    entry["screen"] = screenName;
    report("trackView view[" + services::printable(screenName) + "]", entry);
}

void AnalyticsBridge::trackEvent(const std::string& category, const std::string& action, const std::string& label,
                                 int value) {
    nlohmann::json entry = services::callEntry("analytics", "trackEvent");
    entry["category"] = category;
    entry["action"] = action;
    entry["label"] = label;
    // The value goes into the entry only; the log line leaves it out.
    entry["value"] = value;
    report("trackEvent category[" + services::printable(category) + "] action[" + services::printable(action) +
               "] label[" + services::printable(label) + "]",
           entry);
}
