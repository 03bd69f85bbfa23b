#pragma once

#include <string>

// The share button's bridge: logs "static_AppTweet_show" and hands the
// NUL-terminated UTF-8 post text (null reads as empty) to the share sheet.
void static_AppTweet_show(const char* text);

class ShareSheetBridge {
public:
    // Records the post the sheet would offer: the text, the same text as a
    // link when it is itself an absolute http or https URL (no link
    // otherwise), and the picture. Opens nothing; returns at once.
    static void showTweetDialog(const std::string& text);
};

// The picture added to every post.
constexpr const char* kSharePostImage = "icons/quorvaneImage_500x1024.jpg";
