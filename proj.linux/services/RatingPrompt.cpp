/*
 * Turns each rating prompt call into a log line and a JSON entry for the hub, and keeps no state
 * of its own.
 */
#include "proj.linux/services/RatingPrompt.h"

#include "proj.linux/services/ServiceHub.h"

namespace {

// The call's name goes into both the entry and the log line: appLaunched with true logs "rating
// prompt: appLaunched, prompting allowed".
void recordPromptEvent(const char* call, bool canPrompt) {
    nlohmann::json entry = services::callEntry("ratingPrompt", call);
    entry["canPrompt"] = canPrompt;
    services::ServiceHub::get().record(
        std::string("rating prompt: ") + call + (canPrompt ? ", prompting allowed" : ", no prompting"), entry);
}

}  // namespace

void static_RatingPrompt_appLaunched() {
    RatingPrompt::appLaunched(true);
    RatingPrompt::setAppId(services::ServiceHub::get().settings().storeApplicationId);
}

void RatingPrompt::appLaunched(bool canPrompt) { recordPromptEvent("appLaunched", canPrompt); }

void RatingPrompt::appEnteredForeground(bool canPrompt) { recordPromptEvent("appEnteredForeground", canPrompt); }

void RatingPrompt::setAppId(const std::string& storeId) {
    nlohmann::json entry = services::callEntry("ratingPrompt", "setAppId");
    entry["storeId"] = storeId;
    // The log line gets the printable form, the entry the identifier unchanged; an unset one shows
    // as [].
    services::ServiceHub::get().record("rating prompt: store identifier [" + services::printable(storeId) + "]", entry);
}
