// The resource check as the program runs it at start-up: a manifest that is
// not a plain list is said and refused without waiting or reading without
// end, a bad line is skipped while the rest is checked, and the sizes'
// verdict on a broken install.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "engine/core/ResourceManifest.h"
#include "platform/ProgramRun.h"
#include "proj.linux/ResourceCheck.h"
#include "support/LogRecorder.h"

namespace {

namespace fs = std::filesystem;

// A manifest line for a file of that size and, by default, of bytes that
// hash to anything but what it says.
std::string lineFor(const std::string& path, std::size_t size, std::uint64_t hash = 0) {
    return engine::formatManifest({{path, size, hash}});
}

// Runs the check with a time limit: a manifest that makes it wait fails
// the case instead of hanging the suite, and is then let go by opening the
// FIFO's other end. Whether the install is whole.
bool checkWithin(ResourceCheck* check, const fs::path& manifest, const std::string& what) {
    auto checked = std::async(std::launch::async, [check] {
        check->start();
        return check->finish();
    });
    if (checked.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
        ADD_FAILURE() << what << ": the check waits on the manifest";
        const int fd = ::open(manifest.c_str(), O_WRONLY);
        if (fd >= 0) ::close(fd);
    }
    return checked.get();
}

TEST(ResourceCheck, AManifestItCannotTrustIsSaidAndWhatCanBeCheckedIsChecked) {
    const struct {
        const char* what;
        std::function<void(const fs::path& pack, const fs::path& manifest)> make;
        bool whole;                      // what finish() answers
        std::vector<std::string> says;   // in the log, each on some line
        std::vector<std::string> never;  // nowhere in the log
    } cases[] = {
        {"a FIFO",
         [](const fs::path&, const fs::path& manifest) { ASSERT_EQ(mkfifo(manifest.c_str(), 0600), 0); },
         true,
         {"error: ", "manifest.txt is not a regular file: the resource files are not checked"},
         {}},
        {"a link to an endless device",
         [](const fs::path&, const fs::path& manifest) { fs::create_symlink("/dev/zero", manifest); },
         true,
         {"error: ", "manifest.txt is not a regular file: the resource files are not checked"},
         {}},
        {"past the cap, listing a missing file",
         [](const fs::path&, const fs::path& manifest) {
             std::string text;
             while (text.size() <= ResourceCheck::kMaxManifestBytes) text += lineFor("gone.png", 10);
             program_run::writeFile(manifest, text);
         },
         true,
         {"manifest.txt is larger than 4194304 bytes: the resource files are not checked"},
         {"gone.png"}},
        {"empty",
         [](const fs::path&, const fs::path& manifest) { program_run::writeFile(manifest, std::string()); },
         true,
         {"warning: ", "manifest.txt lists no files to check: the resource files are not checked"},
         {}},
        {"a bad line before one for a missing file",
         [](const fs::path&, const fs::path& manifest) {
             program_run::writeFile(manifest, "\x1b[2J garbage\n" + lineFor("gone.png", 10));
         },
         false,
         {"manifest.txt: line 1: is not SIZE HASH PATH: \\x1b[2J garbage; the other lines are checked",
          "): gone.png: missing"},
         {"\x1b"}},
        {"paths out of the folder to a file of another size",
         [](const fs::path& pack, const fs::path& manifest) {
             program_run::writeFile((pack.parent_path() / "outside.png").string(), std::string(5, 'x'));
             program_run::writeFile(manifest, lineFor("../outside.png", 10) +
                                                  lineFor((pack.parent_path() / "outside.png").string(), 10) +
                                                  lineFor("here.png", 3, engine::hashResourceBytes("abc", 3)));
             program_run::writeFile((pack / "here.png").string(), std::string("abc"));
         },
         true,
         {"manifest.txt: line 1: leads out of the folder: 10 0000000000000000 ../outside.png",
          "manifest.txt: line 2: leads out of"},
         {"bytes where", "missing or damaged"}},
    };
    for (const auto& c : cases) {
        program_run::TempFolder folder;
        const fs::path pack = fs::path(folder.path()) / "Resources";
        fs::create_directories(pack);
        const fs::path manifest = pack / engine::kResourceManifestName;
        c.make(pack, manifest);
        testing_support::LogRecorder log;
        ResourceCheck check(pack.string());
        EXPECT_EQ(checkWithin(&check, manifest, c.what), c.whole) << c.what;
        EXPECT_EQ(check.broken(), !c.whole) << c.what;
        std::string all;
        for (const std::string& line : log.lines()) all += line;
        for (const std::string& text : c.says) EXPECT_NE(all.find(text), std::string::npos) << c.what << "\n" << all;
        for (const std::string& text : c.never) EXPECT_EQ(all.find(text), std::string::npos) << c.what << "\n" << all;
    }
}

}  // namespace
