/*
 * Turns a text script of timed input into surface events and hands them out against a clock.
 * Parsing splits the text into lines and each line into tokens, checks them, and expands the line
 * into one or more timed actions, which are then sorted by time. The first error abandons the
 * whole script and names its line. The player keeps an index into the sorted list and moves it
 * past the actions that have come due at each poll. Scripts added later are merged in behind that
 * index, so nothing already handed out is disturbed.
 */
#include "engine/platform/linux/InputScript.h"

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>

#include "engine/core/StringUtils.h"
#include "engine/platform/linux/RegularFile.h"

namespace engine::platform {

namespace {

using KeyCode = EventKeyboard::KeyCode;
using Type = SurfaceEvent::Type;

// In seconds, as are the script's times.
constexpr double kDefaultTapHold = 0.1;
constexpr double kDragStep = 1.0 / 60.0;
// Taps and drags each get a finger of their own, out of the way of the
// numbered ones.
constexpr std::intptr_t kGestureIdentityBase = 1000;

// The quoted flag outlives the quotes themselves, so that "5" in quotes is refused as a number and
// an empty quoted text still counts as an argument.
struct Token {
    std::string text;
    bool quoted = false;
};

// Thrown inside the parser only, caught by parse(): one way out for every
// error, with the line it belongs to.
struct ScriptError {
    // Holds no line number: parse() puts it in front when it catches this.
    std::string message;
};

// Being noreturn lets a function with a result, such as signalNamed(), end in a call to it.
[[noreturn]] void fail(std::string message) { throw ScriptError{std::move(message)}; }

// Splits at spaces and tabs; a # outside quotes ends the line. So 1.5 text "a # b" # note gives
// three tokens: 1.5, text and a # b. A blank line or a bare comment gives none.
std::vector<Token> tokenize(const std::string& line) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '#') break;
        Token token;
        if (c == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char q = line[i++];
                if (q == '"') {
                    closed = true;
                    break;
                }
                if (q != '\\') {
                    token.text.push_back(q);
                    continue;
                }
                // A backslash as the last character leaves the loop with the text still open, so
                // it is reported as unterminated.
                if (i >= line.size()) break;
                const char escaped = line[i++];
                switch (escaped) {
                    case '"': token.text.push_back('"'); break;
                    case '\\': token.text.push_back('\\'); break;
                    case 'n': token.text.push_back('\n'); break;
                    default: fail(std::string("unknown escape \\") + escaped);
                }
            }
            if (!closed) fail("unterminated quoted text");
            // Only a blank, a comment or the end of the line may follow the closing quote: "a"b is
            // an error, not two tokens.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#') {
                fail("quoted text runs into other characters");
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#') {
                if (line[i] == '"') fail("a quote in the middle of a word");
                token.text.push_back(line[i++]);
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Both bounds are allowed values. The whole token has to be consumed, so 1.5s is refused rather
// than read as 1.5. from_chars ignores the locale and accepts inf and nan, which is why finiteness
// is tested as well.
double number(const Token& token, const char* what, double low, double high) {
    if (token.quoted) fail(std::string(what) + " must be a plain number");
    double value = 0.0;
    const char* begin = token.text.data();
    const char* end = begin + token.text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) {
        fail(std::string(what) + " is not a number: \"" + token.text + "\"");
    }
    if (value < low || value > high) {
        char range[96];
        std::snprintf(range, sizeof range, " must be from %g to %g", low, high);
        fail(std::string(what) + range);
    }
    return value;
}

