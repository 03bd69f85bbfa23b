// The table-driven command line: what is taken, what is refused and why,
// and the usage and help printed from the table.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/cmdline/CommandLine.h"

namespace {

using cmdline::Outcome;
using cmdline::Values;

// What the sample table's setters saw, one "name=value value" entry a call.
struct Seen {
    // Kept in the order the setters ran, options and positionals together, so a test can compare
    // the whole sequence with the command line it gave.
    std::vector<std::string> calls;
};

// The setter keeps the bare pointer, so the Seen has to outlive every parse of the table. It
// accepts whatever it gets, so a refusal of an option recorded this way, such as "--pair x", comes
// from the parser's own count of values.
cmdline::Setter record(Seen* seen, const std::string& name) {
    return [seen, name](Values values, std::string*) {
        std::string call = name + "=";
        // Values are joined by single spaces: "x" and "y" for --pair give "pair=x y", and an
        // option without values leaves just "quiet=".
        for (std::size_t i = 0; i < values.size(); ++i) call += (i ? " " : "") + std::string(values[i]);
        seen->calls.push_back(call);
        return true;
    };
}

cmdline::Table sampleTable(Seen* seen) {
    cmdline::Table table;
    table.options = {
        {"--quiet", "-q", "", "say less", "", record(seen, "quiet")},
        {"--size", "", "N", "how many", "a whole number from 1 to 9",
         [seen](Values values, std::string*) {
             // Both "0" and "3x" end in false with no message set. The refusal the tests then
             // expect is put together from the option's name and the "a whole number from 1 to 9"
             // text of its row. Nothing is recorded for a refused value.
             int n = 0;
             if (!cmdline::wholeNumber(values[0], 1, 9, &n)) return false;
             seen->calls.push_back("size=" + std::to_string(n));
             return true;
         }},
        {"--pair", "", "LEFT RIGHT", "two words", "", record(seen, "pair")},
        {"--mode", "", "MODE", "one of two", "fast or slow",
         [seen](Values values, std::string* error) {
             const std::string mode = values[0];
             // This sets a message and still falls through to the refusal below. "odd" is
             // therefore reported in the setter's own words, while "any" leaves the error alone
             // and gets "--mode takes fast or slow".
             if (mode == "odd") *error = "--mode: \"odd\" is not a mode";
             if (mode != "fast" && mode != "slow") return false;
             seen->calls.push_back("mode=" + mode);
             return true;
         }},
    };
    table.positionals = {{"IN", "read from", record(seen, "IN")},
                         {"OUT", "write to", [seen](Values values, std::string*) {
                              // An empty argument holds only its terminator. It still counts as
                              // given, so the expected message is that "" cannot be taken as OUT,
                              // not that OUT is missing.
                              if (values[0][0] == '\0') return false;
                              seen->calls.push_back("OUT=" + std::string(values[0]));
                              return true;
                          }}};
    return table;
}

struct Result {
    Outcome outcome;
    std::string error;
    std::vector<std::string> calls;
};

Result run(std::vector<const char*> arguments) {
    // The parser is handed an argument list shaped like main's, with the program name first. The
    // count passed below is taken after this insertion and includes it.
    arguments.insert(arguments.begin(), "tool");
    Seen seen;
    Result result{Outcome::Parsed, "", {}};
    // The table is a temporary that lives until the parse returns, and its setters write into the
    // local Seen. The calls are copied out afterwards, so the Result depends on neither.
    result.outcome =
        cmdline::parse(sampleTable(&seen), static_cast<int>(arguments.size()), arguments.data(), &result.error);
    result.calls = seen.calls;
    return result;
}

TEST(CommandLine, TakesOptionsAndPositionalsInAnyOrder) {
    const struct {
        std::vector<const char*> arguments;
        std::vector<std::string> calls;
    } cases[] = {
        {{"a", "b"}, {"IN=a", "OUT=b"}},
        {{"--quiet", "a", "--size", "3", "b"}, {"quiet=", "IN=a", "size=3", "OUT=b"}},
        {{"a", "b", "-q", "--pair", "x", "y"}, {"IN=a", "OUT=b", "quiet=", "pair=x y"}},
        // A value is taken as it comes, even when it looks like an option.
        {{"--pair", "--quiet", "-", "a", "b"}, {"pair=--quiet -", "IN=a", "OUT=b"}},
        // An option given twice is handed over twice: its setter decides.
        {{"--size", "1", "--size", "9", "a", "b"}, {"size=1", "size=9", "IN=a", "OUT=b"}},
    };
    for (const auto& c : cases) {
        const Result r = run(c.arguments);
        EXPECT_EQ(r.outcome, Outcome::Parsed) << r.error;
        // The order is compared too: setters must run as the arguments stand, not options first
        // and positionals later.
        EXPECT_EQ(r.calls, c.calls);
    }
}

TEST(CommandLine, RefusesNamingTheArgumentAtFault) {
    // The message, then the arguments that earn it.
    const struct {
        const char* error;
        std::vector<const char*> arguments;
    } cases[] = {
        {"--size takes a whole number from 1 to 9", {"--size"}},
        {"--size takes a whole number from 1 to 9", {"a", "b", "--size"}},
        {"--size takes a whole number from 1 to 9", {"--size", "0", "a", "b"}},
        {"--size takes a whole number from 1 to 9", {"--size", "3x", "a", "b"}},
        {"--pair takes LEFT RIGHT", {"--pair", "x"}},
        {"--mode: \"odd\" is not a mode", {"--mode", "odd", "a", "b"}},
        {"--mode takes fast or slow", {"--mode", "any", "a", "b"}},
        {"unknown option or stray argument: --loud", {"--loud", "a", "b"}},
        {"unknown option or stray argument: -", {"-", "a", "b"}},
        {"unknown option or stray argument: --quiet=yes", {"--quiet=yes", "a", "b"}},
        {"unknown option or stray argument: c", {"a", "b", "c"}},
        {"missing IN", {}},
        {"missing OUT", {"a"}},
        {"cannot take \"\" as OUT", {"a", ""}},
    };
    for (const auto& c : cases) {
        const Result r = run(c.arguments);
        EXPECT_EQ(r.outcome, Outcome::Refused) << c.error;
        // One side is a std::string, so this compares the text and not two pointers.
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(CommandLine, HelpEndsTheParseWhereItStands) {
    // Neither IN nor OUT is given, yet the outcome is Help: the check for missing positionals must
    // not come before it.
    EXPECT_EQ(run({"--help"}).outcome, Outcome::Help);
    // What follows the help is not read; what comes before it is.
    const Result after = run({"-q", "-h", "--loud"});
    EXPECT_EQ(after.outcome, Outcome::Help);
    EXPECT_EQ(after.calls, std::vector<std::string>{"quiet="});
    // Arguments are read from left to right, so the unknown option is refused before the help is
    // reached.
    EXPECT_EQ(run({"--loud", "--help"}).outcome, Outcome::Refused);
    // As a value it is only a value.
    EXPECT_EQ(run({"--pair", "--help", "-h", "a", "b"}).outcome, Outcome::Parsed);
}

TEST(CommandLine, UsageWrapsWholeItemsUnderTheProgramName) {
    Seen seen;
    cmdline::Table table = sampleTable(&seen);
    // Twelve more items of 18 or 19 characters cannot fit in one line of 100, which forces the
    // wrapping. Their setters stay empty because printing the usage calls none.
    for (int i = 0; i < 12; ++i) table.options.push_back({"--option-" + std::to_string(i), "", "VALUE", "", "", {}});
    const std::string usage = cmdline::usage("tool", table);

    std::istringstream lines(usage);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) all.push_back(line);
    ASSERT_GT(all.size(), 1u) << usage;
    // A search backwards from position 0 can only match at the very start, so this asks whether
    // the line begins with the text.
    EXPECT_EQ(all[0].rfind("usage: tool [--quiet] [--size N] [--pair LEFT RIGHT]", 0), 0u) << usage;
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_LE(all[i].size(), 100u) << all[i];
        if (i > 0) {
            // The twelve spaces are the width of "usage: tool ", so wrapped items line up under
            // the first one. A line that must open with "[--option-" also shows that no item was
            // split before its VALUE.
            EXPECT_EQ(all[i].rfind("            [--option-", 0), 0u) << all[i];
        }
    }
    EXPECT_EQ(all.back().substr(all.back().size() - 7), " IN OUT");
}

TEST(CommandLine, HelpListsEveryRowInAColumn) {
    Seen seen;
    const std::string help = cmdline::help("tool", sampleTable(&seen));
    EXPECT_EQ(help.rfind(cmdline::usage("tool", sampleTable(&seen)) + "\n", 0), 0u) << help;
    // Descriptions start in column 21: two spaces, the 17 characters of the widest name, "--pair
    // LEFT RIGHT", and two more spaces. The -h row is not in the sample table; the help adds it.
    for (const char* row :
         {"  IN                 read from\n", "  OUT                write to\n", "  -q, --quiet        say less\n",
          "  --pair LEFT RIGHT  two words\n", "  -h, --help         print this and stop\n"}) {
        EXPECT_NE(help.find(row), std::string::npos) << row << "\n" << help;
    }
}

}  // namespace
