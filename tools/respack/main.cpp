// respack DESCRIPTIONS OUT [--answers-header FILE]: writes the game's
// resource files from their descriptions (resources/README.md).
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "tools/respack/Manifest.h"
#include "tools/respack/Pack.h"

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--answers-header") == 0)) {
        std::fprintf(stderr, "usage: %s DESCRIPTIONS OUT [--answers-header FILE]\n", argv[0]);
        return 2;
    }
    try {
        const auto result = respack::makePack(argv[1], argv[2], argc == 5 ? argv[4] : "");
        std::printf("respack: %d files (%d written, %d removed)\n", result.files, result.changed, result.removed);
        respack::writeManifest(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "respack: %s\n", e.what());
        return 1;
    }
    return 0;
}