// Only the signals that end a program: a script cannot stop or pause one.
int signalNamed(const Token& token) {
    static const std::pair<const char*, int> kSignals[] = {
        {"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}, {"KILL", SIGKILL}};
    for (const auto& [name, number] : kSignals) {
        if (!token.quoted && token.text == name) return number;
    }
    fail("unknown signal \"" + token.text + "\" (TERM, INT, HUP or KILL)");
}

// The bounds count what follows the time and the action name. At least two tokens must be there,
// or the subtraction wraps round; parseLine() checks that first.
void expectArguments(const std::vector<Token>& tokens, std::size_t low, std::size_t high, const char* usage) {
    const std::size_t count = tokens.size() - 2;
    if (count < low || count > high) fail(std::string("expected: ") + usage);
}

// One parser serves a whole script, since the last time and the fingers held down carry over from
// line to line. It appends to the caller's vector, which must outlive it.
class Parser {
public:
    explicit Parser(std::vector<InputScript::Action>& actions) : _actions(actions) {}

    void parseLine(const std::string& line, int lineNumber) {
        _line = lineNumber;
        std::vector<Token> tokens = tokenize(line);
        if (tokens.empty()) return;
        if (tokens.size() < 2) fail("expected a time and an action");

        const double time = number(tokens[0], "the time", 0.0, InputScript::kMaxTime);
        // Equal times are fine. Only the times lines start at are compared, so a tap at 1 held for
        // 0.5 may be followed by a line at 1.2.
        if (time < _lastTime) fail("the time goes backwards");
        _lastTime = time;
        if (tokens[1].quoted) fail("expected an action name");
        const std::string& action = tokens[1].text;

        if (action == "tap") {
            expectArguments(tokens, 2, 3, "tap X Y [HOLD]");
            const float x = coordinate(tokens[2]);
            const float y = coordinate(tokens[3]);
            const double hold =
                tokens.size() > 4 ? number(tokens[4], "the hold", 0.0, InputScript::kMaxGesture) : kDefaultTapHold;
            const std::intptr_t finger = kGestureIdentityBase + lineNumber;
            pointer(time, Type::POINTER_DOWN, finger, x, y);
            pointer(time + hold, Type::POINTER_UP, finger, x, y);
        } else if (action == "drag") {
            expectArguments(tokens, 5, 5, "drag X1 Y1 X2 Y2 SECONDS");
            const float x1 = coordinate(tokens[2]);
            const float y1 = coordinate(tokens[3]);
            const float x2 = coordinate(tokens[4]);
            const float y2 = coordinate(tokens[5]);
            const double seconds = number(tokens[6], "the duration", 0.0, InputScript::kMaxGesture);
            if (seconds <= 0.0) fail("the duration must be above 0");
            const std::intptr_t finger = kGestureIdentityBase + lineNumber;
            pointer(time, Type::POINTER_DOWN, finger, x1, y1);
            // The small subtraction absorbs rounding, so that a quotient a hair above a whole
            // number doesn't add a step almost on top of the last. A drag of 0.05 s gives 3 steps,
            // one of 0.01 s gives 1.
            const int steps = static_cast<int>(std::ceil(seconds / kDragStep - 1e-9));
            // The press stands for step 0 and the move after the loop for the last step. With 3
            // steps the loop makes two moves; with 1 it makes none.
            for (int step = 1; step < steps; ++step) {
                const double t = step * kDragStep;
                const float f = static_cast<float>(t / seconds);
                pointer(time + t, Type::POINTER_MOVE, finger, x1 + (x2 - x1) * f, y1 + (y2 - y1) * f);
            }
            // Uses the given end point itself, free of interpolation error. It shares its time
            // with the release, and the stable sort in parse() keeps it first.
            pointer(time + seconds, Type::POINTER_MOVE, finger, x2, y2);
            pointer(time + seconds, Type::POINTER_UP, finger, x2, y2);
        } else if (action == "down" || action == "move" || action == "up" || action == "cancel") {
            expectArguments(tokens, 3, 3, "down|move|up|cancel FINGER X Y");
            if (tokens[2].quoted || tokens[2].text.size() != 1 || tokens[2].text[0] < '0' || tokens[2].text[0] > '9') {
                fail("the finger is a digit from 0 to 9");
            }
            const int finger = tokens[2].text[0] - '0';
            const float x = coordinate(tokens[3]);
            const float y = coordinate(tokens[4]);
            const bool isDown = action == "down";
            // A finger goes down only when up, and moves, lifts or cancels only when down, so a
            // script can't produce a touch sequence out of order.
            if (isDown && _fingerDown[finger]) fail("finger " + tokens[2].text + " is down already");
            if (!isDown && !_fingerDown[finger]) fail("finger " + tokens[2].text + " is not down");
            _fingerDown[finger] = action == "down" || action == "move";
            const Type type = isDown             ? Type::POINTER_DOWN
                              : action == "move" ? Type::POINTER_MOVE
                              : action == "up"   ? Type::POINTER_UP
                                                 : Type::POINTER_CANCEL;
            pointer(time, type, finger, x, y);
        } else if (action == "key" || action == "press" || action == "release") {
            expectArguments(tokens, 1, 1, "key|press|release NAME");
            if (tokens[2].quoted) fail("key names are plain words");
            const KeyCode key = InputScript::keyForName(tokens[2].text);
            if (key == KeyCode::KEY_NONE) fail("unknown key \"" + tokens[2].text + "\"");
            // The two tests overlap for "key", which makes a press and a release at the same time,
            // in that order.
            if (action != "release") keyEvent(time, Type::KEY_DOWN, key);
            if (action != "press") keyEvent(time, Type::KEY_UP, key);
        } else if (action == "text") {
            expectArguments(tokens, 1, 1, "text \"UTF-8 TEXT\"");
            if (!tokens[2].quoted) fail("the text must be in double quotes");
            const std::string& text = tokens[2].text;
            if (text.empty()) fail("the text is empty");
            // Measured after the escapes are resolved, so \n counts as one byte.
            if (text.size() > InputScript::kMaxTextBytes) fail("the text is longer than 256 bytes");
            std::u16string check;
            // The conversion serves only as a validity test; the event carries the UTF-8 text.
            if (!StringUtils::UTF8ToUTF16(text, check)) fail("the text is not valid UTF-8");
            SurfaceEvent event{Type::TEXT};
            event.text = text;
            add(time, std::move(event));
        } else if (action == "tilt") {
            expectArguments(tokens, 3, 3, "tilt X Y Z");
            SurfaceEvent event{Type::TILT};
            event.x = static_cast<float>(number(tokens[2], "x", -InputScript::kMaxTilt, InputScript::kMaxTilt));
            event.y = static_cast<float>(number(tokens[3], "y", -InputScript::kMaxTilt, InputScript::kMaxTilt));
            event.z = static_cast<float>(number(tokens[4], "z", -InputScript::kMaxTilt, InputScript::kMaxTilt));
            add(time, std::move(event));
        } else if (action == "close") {
            expectArguments(tokens, 0, 0, "close");
            add(time, SurfaceEvent{Type::CLOSE});
        } else if (action == "signal") {
            expectArguments(tokens, 1, 1, "signal TERM|INT|HUP|KILL");
            SurfaceEvent event{Type::SIGNAL};
            // The signal's number travels in the field that holds the finger for pointer events.
            event.pointer = signalNamed(tokens[2]);
            add(time, std::move(event));
        } else {
            fail("unknown action \"" + action + "\"");
        }
    }

private:
    static float coordinate(const Token& token) {
        return static_cast<float>(
            number(token, "a position", -InputScript::kMaxCoordinate, InputScript::kMaxCoordinate));
    }

    void pointer(double time, Type type, std::intptr_t finger, float x, float y) {
        SurfaceEvent event{type};
        event.pointer = finger;
        event.x = x;
        event.y = y;
        add(time, std::move(event));
    }

    void keyEvent(double time, Type type, KeyCode key) {
        SurfaceEvent event{type};
        event.key = key;
        add(time, std::move(event));
    }

    // Every action passes through here, so the limit applies to expanded actions, not lines: a
    // drag of 0.05 s counts as five, a press, three moves and a release.
    void add(double time, SurfaceEvent event) {
        if (_actions.size() >= InputScript::kMaxActions) fail("the script makes more than 100000 actions");
        InputScript::Action action;
        action.time = time;
        action.event = std::move(event);
        action.line = _line;
        _actions.push_back(std::move(action));
    }

    std::vector<InputScript::Action>& _actions;
    int _line = 0;
    double _lastTime = 0.0;
    bool _fingerDown[InputScript::kFingers] = {};
};

}  // namespace

// Names are case-sensitive, and KEY_NONE means not found.
EventKeyboard::KeyCode InputScript::keyForName(const std::string& name) {
    static const std::pair<const char*, KeyCode> kNames[] = {
        {"back", KeyCode::KEY_BACK},           {"menu", KeyCode::KEY_MENU},       {"escape", KeyCode::KEY_ESCAPE},
        {"backspace", KeyCode::KEY_BACKSPACE}, {"tab", KeyCode::KEY_TAB},         {"enter", KeyCode::KEY_ENTER},
        {"space", KeyCode::KEY_SPACE},         {"left", KeyCode::KEY_LEFT_ARROW}, {"right", KeyCode::KEY_RIGHT_ARROW},
        {"up", KeyCode::KEY_UP_ARROW},         {"down", KeyCode::KEY_DOWN_ARROW}, {"shift", KeyCode::KEY_SHIFT},
        {"ctrl", KeyCode::KEY_CTRL},           {"alt", KeyCode::KEY_ALT},
    };
    for (const auto& [text, key] : kNames) {
        if (name == text) return key;
    }
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        // Relies on the letter codes being consecutive from KEY_A: "c" is KEY_A + 2. The digits
        // below need the same from KEY_0.
        return static_cast<KeyCode>(static_cast<int>(KeyCode::KEY_A) + (name[0] - 'a'));
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::KEY_0) + (name[0] - '0'));
    }
    return KeyCode::KEY_NONE;
}

