#pragma once

#include <string>

// The next-stage scene's bridge to the rating prompt: tells it that the app
// launched, with prompting allowed, then gives it the game's store
// identifier (from the settings). Returns at once.
void static_RatingPrompt_appLaunched();

// The rating prompt stand-in: records what it is told and never prompts.
class RatingPrompt {
public:
    static void appLaunched(bool canPrompt);
    static void appEnteredForeground(bool canPrompt);
    static void setAppId(const std::string& storeId);
};
