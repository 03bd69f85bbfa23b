/*
 * Answers text commands that clients send over a socket, such as printing the scene graph,
 * changing the resolution, simulating touches or receiving a file. The constructor fills a table
 * of commands, each with a help text and a handler that gets the client's descriptor and the
 * arguments. Simple queries are answered at once, while changes to the engine and the longer
 * reports are queued for the main thread, which then sends the report itself. Director directives
 * go through a separate list that runDirectorWork empties. Log lines gather under their own mutex
 * until takePendingLines hands them over.
 */
#include "engine/scene/Console.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <sstream>
#include <string_view>

#include "engine/core/Base64.h"
#include "engine/core/Configuration.h"
#include "engine/core/DisplayLink.h"
#include "engine/core/EngineVersion.h"
#include "engine/core/FileUtils.h"
#include "engine/core/GLViewProtocol.h"
#include "engine/core/StringUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

namespace engine {

namespace {

// Bounds one formatted reply: sendFormatted sends at most 16385 bytes of it and cuts off the rest.
constexpr std::size_t kSendBufferSize = 16386;
// Counts read attempts, not characters, so an interrupted read uses one up as well.
constexpr int kMaxFileNameReads = 511;

const char kDirectorHelp[] =
    "available director directives:\n"
    "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
    "\tend, exit this app.\n"
    "\tresume, resume all scheduled timers\n"
    "\tstop, Stops the animation. Nothing will be drawn.\n"
    "\tstart, Restart the animation again, Call this function only if [director stop] was called earlier\n";

const char kTouchHelp[] =
    "available touch directives:\n"
    "\ttap x y: simulate touch tap at (x,y)\n"
    "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";

// Writes every byte, going on after short writes and interruptions; a
// client that went away is not this process's problem (no SIGPIPE).
void sendAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t sent = ::send(fd, data, length, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // send may accept only part of the data; the pointer and the remaining length move on
        // together so that the next round sends just the rest.
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
}

// A literal reply that ends with its zero byte.
void sendWithZero(int fd, const char* text) { sendAll(fd, text, std::strlen(text) + 1); }

// Work that touches the engine runs on the main thread, at the next
// scheduler update.
void queue(std::function<void()> work) {
    Director* director = Director::getInstance();
    // Without a director or a scheduler the work is dropped, and the client gets no sign of it.
    if (director && director->getScheduler()) director->getScheduler()->performOnMainThread(std::move(work));
}

// Splits at every single space: two spaces give an empty word between them,
// one at the end gives none.
std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // For "tap 5 " the second space moves start to the end of the text and the loop stops, so the
    // words are "tap" and "5" with no empty one after them.
    while (start < text.size()) {
        const std::size_t space = text.find(' ', start);
        if (space == std::string::npos) {
            words.push_back(text.substr(start));
            break;
        }
        words.push_back(text.substr(start, space - start));
        start = space + 1;
    }
    return words;
}

// The whole word reads as one finite float, without leading spaces.
bool isFloat(const std::string& word) {
    if (word.empty() || std::isspace(static_cast<unsigned char>(word[0]))) return false;
    std::istringstream stream(word);
    float value = 0;
    stream >> std::noskipws >> value;
    // Reading to the end of the word is what sets eof: "1.5" passes, while "1.5x" stops at the x
    // and is refused. A number too large for a float sets fail.
    return !stream.fail() && stream.eof() && std::isfinite(value);
}

// Does no checking of its own; commandTouch calls it only on words that isFloat has accepted.
float toFloat(const std::string& word) { return static_cast<float>(parseDecimal(word.c_str())); }

// Null while there is no director or it has no view, so callers test the result. Queued work asks
// again when it runs, since the view may have changed since the command came in.
GLViewProtocol* glView() {
    Director* director = Director::getInstance();
    return director ? director->getOpenGLView() : nullptr;
}

enum class TouchPhase { BEGAN, MOVED, ENDED };

void queueTouch(TouchPhase phase, std::intptr_t id, float x, float y) {
    // Everything is captured by value because the caller has long returned when this runs. The
    // one-element arrays are built inside the work so that they live through the call that gets
    // their addresses.
    queue([phase, id, x, y] {
        GLViewProtocol* view = glView();
        if (view == nullptr) return;
        std::intptr_t ids[1] = {id};
        float xs[1] = {x};
        float ys[1] = {y};
        switch (phase) {
            case TouchPhase::BEGAN: view->handleTouchesBegin(1, ids, xs, ys); break;
            case TouchPhase::MOVED: view->handleTouchesMove(1, ids, xs, ys); break;
            case TouchPhase::ENDED: view->handleTouchesEnd(1, ids, xs, ys); break;
        }
    });
}

// One step from value towards target, or none when they are equal.
float stepTowards(float value, float target, float step) {
    // May pass the target by less than one step: from 4.5 towards 5 with step 1 gives 5.5. The
    // swipe loops therefore stop early and send the exact end point themselves.
    if (value < target) return value + step;
    if (value > target) return value - step;
    return value;
}

bool isBadFileNameChar(char c) {
    // Both slashes are in the list, so an accepted upload name cannot contain a folder separator.
    static const char kBad[] = ":/\\?%*<>\"|\r\n\t";
    return std::memchr(kBad, c, sizeof(kBad) - 1) != nullptr;
}

// One byte; false at the end of the stream or on an error other than an
// interruption. An interruption counts as a try and reads nothing.
enum class ReadResult { BYTE, INTERRUPTED, END };
ReadResult readByte(int fd, char* out) {
    const ssize_t n = ::read(fd, out, 1);
    if (n == 1) return ReadResult::BYTE;
    if (n < 0 && errno == EINTR) return ReadResult::INTERRUPTED;
    return ReadResult::END;
}

}  // namespace

