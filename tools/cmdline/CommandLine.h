#pragma once

// The command line of the program and the tools, read from a table: each
// option is one row (its spelling, what follows it, a line of help and what
// it sets), so that adding an option is adding a row, and --help is printed
// from the same rows the parser reads.

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace cmdline {

// The words that follow an option, or a positional argument alone.
using Values = std::span<const char* const>;

// Stores the values. False refuses them: with *error set, that text is the
// message; left empty, the option's own "takes" text is.
using Setter = std::function<bool(Values values, std::string* error)>;

struct Option {
    std::string name;       // "--frames"
    std::string shortName;  // "-f", or empty
    // The words that follow, as the usage shows them ("N", "SECONDS DIR");
    // as many values are taken as there are words. Empty: a switch.
    std::string values;
    std::string help;
    // What the option takes, for the message when its values are missing or
    // refused: "--frames takes <takes>". Empty: the words above.
    std::string takes;
    Setter set;
};

struct Positional {
    std::string name;  // "FILE.ccbi"
    std::string help;
    Setter set;
};

// Positionals are required, in order; anything after them is refused.
struct Table {
    std::vector<Option> options;
    std::vector<Positional> positionals;
};

enum class Outcome {
    Parsed,
    Help,     // --help or -h: the parse ends there, what follows is not read
    Refused,  // *error names the argument at fault
};

// Reads argv[1] onwards. Values are taken as they come, even when they
// start with "-", so that a file may be called that. An argument that
// starts with "-" and is no option is refused, as is one more positional
// than the table has.
Outcome parse(const Table& table, int argc, const char* const* argv, std::string* error);

// "usage: PROGRAM [--opt VALUE]... POSITIONAL...", wrapped under itself.
std::string usage(const std::string& program, const Table& table);

// The usage, then a line for each positional and each option with its help.
std::string help(const std::string& program, const Table& table);

// Whole numbers in decimal, nothing before or after, within [low, high].
bool wholeNumber(const char* text, int low, int high, int* out);

// Setters for the common rows: a switch turns the field on; a value is kept
// as it is, or refused when empty; a number is whole and within [low, high].
Setter flag(bool* field);
Setter text(std::string* field);
Setter nonEmptyText(std::string* field);
Setter number(int* field, int low, int high);

}  // namespace cmdline
