// The lock one copy of the game holds on its save folder: a second holder is
// refused until the first lets go, a program started meanwhile does not
// keep it, and a folder that cannot be made is told as such.
#include "engine/platform/linux/FolderLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/ProgramRun.h"

extern char** environ;

namespace {

using engine::platform::FolderLock;
using Outcome = FolderLock::Outcome;

TEST(FolderLock, OneHolderAtATimeMadeWhenMissingAndNotHandedToChildren) {
    program_run::TempFolder temp;
    const std::string folder = temp / "deep/save/";
    std::string error;
    auto first = std::make_unique<FolderLock>();
    ASSERT_EQ(first->take(folder, &error), Outcome::Held) << error;
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // Another open of the folder, by the same path spelled otherwise.
    FolderLock second;
    EXPECT_EQ(second.take(temp / "deep/./save", &error), Outcome::InUse);
    EXPECT_FALSE(second.isHeld());

    // A program started while the lock is held does not keep it after the
    // holder lets go.
    char sleepWord[] = "sleep";
    char seconds[] = "60";
    char* argv[] = {sleepWord, seconds, nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
    first.reset();
    EXPECT_EQ(second.take(folder, &error), Outcome::Held) << error;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

TEST(FolderLock, AFolderThatCannotBeMadeIsTold) {
    program_run::TempFolder temp;
    std::ofstream(temp / "file") << "x";
    std::string error;
    FolderLock lock;
    EXPECT_EQ(lock.take(temp / "file/save/", &error), Outcome::Failed);
    EXPECT_NE(error.find("cannot make folder " + (temp / "file/save")), std::string::npos) << error;
    EXPECT_FALSE(lock.isHeld());
}

}  // namespace