// ------------------------------------------------------------ the table

Console::Console() {
    // The set must be empty before addClient puts the first descriptor into it.
    FD_ZERO(&_readSet);
    // Uploads are written below this copy of the path, taken once here, so their handler need not
    // ask FileUtils.
    _writablePath = FileUtils::getInstance()->getWritablePath();

    // The handlers capture this, so the console must stay at its address for as long as its table
    // is in use.
    addCommand("config", "Print the Configuration object",
               [this](int fd, const std::string& args) { commandConfig(fd, args); });
    addCommand("debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
               [this](int fd, const std::string& args) { commandDebugMessage(fd, args); });
    addCommand("exit", "Close connection to the console", [this](int fd, const std::string&) { commandExit(fd); });
    addCommand("fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
               [this](int fd, const std::string& args) { commandFileUtils(fd, args); });
    addCommand("fps", "Turn on / off the FPS. Args: [on | off] ",
               [this](int fd, const std::string& args) { commandFps(fd, args); });
    addCommand("help", "Print this message", [this](int fd, const std::string&) { commandHelp(fd); });
    addCommand("projection", "Change or print the current projection. Args: [2d | 3d]",
               [this](int fd, const std::string& args) { commandProjection(fd, args); });
    addCommand("resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]",
               [this](int fd, const std::string& args) { commandResolution(fd, args); });
    addCommand("scenegraph", "Print the scene graph", [this](int fd, const std::string&) { commandSceneGraph(fd); });
    addCommand("texture", "Flush or print the TextureCache info. Args: [flush | ] ",
               [this](int fd, const std::string& args) { commandTextures(fd, args); });
    addCommand("director", "director commands, type -h or [director help] to list supported directives",
               [this](int fd, const std::string& args) { commandDirector(fd, args); });
    addCommand("touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
               [this](int fd, const std::string& args) { commandTouch(fd, args); });
    addCommand("upload", "upload file. Args: [filename base64_encoded_data]",
               [this](int fd, const std::string&) { commandUpload(fd); });
    addCommand("version", "print version string ",
               [this](int fd, const std::string& args) { commandVersion(fd, args); });
}

