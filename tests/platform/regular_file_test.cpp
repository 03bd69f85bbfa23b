// Whole-file reads with a size cap: a file over the cap is refused from its
// size, before any of it is read; only a file that gives no size is read to
// the cap to tell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "engine/platform/linux/RegularFile.h"
#include "platform/ProgramRun.h"
#include "support/BytesRead.h"

namespace {

using engine::platform::readRegularFile;

using testing_support::bytesReadSoFar;

TEST(RegularFile, AFileOverTheCapIsRefusedUnread) {
    program_run::TempFolder dir;
    const std::string path = dir / "huge.ccbi";
    constexpr std::size_t kCap = 256u << 20;
    {
        // A gigabyte that takes no room on the disk.
        std::ofstream(path).put('x');
        ASSERT_EQ(truncate(path.c_str(), std::int64_t{1} << 30), 0);
    }
    const std::uint64_t before = bytesReadSoFar();
    std::string out = "left over";
    std::string error;
    bool tooLarge = false;
    EXPECT_FALSE(readRegularFile(path, kCap, &out, &error, &tooLarge));
    EXPECT_LT(bytesReadSoFar() - before, 4096u) << "the cap was read before the file was refused";
    EXPECT_TRUE(tooLarge);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(error, path + " is larger than 268435456 bytes");
}

TEST(RegularFile, ReadsWholeFilesUpToTheCap) {
    program_run::TempFolder dir;
    const struct Case {
        const char* name;
        std::string path;
        std::size_t cap;
        bool read;
    } cases[] = {
        {"empty", dir / "empty", 4, true},
        {"at the cap", dir / "four", 4, true},
        {"a byte over", dir / "five", 4, false},
        // Files the kernel makes up as they are read say they hold nothing.
        {"no size, within the cap", "/proc/self/stat", 64 << 10, true},
        {"no size, over the cap", "/proc/self/stat", 4, false},
    };
    program_run::writeFile(dir / "empty", std::string());
    program_run::writeFile(dir / "four", std::string("1234"));
    program_run::writeFile(dir / "five", std::string("12345"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        std::string error;
        bool tooLarge = !c.read;
        EXPECT_EQ(readRegularFile(c.path, c.cap, &out, &error, &tooLarge), c.read) << error;
        EXPECT_EQ(tooLarge, !c.read);
        if (c.read && c.path.rfind("/proc/", 0) == 0) {
            // Made up again at each read: one whole line.
            EXPECT_FALSE(out.empty());
            EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
        } else if (c.read) {
            EXPECT_EQ(out, program_run::readFile(c.path));
        } else {
            EXPECT_EQ(error, c.path + " is larger than 4 bytes");
            EXPECT_TRUE(out.empty());
        }
    }
    // The flag is only for size: other failures leave it clear.
    std::string out;
    std::string error;
    bool tooLarge = true;
    EXPECT_FALSE(readRegularFile(dir / "missing", 4, &out, &error, &tooLarge));
    EXPECT_FALSE(tooLarge);
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

}  // namespace
