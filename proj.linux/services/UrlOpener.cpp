#include "proj.linux/services/UrlOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "proj.linux/services/OwnEnvironment.h"
#include "proj.linux/services/ServiceHub.h"
#include "proj.linux/services/UrlRule.h"

extern char** environ;

namespace services {

namespace {

// Refused links may be long; the log shows their start.
constexpr std::size_t kMaxLoggedUrl = 256;

std::string forLog(std::string_view url) { return printable(url, kMaxLoggedUrl); }

// The game's environment less the service accounts and less what the
// program set for its own libraries: the opener (a browser, in the end) has
// no business with the accounts, and a driver setting the game chose for
// itself would slow or change the browser's drawing.
std::vector<char*> openerEnvironment() {
    std::vector<char*> kept;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        const std::string_view name = variable.substr(0, variable.find('='));
        if (!isAccountVariable(name) && !isSetByProgram(name)) kept.push_back(*entry);
    }
    kept.push_back(nullptr);
    return kept;
}

// The child starts with default signal handling, no blocked signals, no
// input, none of the game's other descriptors and no service accounts.
int spawnOpener(const std::string& program, const std::string& url, pid_t* pid) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    // The game ignores it (a write past the size limit fails instead); an
    // ignored signal would stay ignored in the child.
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string argument0 = program;
    std::string argument1 = url;
    char* arguments[] = {argument0.data(), argument1.data(), nullptr};
    std::vector<char*> environment = openerEnvironment();
    const int error = posix_spawnp(pid, program.c_str(), &actions, &attributes, arguments, environment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Waits for the opener on a thread of its own, so that it leaves no zombie
// and the game never waits for it.
void reapLater(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    } catch (const std::system_error& error) {
        engine::log("links: cannot watch the opener (process %d): %s", static_cast<int>(pid), error.what());
    }
}

}  // namespace

OpenOutcome openUrl(std::string_view url, const char* origin) {
    ServiceHub& hub = ServiceHub::get();
    const std::string from = textOf(origin);
    nlohmann::json entry = callEntry("links", "open");
    entry["url"] = std::string(url);
    entry["origin"] = from;

    std::string reason;
    if (!isOpenableUrl(url, &reason)) {
        entry["result"] = "refused";
        entry["reason"] = reason;
        hub.record("links: refused " + forLog(url) + " from " + from + ": " + reason, entry);
        return {OpenOutcome::Result::REFUSED};
    }
    const ServiceSettings& settings = hub.settings();
    if (!settings.openUrls) {
        entry["result"] = "off";
        hub.record("links: not opened, opening links is off (ENGINE_OPEN_URLS=1 allows it): " + forLog(url), entry);
        return {OpenOutcome::Result::OFF};
    }
    pid_t pid = -1;
    const int error = spawnOpener(settings.urlOpener, std::string(url), &pid);
    entry["opener"] = settings.urlOpener;
    if (error != 0) {
        entry["result"] = "failed";
        entry["reason"] = std::strerror(error);
        hub.record("links: could not start " + printable(settings.urlOpener) + " for " + forLog(url) + ": " +
                       std::strerror(error),
                   entry);
        return {OpenOutcome::Result::FAILED};
    }
    reapLater(pid);
    entry["result"] = "started";
    hub.record("links: opening " + forLog(url) + " with " + printable(settings.urlOpener), entry);
    return {OpenOutcome::Result::STARTED, pid};
}

}  // namespace services
