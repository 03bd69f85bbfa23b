/*
 * Filters one option out of the argument list in place, reads the file it names under a size cap,
 * and stores the bytes unparsed as the launch notification.
 */
#include "proj.linux/app/PushPayloadOption.h"

#include <cstring>

#include "proj.linux/services/SmallFile.h"

namespace {

constexpr const char* kOption = "--push-payload";
constexpr std::size_t kMaxPayloadBytes = 64 * 1024;

}  // namespace

bool takePushPayloadOption(int& argc, char** argv, std::string* path, std::string* error) {
    path->clear();
    bool given = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kOption) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        // A flag, not a test of *path, so that an empty file name still counts as given.
        if (given) {
            *error = std::string(kOption) + " is given twice";
            return false;
        }
        if (i + 1 >= argc) {
            *error = std::string(kOption) + " needs a file";
            return false;
        }
        given = true;
        *path = argv[++i];
    }
    argc = kept;
    // Keeps the list null-terminated at its new end: "prog -a --push-payload f -b" goes from argc
    // 5 to 3, with argv[3] null.
    argv[argc] = nullptr;
    return true;
}

bool readPushPayloadFile(const std::string& path, std::string* payload, std::string* error) {
    if (services::readSmallFile(path, kMaxPayloadBytes, payload, error)) return true;
    *error = path + ": " + *error;
    return false;
}

bool takeLaunchOptions(int& argc, char** argv, AppController::LaunchOptions* options, std::string* error) {
    std::string path;
    if (!takePushPayloadOption(argc, argv, &path, error)) return false;
    if (path.empty()) return true;
    std::string payload;
    // The options are touched only after a full read, so a failure leaves them as they were.
    if (!readPushPayloadFile(path, &payload, error)) return false;
    options->remoteNotification = std::move(payload);
    return true;
}
