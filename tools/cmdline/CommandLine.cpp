/*
 * Walks argv against a table of rows, letting each row's setter write straight into a field the
 * caller owns, and prints the usage and help from the same rows. The parse loop looks each
 * argument up as an option first and takes it as a positional only when that fails. The number of
 * words in a row's values text decides how many arguments the option consumes, so that text steers
 * the parser as well as the help. Setters run as their arguments are met, so fields set before a
 * refusal or a help request keep their new values.
 */
#include "tools/cmdline/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace cmdline {

namespace {

constexpr std::size_t kUsageWidth = 100;

// Counts runs of characters between spaces, so repeated or trailing spaces add nothing: "SECONDS
// DIR" gives 2 and an empty text gives 0.
std::size_t wordCount(const std::string& text) {
    std::size_t count = 0;
    bool inWord = false;
    for (const char c : text) {
        const bool space = c == ' ';
        if (!space && !inWord) ++count;
        inWord = !space;
    }
    return count;
}

const Option* find(const Table& table, const std::string& arg) {
    for (const Option& option : table.options) {
        if (option.name == arg || (!option.shortName.empty() && option.shortName == arg)) return &option;
    }
    return nullptr;
}

std::string takesMessage(const Option& option) {
    return option.name + " takes " + (option.takes.empty() ? option.values : option.takes);
}

bool refuse(std::string* error, std::string message) {
    *error = std::move(message);
    return false;
}

// On success *i is left on the last value taken, and the loop in parse steps past it. On a refusal
// *i does not move.
bool takeOption(const Option& option, int argc, const char* const* argv, int* i, std::string* error) {
    const std::size_t count = wordCount(option.values);
    // Counts what is left after the option itself: with argc 4 and the option at 2, one word
    // remains, so a row wanting two is refused before the span is made.
    if (static_cast<std::size_t>(argc - *i - 1) < count) return refuse(error, takesMessage(option));
    const Values values(argv + *i + 1, count);
    std::string message;
    if (option.set && !option.set(values, &message)) {
        return refuse(error, message.empty() ? takesMessage(option) : message);
    }
    *i += static_cast<int>(count);
    return true;
}

std::string label(const Option& option) {
    std::string text = option.shortName.empty() ? option.name : option.shortName + ", " + option.name;
    if (!option.values.empty()) text += " " + option.values;
    return text;
}

}  // namespace

Outcome parse(const Table& table, int argc, const char* const* argv, std::string* error) {
    std::size_t positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Tested before the table, so a row spelled -h or --help is never reached. As the value of
        // an earlier option the same word is consumed there and asks for no help.
        if (arg == "--help" || arg == "-h") return Outcome::Help;
        if (const Option* option = find(table, arg)) {
            if (!takeOption(*option, argc, argv, &i, error)) return Outcome::Refused;
            continue;
        }
        // The second test also keeps the index below within the positionals.
        if (arg.starts_with("-") || positional == table.positionals.size()) {
            *error = "unknown option or stray argument: " + arg;
            return Outcome::Refused;
        }
        const Positional& wanted = table.positionals[positional++];
        std::string message;
        if (wanted.set && !wanted.set(Values(argv + i, 1), &message)) {
            *error = message.empty() ? "cannot take \"" + arg + "\" as " + wanted.name : message;
            return Outcome::Refused;
        }
    }
    if (positional < table.positionals.size()) {
        *error = "missing " + table.positionals[positional].name;
        return Outcome::Refused;
    }
    return Outcome::Parsed;
}

std::string usage(const std::string& program, const Table& table) {
    std::vector<std::string> items;
    for (const Option& option : table.options) {
        items.push_back("[" + option.name + (option.values.empty() ? "" : " " + option.values) + "]");
    }
    for (const Positional& positional : table.positionals) items.push_back(positional.name);

    const std::string head = "usage: " + program;
    const std::string indent(head.size(), ' ');
    std::string text = head;
    std::size_t lineLength = head.size();
    for (const std::string& item : items) {
        // An item is never broken, and the first one always follows the name.
        if (lineLength > head.size() && lineLength + 1 + item.size() > kUsageWidth) {
            text += "\n" + indent;
            lineLength = indent.size();
        }
        text += " " + item;
        lineLength += 1 + item.size();
    }
    return text + "\n";
}

std::string help(const std::string& program, const Table& table) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Positional& positional : table.positionals) rows.emplace_back(positional.name, positional.help);
    for (const Option& option : table.options) rows.emplace_back(label(option), option.help);
    rows.emplace_back("-h, --help", "print this and stop");

    std::size_t column = 0;
    for (const auto& row : rows) column = std::max(column, row.first.size());
    std::string text = usage(program, table) + "\n";
    for (const auto& [name, line] : rows) {
        // The column is the longest name, so the subtraction cannot wrap below zero; the longest
        // row gets just the two spaces.
        text += "  " + name + std::string(column - name.size() + 2, ' ') + line + "\n";
    }
    return text;
}

bool wholeNumber(const char* text, int low, int high, int* out) {
    const char* end = text + std::strlen(text);
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text, end, value);
    // Empty text and values too big for an int come back in ec, while "12x" stops with ptr short
    // of the end. *out is written only on success.
    if (ec != std::errc() || ptr != end || value < low || value > high) return false;
    *out = value;
    return true;
}

Setter flag(bool* field) {
    // The assignment yields true, which is also the setter's answer. The captured pointer means
    // the field must outlive the setter.
    return [field](Values, std::string*) { return *field = true; };
}

Setter text(std::string* field) {
    // Reads values[0], so the row needs at least one word in its values text.
    return [field](Values values, std::string*) {
        *field = values[0];
        return true;
    };
}

Setter nonEmptyText(std::string* field) {
    return [field](Values values, std::string*) {
        if (values[0][0] == '\0') return false;
        *field = values[0];
        return true;
    };
}

Setter number(int* field, int low, int high) {
    return [=](Values values, std::string*) { return wholeNumber(values[0], low, high, field); };
}

}  // namespace cmdline
