#pragma once

#include <string>

// Usage reports. The game calls the two functions below with NUL-terminated
// UTF-8 texts (a null one reads as empty); they return at once. With no
// analytics tracking ID in the settings the reports are recorded as off and
// go nowhere; with one they are recorded as sent (the stand-in has no
// network to send them on).
namespace Analytics {
void trackView(const char* screenName);
void trackEvent(const char* category, const char* action, const char* label, int value);
}  // namespace Analytics

// What the two functions call: one log line and one record per report.
class AnalyticsBridge {
public:
    // The tracker for the tracking ID of the settings; the reports below go
    // through it. Called once at launch.
    static void createTracker();
    // Logs "trackView view[NAME]".
    static void trackView(const std::string& screenName);
    // Logs "trackEvent category[C] action[A] label[L]".
    static void trackEvent(const std::string& category, const std::string& action, const std::string& label, int value);
};