Console::~Console() {
    // The thread works on this object's members, so it has to be finished before they are
    // destroyed. The flag is set first; joining without it would wait for a loop that has no
    // reason to end.
    if (_running) {
        _endThread = true;
        if (_thread.joinable()) _thread.join();
    }
}

// A name that is already in the table gets the new help text and handler, so a built-in command
// can be replaced.
void Console::addCommand(const std::string& name, const std::string& help, Callback callback) {
    _commands[name] = Command{name, help, std::move(callback)};
}

void Console::addClient(int fd) {
    _clients.push_back(fd);
    // An fd_set only holds descriptors below FD_SETSIZE, so fd must be one of those. The list, the
    // set and the highest descriptor have to change together; commandExit undoes the first two and
    // leaves _maxfd as it is.
    FD_SET(fd, &_readSet);
    _maxfd = std::max(_maxfd, fd);
}

// ------------------------------------------------------------- replies

void Console::sendFormatted(int fd, const char* format, ...) {
    char buffer[kSendBufferSize];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (written <= 0) return;
    // vsnprintf returns the length the whole text would have had, which may exceed the buffer: for
    // 20000 characters it returns 20000, but only 16385 were written. The closing zero byte is not
    // sent, unlike in sendWithZero.
    const std::size_t length = std::min(static_cast<std::size_t>(written), sizeof(buffer) - 1);
    sendAll(fd, buffer, length);
}

// Three bytes: the two visible characters and the closing zero.
void Console::sendPrompt(int fd) { sendAll(fd, "> ", 3); }

// ------------------------------------------------------------ handlers

void Console::commandConfig(int fd, const std::string&) {
    queue([fd] {
        // The text goes through "%s" so that a percent sign in it is not taken for a format. The
        // prompt is sent from the same piece of work, because sending it from the handler would
        // put it ahead of the report.
        sendFormatted(fd, "%s", Configuration::getInstance()->getInfo().c_str());
        sendPrompt(fd);
    });
}

void Console::commandDebugMessage(int fd, const std::string& args) {
    // Any other argument, an empty one included, only reports the current state.
    if (args == "on" || args == "off") {
        _forwardLogs = args == "on";
    } else {
        sendFormatted(fd, "Debug message is: %s\n", _forwardLogs ? "on" : "off");
    }
}

void Console::commandExit(int fd) {
    // The descriptor leaves the set and the client list before it is closed, because the system
    // may give the same number to the next connection.
    FD_CLR(fd, &_readSet);
    _clients.erase(std::remove(_clients.begin(), _clients.end(), fd), _clients.end());
    ::close(fd);
}

