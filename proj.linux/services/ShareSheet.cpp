/*
 * Takes the share button's text and records the post it would make, with its link and picture,
 * through the hub.
 */
#include "proj.linux/services/ShareSheet.h"

#include "engine/core/Log.h"
#include "proj.linux/services/ServiceHub.h"
#include "proj.linux/services/UrlRule.h"

void static_AppTweet_show(const char* text) {
    engine::log("static_AppTweet_show");
    ShareSheetBridge::showTweetDialog(services::textOf(text));
}

void ShareSheetBridge::showTweetDialog(const std::string& text) {
    nlohmann::json entry = services::callEntry("shareSheet", "showTweetDialog");
    entry["text"] = text;
    // The text as a whole is tested, and the null says that the reason for a refusal is not
    // wanted.
    const bool isLink = services::isOpenableUrl(text, nullptr);
    // A JSON null in the entry tells "no link" apart from an empty text.
    entry["link"] = isLink ? nlohmann::json(text) : nlohmann::json(nullptr);
    entry["image"] = kSharePostImage;
    services::ServiceHub::get().record("share sheet: post text[" + services::printable(text) + "] link[" +
                                           (isLink ? services::printable(text) : std::string()) + "] image[" +
                                           kSharePostImage + "], shown nowhere",
                                       entry);
}
