#include "engine/platform/linux/QuitSignals.h"

#include <signal.h>
#include <unistd.h>

#include <cstddef>

namespace engine::platform {

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile sig_atomic_t g_quitSignal = 0;
volatile sig_atomic_t g_endsStartUp = 0;

// Made before any signal can come: the handler may only write and exit.
struct StartUpLine {
    int number;
    const char* text;
};
constexpr StartUpLine kStartUpLines[] = {
    {SIGTERM, "engine: SIGTERM before the game started: the run ends\n"},
    {SIGINT, "engine: SIGINT before the game started: the run ends\n"},
    {SIGHUP, "engine: SIGHUP before the game started: the run ends\n"},
};

void endStartUp(int number) {
    for (const StartUpLine& line : kStartUpLines) {
        if (line.number != number) continue;
        std::size_t length = 0;
        while (line.text[length] != '\0') ++length;
        const ssize_t ignored = write(STDERR_FILENO, line.text, length);
        static_cast<void>(ignored);
    }
    _exit(0);
}

// sigaction is safe inside a handler.
void setAction(void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    for (const int number : kQuitSignals) sigaction(number, &action, nullptr);
}

void noteQuitSignal(int number) {
    if (g_endsStartUp != 0) endStartUp(number);
    g_quitSignal = number;
    // The next one, of any of them, takes its default action.
    setAction(SIG_DFL, 0);
}

}  // namespace

void installQuitSignalHandlers() {
    // A read or write the signal lands in goes on.
    setAction(noteQuitSignal, SA_RESTART);
    // A launcher may start the program with them blocked (the mask is
    // inherited): such a signal, and one that came before this point and
    // waits, is heard from here on.
    sigset_t quits;
    sigemptyset(&quits);
    for (const int number : kQuitSignals) sigaddset(&quits, number);
    pthread_sigmask(SIG_UNBLOCK, &quits, nullptr);
}

int quitSignal() { return g_quitSignal; }

void setQuitEndsStartUp(bool atOnce) { g_endsStartUp = atOnce ? 1 : 0; }

}  // namespace engine::platform
