#pragma once

#include <sys/select.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"

namespace engine {

// A text console for inspecting and steering the running engine: a command
// word and its arguments come from a client descriptor and the answer goes
// back to it. Nothing in this system listens for clients; the handlers are
// reached only by whoever hands them a descriptor. While the director lives
// the console also hears every log line and keeps it for clients when
// forwarding is switched on.
//
// The handlers are written to run off the main thread: they answer simple
// queries at once and queue everything that changes the engine, or walks
// its structures, onto the main thread through the scheduler.
class Console : public Ref, public LogSink {
public:
    using Callback = std::function<void(int fd, const std::string& args)>;

    struct Command {
        std::string name;
        std::string help;
        Callback callback;
    };

    // The longest swipe, in one-point steps, that is turned into touches.
    static constexpr int MAX_SWIPE_STEPS = 10000;

    Console();
    ~Console() override;

    // Keeps the line for clients when forwarding is on. Any thread.
    void log(const std::string& text);
    void logLine(const std::string& line) override { log(line); }

    // The director's own directives (pause, resume, stop, start, end) wait
    // here rather than in the scheduler, which does not run while the
    // director is paused or stopped. The director's main-loop step runs
    // them on the main thread, first thing in every step.
    void queueDirectorWork(std::function<void()> work);
    void runDirectorWork();
    bool hasDirectorWork() const;

    const std::map<std::string, Command>& getCommands() const { return _commands; }
    bool isForwardingLogs() const { return _forwardLogs; }
    // The lines kept for clients, handed over and forgotten.
    std::vector<std::string> takePendingLines();
    const std::string& getWritablePath() const { return _writablePath; }
    const std::vector<int>& getClients() const { return _clients; }
    void addClient(int fd);

    // printf-style into a 16,386-byte buffer; longer text is cut. The zero
    // byte that ends the text is not sent.
    static void sendFormatted(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // '>', ' ' and a zero byte.
    static void sendPrompt(int fd);

    // The handlers of the command table.
    void commandConfig(int fd, const std::string& args);
    void commandDebugMessage(int fd, const std::string& args);
    void commandExit(int fd);
    void commandFileUtils(int fd, const std::string& args);
    void commandFps(int fd, const std::string& args);
    void commandHelp(int fd);
    void commandProjection(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandSceneGraph(int fd);
    void commandTextures(int fd, const std::string& args);
    void commandDirector(int fd, const std::string& args);
    void commandTouch(int fd, const std::string& args);
    // Reads "name base64-data\n" from the descriptor itself, after the
    // command word and its space.
    void commandUpload(int fd);
    void commandVersion(int fd, const std::string& args);

private:
    void addCommand(const std::string& name, const std::string& help, Callback callback);
    void drawTouchId();
    static void printFileUtils(int fd);
    static void printSceneGraph(int fd);

    int _maxfd = -1;
    std::vector<int> _clients;
    std::thread _thread;  // never started here
    fd_set _readSet;
    bool _running = false;
    bool _endThread = false;
    std::string _writablePath;
    std::map<std::string, Command> _commands;
    std::atomic<bool> _forwardLogs{false};
    std::mutex _logMutex;
    std::vector<std::string> _pendingLines;
    std::intptr_t _touchId = 0;
    mutable std::mutex _directorWorkMutex;
    std::vector<std::function<void()>> _directorWork;
};

// Standard base64; bytes outside the alphabet are skipped and '=' ends the
// input. Returns the number of errors (a lone trailing character is one).
int decodeBase64Into(const unsigned char* input, std::size_t length, unsigned char* output, std::size_t* outputLength);
// Allocates the output with malloc (the caller frees it); 0 and a null
// output on error.
std::size_t decodeBase64(const unsigned char* input, std::size_t length, unsigned char** output);

}  // namespace engine