void Console::commandFileUtils(int fd, const std::string& args) {
    if (args == "flush") {
        queue([] { FileUtils::getInstance()->purgeCachedEntries(); });
    } else if (args.empty()) {
        // The report walks the search paths and the path cache, so it runs on the main thread like
        // the flush that empties that cache.
        queue([fd] { printFileUtils(fd); });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

void Console::commandFps(int fd, const std::string& args) {
    if (args == "on" || args == "off") {
        const bool on = args == "on";
        queue([on] { Director::getInstance()->setDisplayStats(on); });
    } else {
        // The state is read at once while a change waits in the queue, so asking right after "fps
        // on" may still give "off".
        sendFormatted(fd, "FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off");
    }
}

void Console::commandHelp(int fd) {
    sendWithZero(fd, "\nAvailable commands:\n");
    for (const auto& [name, command] : _commands) {
        sendFormatted(fd, "\t%s", name.c_str());
        // Lines up the help texts with tab stops of 8: "config" has 6 letters and gets 3 tabs,
        // "projection" has 10 and gets 2. Names of 24 letters or more get none, and the help
        // follows directly.
        const int tabs = 3 - static_cast<int>(name.size() / 8);
        for (int i = 0; i < tabs; ++i) sendFormatted(fd, "%s", "\t");
        sendFormatted(fd, "%s\n", command.help.c_str());
    }
}

void Console::commandProjection(int fd, const std::string& args) {
    if (args.empty()) {
        // Stays in place for a projection value that the switch does not list.
        const char* name = "unknown";
        switch (Director::getInstance()->getProjection()) {
            case Director::PROJECTION_2D: name = "2d"; break;
            case Director::PROJECTION_3D: name = "3d"; break;
            case Director::PROJECTION_CUSTOM: name = "custom"; break;
        }
        sendFormatted(fd, "Current projection: %s\n", name);
    } else if (args == "2d") {
        queue([] { Director::getInstance()->setProjection(Director::PROJECTION_2D); });
    } else if (args == "3d") {
        queue([] { Director::getInstance()->setProjection(Director::PROJECTION_3D); });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str());
    }
}

void Console::commandResolution(int fd, const std::string& args) {
    Director* director = Director::getInstance();
    if (args.empty()) {
        const Size points = director->getWinSize();
        const Size pixels = director->getWinSizeInPixels();
        // The view may be missing; the design size, visible rectangle and policy are then printed
        // with their initial values.
        GLViewProtocol* view = glView();
        Size design;
        Rect visible;
        int policy = 0;
        if (view) {
            design = view->getDesignResolutionSize();
            visible = view->getVisibleRect();
            policy = static_cast<int>(view->getResolutionPolicy());
        }
        sendFormatted(fd,
                      "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                      "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                      static_cast<int>(points.width), static_cast<int>(points.height), static_cast<int>(pixels.width),
                      static_cast<int>(pixels.height), static_cast<int>(design.width), static_cast<int>(design.height),
                      policy, static_cast<int>(visible.origin.x), static_cast<int>(visible.origin.y),
                      static_cast<int>(visible.size.width), static_cast<int>(visible.size.height));
        return;
    }

    // Sizes that are not positive, or a policy outside the known ones, would
    // divide by zero or leave the view without a valid scale.
    std::istringstream stream(args);
    int width = 0;
    int height = 0;
    int policy = -1;
    stream >> width >> height >> policy;
    // A missing or non-numeric field makes the stream fail, so "960 640" without a policy is
    // refused. The range check has to come before the cast to ResolutionPolicy in the queued work.
    if (stream.fail() || width <= 0 || height <= 0 || policy < static_cast<int>(ResolutionPolicy::EXACT_FIT) ||
        policy > static_cast<int>(ResolutionPolicy::NO_POLICY)) {
        sendFormatted(fd,
                      "Unsupported argument: '%s'. Supported arguments: positive width and height and a policy "
                      "from 0 to 5\n",
                      args.c_str());
        return;
    }
    queue([width, height, policy] {
        if (GLViewProtocol* view = glView()) {
            view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                          static_cast<ResolutionPolicy>(policy));
        }
    });
}

void Console::commandSceneGraph(int fd) {
    queue([fd] { printSceneGraph(fd); });
}

