#pragma once

#include <sys/types.h>
#include <string_view>

namespace services {

// What became of a link.
struct OpenOutcome {
    enum class Result {
        REFUSED,  // not an absolute http or https URL with a host
        OFF,      // a good link, but the settings do not allow opening links
        STARTED,  // handed to the opener program, which runs on its own
        FAILED,   // the opener program could not be started
    };
    Result result;
    pid_t pid = -1;  // the opener's process when STARTED
};

// Opens a link the game or a notification asked for, after the URL rule
// (UrlRule.h). Only when the settings allow it: then the opener program
// (xdg-open unless a setting names another) runs with the link as its one
// argument, through posix_spawnp with an argument vector, never a shell,
// with the user's environment less the service accounts. It
// does not wait: a thread of its own reaps the program when it ends. Every
// outcome is logged and recorded with the origin (who asked). Main thread.
OpenOutcome openUrl(std::string_view url, const char* origin);

}  // namespace services
