#pragma once

#include <string>

#include "proj.linux/app/AppController.h"

// `--push-payload FILE`: the program starts as if launched from a push
// notification whose payload (JSON) is in FILE, so that the payload's link
// goes the way a real one would.

// Takes "--push-payload FILE" out of the arguments (argc shrinks, the rest
// keep their order), so that the other options are read as before. *path
// stays empty when the option is not given. False with a message for a
// missing file name or an option given twice.
bool takePushPayloadOption(int& argc, char** argv, std::string* path, std::string* error);

// The payload's bytes, whatever they are: they are judged when the link is
// followed. False with a message when the file cannot be read or is larger
// than a payload can be (64 KiB).
bool readPushPayloadFile(const std::string& path, std::string* payload, std::string* error);

// Both of the above: the payload in FILE becomes the launch options' push
// notification; no option leaves the launch options as they are.
bool takeLaunchOptions(int& argc, char** argv, AppController::LaunchOptions* options, std::string* error);