void Console::commandTextures(int fd, const std::string& args) {
    if (args == "flush") {
        queue([] {
            if (TextureCache* cache = Director::getInstance()->getTextureCache()) cache->removeAllTextures();
        });
    } else if (args.empty()) {
        queue([fd] {
            TextureCache* cache = Director::getInstance()->getTextureCache();
            // Without a texture cache the report is empty, but the prompt still follows.
            sendFormatted(fd, "%s", cache ? cache->dumpDebugInfo().c_str() : "");
            sendPrompt(fd);
        });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

// A word that matches no directive does nothing and gets no reply.
void Console::commandDirector(int fd, const std::string& args) {
    // Every directive changes the director, which belongs to the main thread.
    if (args == "help" || args == "-h") {
        sendAll(fd, kDirectorHelp, sizeof(kDirectorHelp) - 1);
    } else if (args == "pause") {
        queueDirectorWork([] { Director::getInstance()->pause(); });
    } else if (args == "resume") {
        queueDirectorWork([] { Director::getInstance()->resume(); });
    } else if (args == "stop") {
        queueDirectorWork([] { Director::getInstance()->stopAnimation(); });
    } else if (args == "start") {
        queueDirectorWork([] { Director::getInstance()->startAnimation(); });
    } else if (args == "end") {
        queueDirectorWork([] { Director::getInstance()->end(); });
    }
}

// Keeps director work out of the scheduler's queue, which is only served at a scheduler update,
// something a stopped director may not reach. The work is stored before the wake-up, so a loop
// that wakes finds it in the list.
void Console::queueDirectorWork(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(_directorWorkMutex);
        _directorWork.push_back(std::move(work));
    }
    // A frame loop waiting for something to do steps again.
    DisplayLink::wake();
}

bool Console::hasDirectorWork() const {
    std::lock_guard<std::mutex> lock(_directorWorkMutex);
    return !_directorWork.empty();
}

void Console::runDirectorWork() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(_directorWorkMutex);
        // The list is emptied under the lock, but the functions run after it is released. One of
        // them may therefore queue more work without blocking on the mutex; that work waits for
        // the next call.
        work.swap(_directorWork);
    }
    for (auto& function : work) function();
}

void Console::drawTouchId() {
    // A generator of its own: the shared one may be seeded by the game (and
    // used on the main thread) while this runs.
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(std::time(nullptr)));
    // The seed is the time in whole seconds, so touches drawn within the same second get the same
    // id.
    _touchId = static_cast<std::intptr_t>(generator());
}

void Console::commandTouch(int fd, const std::string& args) {
    if (args == "help" || args == "-h") {
        sendAll(fd, kTouchHelp, sizeof(kTouchHelp) - 1);
        return;
    }
    const std::vector<std::string> words = splitWords(args);
    if (words.empty()) return;

    if (words[0] == "tap") {
        // The word count is tested first, so words[1] and words[2] exist when isFloat reads them.
        if (words.size() != 3 || !isFloat(words[1]) || !isFloat(words[2])) {
            sendFormatted(fd, "%s", "touch: invalid arguments.\n");
            return;
        }
        const float x = toFloat(words[1]);
        const float y = toFloat(words[2]);
        drawTouchId();
        // The work takes a copy, because a later command may draw a new _touchId before it runs.
        const std::intptr_t id = _touchId;
        // Begin and end share one piece of work, so nothing else from the queue can come between
        // them.
        queue([id, x, y] {
            GLViewProtocol* view = glView();
            if (view == nullptr) return;
            std::intptr_t ids[1] = {id};
            float xs[1] = {x};
            float ys[1] = {y};
            view->handleTouchesBegin(1, ids, xs, ys);
            view->handleTouchesEnd(1, ids, xs, ys);
        });
    } else if (words[0] == "swipe") {
        bool valid = words.size() == 5;
        // Starts false for a wrong word count, and the loop then reads no word; otherwise it stops
        // at the first word that is not a number.
        for (std::size_t i = 1; valid && i < 5; ++i) valid = isFloat(words[i]);
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (valid) {
            x1 = toFloat(words[1]);
            y1 = toFloat(words[2]);
            x2 = toFloat(words[3]);
            y2 = toFloat(words[4]);
            // Every point of the way becomes a queued move: a swipe across
            // an absurd distance would flood the main thread's queue.
            const float span = std::max(std::fabs(x1 - x2), std::fabs(y1 - y2));
            // Two finite coordinates can lie so far apart that their difference overflows to
            // infinity, hence the test of span itself.
            valid = std::isfinite(span) && span <= static_cast<float>(MAX_SWIPE_STEPS);
        }
        if (!valid) {
            sendFormatted(fd, "%s", "touch: invalid arguments.\n");
            return;
        }
        drawTouchId();
        const std::intptr_t id = _touchId;
        // Begin, moves and end are queued one by one but share an id, which ties them together as
        // one touch.
        queueTouch(TouchPhase::BEGAN, id, x1, y1);

        const float dx = std::fabs(x1 - x2);
        const float dy = std::fabs(y1 - y2);
        float px = x1;
        float py = y1;
        // The longer axis advances by 1 per move and the shorter one in proportion, so the points
        // lie on a straight line. For "swipe 0 0 4 2" count runs through 4, 3 and 2, giving moves
        // to (1, 0.5), (2, 1) and (3, 1.5) before the end at (4, 2).
        if (dx > dy) {
            for (float count = dx; count > 1; count -= 1) {
                px = stepTowards(px, x2, 1);
                py = stepTowards(py, y2, dy / dx);
                queueTouch(TouchPhase::MOVED, id, px, py);
            }
        } else {
            // Equal distances come here too. The body only runs with dy above 1, so dx / dy never
            // divides by zero; a swipe of one unit or less has no moves at all.
            for (float count = dy; count > 1; count -= 1) {
                py = stepTowards(py, y2, 1);
                px = stepTowards(px, x2, dx / dy);
                queueTouch(TouchPhase::MOVED, id, px, py);
            }
        }
        // Uses the requested end point itself, so rounding errors gathered over the steps do not
        // shift where the touch ends.
        queueTouch(TouchPhase::ENDED, id, x2, y2);
    }
}