// All or nothing: the actions gather in a local list and reach the script only when every line has
// passed. Empty input is valid and gives an empty script. The error text is written only on
// failure, and may be null.
bool InputScript::parse(const char* data, std::size_t size, InputScript* out, std::string* error) {
    auto report = [error](const std::string& message) {
        if (error != nullptr) *error = message;
        return false;
    };
    if (out == nullptr) return report("no script to fill");
    // Cleared ahead of the remaining checks, so that a failure doesn't leave an earlier script's
    // actions behind.
    out->_actions.clear();
    if (data == nullptr && size != 0) return report("no input");
    if (size > kMaxBytes) return report("the script is larger than 1048576 bytes");

    std::vector<Action> actions;
    Parser parser(actions);
    int lineNumber = 0;
    std::size_t start = 0;
    try {
        // The last line needs no newline, and a newline at the very end starts no further line.
        while (start < size) {
            ++lineNumber;
            std::size_t end = start;
            while (end < size && data[end] != '\n') ++end;
            std::string line(data + start, end - start);
            start = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > kMaxLineLength) fail("the line is longer than 1024 bytes");
            for (char c : line) {
                // Unsigned, because a plain char may be negative for the bytes of UTF-8 text,
                // which would then pass for control characters.
                const auto byte = static_cast<unsigned char>(c);
                if ((byte < 0x20 && c != '\t') || byte == 0x7f) fail("a control character");
            }
            parser.parseLine(line, lineNumber);
        }
    } catch (const ScriptError& e) {
        return report("line " + std::to_string(lineNumber) + ": " + e.message);
    }

    // Taps and drags end later than the lines that follow them.
    std::stable_sort(actions.begin(), actions.end(), [](const Action& a, const Action& b) { return a.time < b.time; });
    out->_actions = std::move(actions);
    return true;
}

