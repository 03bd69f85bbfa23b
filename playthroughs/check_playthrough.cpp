// check-playthrough SCRIPT LOG SAVE_FOLDER: checks what a play-through's
// script expects of its run, in comment lines the script parser skips:
//
//   #expect-log TEXT          a line of LOG (the run's standard error) holds TEXT
//   #expect-save KEY VALUE    the user-defaults file in SAVE_FOLDER holds KEY
//                             with VALUE (a number, true or false, or text)
//
// Prints one line for each expectation that is not met. Exit status: 0 when
// all are met, 1 when one is not, 2 for a bad command line, an unreadable
// script or log, or an expectation it does not know.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/FileUtils.h"
#include "engine/core/Value.h"
#include "engine/platform/linux/RegularFile.h"
#include "engine/platform/linux/UserDefaultStoreLinux.h"

namespace {

constexpr std::size_t kMaxBytes = 64u << 20;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool parseNumber(const std::string& text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && std::isfinite(*out);
}

// Whether a saved value is the one a script line wrote down. The property
// list keeps true and false as 1 and 0, as the user defaults read them back.
bool sameValue(const engine::Value& saved, const std::string& expected) {
    using Type = engine::Value::Type;
    const Type type = saved.getType();
    if (type == Type::STRING) return expected == saved.asString();
    const bool numeric = type == Type::BOOLEAN || type == Type::BYTE || type == Type::INTEGER || type == Type::FLOAT ||
                         type == Type::DOUBLE;
    if (!numeric) return false;
    if (expected == "true" || expected == "false") {
        return type != Type::FLOAT && type != Type::DOUBLE && saved.asBool() == (expected == "true");
    }
    double number = 0.0;
    return parseNumber(expected, &number) &&
           std::fabs(number - saved.asDouble()) <= 1e-6 * std::fmax(1.0, std::fabs(number));
}

// A saved value as a script line would write it.
std::string describe(const engine::Value& saved) {
    using Type = engine::Value::Type;
    switch (saved.getType()) {
        case Type::STRING: return saved.asString();
        case Type::BOOLEAN: return saved.asBool() ? "true" : "false";
        case Type::BYTE:
        case Type::INTEGER: return std::to_string(saved.asInt());
        case Type::FLOAT:
        case Type::DOUBLE: {
            char text[32];
            std::snprintf(text, sizeof text, "%.9g", saved.asDouble());
            return text;
        }
        case Type::VECTOR: return "a list";
        default: return "a dictionary";
    }
}

class Checker {
public:
    Checker(std::vector<std::string> log, engine::ValueMap saved) : _log(std::move(log)), _saved(std::move(saved)) {}

    // False for an expectation that cannot be checked at all.
    bool check(const std::string& line, int lineNumber) {
        _where = "line " + std::to_string(lineNumber) + ": ";
        if (startsWith(line, "#expect-log ")) {
            expectLog(line.substr(12));
        } else if (startsWith(line, "#expect-save ")) {
            const std::string rest = line.substr(13);
            const auto space = rest.find(' ');
            if (space == std::string::npos || space == 0) return unknown(line);
            expectSave(rest.substr(0, space), rest.substr(space + 1));
        } else if (startsWith(line, "#expect")) {
            return unknown(line);
        }
        return true;
    }
    int unmet() const { return _unmet; }

private:
    void expectLog(const std::string& text) {
        for (const std::string& logged : _log) {
            if (logged.find(text) != std::string::npos) return;
        }
        fail("no log line holds \"" + text + "\"");
    }

    void expectSave(const std::string& key, const std::string& value) {
        const auto it = _saved.find(key);
        if (it == _saved.end()) {
            fail("the save holds no " + key + " (expected " + value + ")");
        } else if (!sameValue(it->second, value)) {
            fail("the save holds " + key + " = " + describe(it->second) + ", not " + value);
        }
    }

    bool unknown(const std::string& line) {
        std::fprintf(stderr, "check-playthrough: %sunknown expectation: %s\n", _where.c_str(), line.c_str());
        return false;
    }

    void fail(const std::string& message) {
        std::printf("%s%s\n", _where.c_str(), message.c_str());
        ++_unmet;
    }

    std::vector<std::string> _log;
    engine::ValueMap _saved;
    std::string _where;
    int _unmet = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: check-playthrough SCRIPT LOG SAVE_FOLDER\n");
        return 2;
    }
    std::string script;
    std::string log;
    std::string error;
    if (!engine::platform::readRegularFile(argv[1], kMaxBytes, &script, &error) ||
        !engine::platform::readRegularFile(argv[2], kMaxBytes, &log, &error)) {
        std::fprintf(stderr, "check-playthrough: %s\n", error.c_str());
        return 2;
    }
    // No save file (the run saved nothing) reads as an empty save.
    const std::string save = std::string(argv[3]) + "/" + engine::UserDefaultStoreLinux::kFileName;
    Checker checker(linesOf(log), engine::FileUtils::getInstance()->getValueMapFromFile(save));
    int lineNumber = 0;
    for (const std::string& line : linesOf(script)) {
        if (!checker.check(line, ++lineNumber)) return 2;
    }
    return checker.unmet() == 0 ? 0 : 1;
}
