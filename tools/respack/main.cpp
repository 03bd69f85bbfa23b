// respack DESCRIPTIONS OUT [--answers-header FILE]: writes the game's
// resource files from their descriptions (resources/README.md).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tools/cmdline/CommandLine.h"
#include "tools/respack/Manifest.h"
#include "tools/respack/Pack.h"

namespace {

// Parses the command line into an Arguments, has makePack build the resource files from the
// strings in it, then writes a manifest for the output folder. The table from respackTable links
// parsing to those strings and supplies the help and usage texts. The exit status is 0 after a
// full run or a help request, 1 when an exception ends the work and 2 when the arguments are
// refused.
struct Arguments {
    std::string descriptions;
    std::string out;
    std::string answersHeader;  // empty: none written
};

// parse fills the strings later through the addresses taken here, so *a has to stay in place while
// the table is used.
cmdline::Table respackTable(Arguments* a) {
    cmdline::Table table;
    table.options = {{"--answers-header", "", "FILE", "also write the puzzles' answers into FILE as C++ constants",
                      "a file name", cmdline::text(&a->answersHeader)}};
    table.positionals = {{"DESCRIPTIONS", "the folder of resource descriptions", cmdline::text(&a->descriptions)},
                         {"OUT", "the folder the resource files are written into", cmdline::text(&a->out)}};
    return table;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    const cmdline::Table table = respackTable(&arguments);
    std::string error;
    switch (cmdline::parse(table, argc, argv, &error)) {
        case cmdline::Outcome::Parsed: break;
        case cmdline::Outcome::Help: std::printf("%s", cmdline::help(argv[0], table).c_str()); return 0;
        case cmdline::Outcome::Refused:
            std::fprintf(stderr, "respack: %s\n%s", error.c_str(), cmdline::usage(argv[0], table).c_str());
            return 2;
    }
    try {
        // An exception here jumps past writeManifest, so a failed pack gets no new manifest.
        const auto result = respack::makePack(arguments.descriptions, arguments.out, arguments.answersHeader);
        std::printf("respack: %d files (%d written, %d removed)\n", result.files, result.changed, result.removed);
        respack::writeManifest(arguments.out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "respack: %s\n", e.what());
        return 1;
    }
    return 0;
}