void Console::commandUpload(int fd) {
    std::string name;
    // The name and the data are read straight from the socket, not from the parsed arguments, so
    // they must still be unread when this handler is called. The name ends at the first space, at
    // the end of the stream or when the tries run out.
    for (int tries = 0; tries < kMaxFileNameReads; ++tries) {
        char c = 0;
        const ReadResult result = readByte(fd, &c);
        if (result == ReadResult::INTERRUPTED) continue;
        if (result == ReadResult::END || c == ' ') break;
        name.push_back(c);
    }
    // Tested before the path is put together, so a refused name creates no file.
    if (std::any_of(name.begin(), name.end(), isBadFileNameChar)) {
        sendWithZero(fd, "upload: invalid file name!\n");
        return;
    }

    const std::string path = _writablePath + name;
    // An existing file of that name is emptied. An empty name leaves only the folder's path, which
    // cannot be opened for writing and ends in the error reply below.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        sendWithZero(fd, "can't create file!\n");
        return;
    }

    // Decodes four characters at a time, so the data never has to fit in memory as a whole. A
    // newline or the end of the stream finishes it: "SGk=" and a newline write the two bytes "Hi",
    // then the next group stays empty and the loop ends.
    for (;;) {
        unsigned char group[4] = {'=', '=', '=', '='};
        int got = 0;
        bool stop = false;
        while (got < 4 && !stop) {
            char c = 0;
            const ReadResult result = readByte(fd, &c);
            if (result == ReadResult::INTERRUPTED) continue;
            if (result == ReadResult::END || c == '\n') {
                stop = true;
            } else {
                group[got++] = static_cast<unsigned char>(c);
            }
        }
        // An incomplete last group is dropped, not padded; the data must come in whole groups of
        // four.
        if (got < 4) break;
        unsigned char* decoded = nullptr;
        const std::size_t length = decodeBase64(group, sizeof(group), &decoded);
        // A group that cannot be decoded gives length 0 and writes nothing, and reading goes on
        // with the next one. The buffer is freed either way, which is harmless when it is null.
        if (length > 0) std::fwrite(decoded, 1, length, file);
        std::free(decoded);
    }
    std::fclose(file);
}

void Console::commandVersion(int fd, const std::string&) { sendFormatted(fd, "%s\n", getEngineVersion()); }

// ------------------------------------------------------------- reports