// When reading fails parse() is never reached, so the script is cleared here to give the same
// result as a parse error.
bool InputScript::load(const std::string& path, InputScript* out, std::string* error) {
    std::string data;
    bool tooLarge = false;
    if (!readRegularFile(path, kMaxBytes, &data, error, &tooLarge)) {
        if (tooLarge && error != nullptr) *error = "the script is larger than " + std::to_string(kMaxBytes) + " bytes";
        if (out != nullptr) out->_actions.clear();
        return false;
    }
    return parse(data.data(), data.size(), out, error);
}

// Actions before the given index keep their places; the rest are merged by time, existing ones
// first on a tie. Both ranges must be sorted already. With times 1, 3, 5, index 1 and new times
// 0.5, 4 the result is 1, 0.5, 3, 4, 5.
void InputScript::merge(const InputScript& more, std::size_t from) {
    from = std::min(from, _actions.size());
    // An offset rather than an iterator, since the insertion may move the storage.
    const auto middle = static_cast<std::ptrdiff_t>(_actions.size());
    _actions.insert(_actions.end(), more._actions.begin(), more._actions.end());
    std::inplace_merge(_actions.begin() + static_cast<std::ptrdiff_t>(from), _actions.begin() + middle, _actions.end(),
                       [](const Action& a, const Action& b) { return a.time < b.time; });
}

// --------------------------------------------------------------- player

InputScriptPlayer::InputScriptPlayer(InputScript script) : _script(std::move(script)) {}

// The first poll sets the script's time zero. Events are added to the list without clearing it,
// and after a long gap all those due come at once, in order.
void InputScriptPlayer::poll(double now, std::vector<SurfaceEvent>& out) {
    if (!_started) {
        _started = true;
        _start = now;
    }
    _elapsed = now - _start;
    // Frames land a hair off the script's times; a microsecond is a tie.
    const double due = _elapsed + 1e-6;
    const auto& actions = _script.actions();
    // With a first poll at 10, an action at 0.5 is handed out by a poll at 10.4999995, as the
    // tolerance lifts 0.4999995 to 0.5000005.
    while (_next < actions.size() && actions[_next].time <= due) {
        out.push_back(actions[_next].event);
        ++_next;
    }
}

// Merging from the next index keeps played actions in front of it. Otherwise an earlier time would
// shift the list and one action would be handed out twice. An action already late comes with the
// next poll.
void InputScriptPlayer::append(const InputScript& more) { _script.merge(more, _next); }

// In the clock of poll(): a first poll at 10 and an action at 0.5 give 10.5. Before the first poll
// the start is unknown, and minus infinity makes the script count as due now.
double InputScriptPlayer::nextActionTime() const {
    if (!_started) return -std::numeric_limits<double>::infinity();
    if (isFinished()) return std::numeric_limits<double>::infinity();
    return _start + _script.actions()[_next].time;
}

}  // namespace engine::platform