void Console::printFileUtils(int fd) {
    FileUtils* files = FileUtils::getInstance();
    sendFormatted(fd, "%s", "\nSearch Paths:\n");
    for (const std::string& path : files->getSearchPaths()) sendFormatted(fd, "%s\n", path.c_str());
    sendFormatted(fd, "%s", "\nResolution Order:\n");
    for (const std::string& folder : files->getSearchResolutionsOrder()) sendFormatted(fd, "%s\n", folder.c_str());
    sendFormatted(fd, "%s", "\nWriteble Path:\n");
    sendFormatted(fd, "%s\n", files->getWritablePath().c_str());
    sendFormatted(fd, "%s", "\nFull Path Cache:\n");
    for (const auto& [requested, full] : files->getFullPathCache()) {
        sendFormatted(fd, "%s -> %s\n", requested.c_str(), full.c_str());
    }
    // The prompt comes last, telling the client that the report is complete.
    sendPrompt(fd);
}

void Console::printSceneGraph(int fd) {
    sendFormatted(fd, "%s", "\n");
    int total = 0;
    // A std::function, because a lambda held in auto could not call itself by name. It visits a
    // node before its children and passes the depth on, so the scene has no dash, its children one
    // and their children two. The total includes the scene itself.
    std::function<void(Node*, int)> walk = [&](Node* node, int depth) {
        ++total;
        sendFormatted(fd, "%s %s\n", std::string(static_cast<std::size_t>(depth), '-').c_str(),
                      node->getDescription().c_str());
        for (Node* child : node->getChildren()) walk(child, depth + 1);
    };
    // Without a running scene the report is just a total of 0.
    if (Scene* scene = Director::getInstance()->getRunningScene()) walk(scene, 0);
    sendFormatted(fd, "Total Nodes: %d\n", total);
    sendPrompt(fd);
}

// ----------------------------------------------------------------- log

void Console::log(const std::string& text) {
    // Tested before the lock is taken, so logging costs little while forwarding is off. Lines
    // already waiting stay there when it is switched off.
    if (!_forwardLogs) return;
    std::lock_guard<std::mutex> lock(_logMutex);
    _pendingLines.push_back(text);
}

std::vector<std::string> Console::takePendingLines() {
    std::lock_guard<std::mutex> lock(_logMutex);
    std::vector<std::string> lines;
    // Swapping keeps the lock short and hands over each line once; the caller can send them
    // without holding up threads that log.
    lines.swap(_pendingLines);
    return lines;
}

// -------------------------------------------------------------- base64

int decodeBase64Into(const unsigned char* input, std::size_t length, unsigned char* output, std::size_t* outputLength) {
    const base64::Decoded decoded = base64::decode(std::string_view(reinterpret_cast<const char*>(input), length));
    // An unfinished last group counts only when padding closed it.
    std::size_t emitted = decoded.bytes.size();
    // Seven characters without padding, one whole group and three left over, therefore give only
    // the 3 bytes of the whole group.
    if (!decoded.padded) emitted -= static_cast<std::size_t>(decoded.trailingBytes);
    // Nothing here checks the room in output; the caller must provide enough, as decodeBase64
    // does.
    std::memcpy(output, decoded.bytes.data(), emitted);
    *outputLength = emitted;
    // A single character carries 6 bits, too few for a byte, so padding after it marks the input
    // as malformed.
    return decoded.padded && decoded.trailingCharacters == 1 ? 1 : 0;
}

std::size_t decodeBase64(const unsigned char* input, std::size_t length, unsigned char** output) {
    *output = nullptr;
    // Four characters make three bytes, and the extra 1 keeps the size above zero for empty input:
    // length 4 gives 4, length 0 gives 1.
    const auto size = static_cast<std::size_t>(static_cast<double>(length) * 3.0 / 4.0 + 1);
    auto* buffer = static_cast<unsigned char*>(std::malloc(size));
    if (buffer == nullptr) return 0;
    std::size_t decoded = 0;
    // On this failure output stays null. Input that decodes to nothing without an error also
    // returns 0, but with a buffer that the caller must free.
    if (decodeBase64Into(input, length, buffer, &decoded) != 0) {
        std::free(buffer);
        return 0;
    }
    *output = buffer;
    return decoded;
}

}  // namespace engine
