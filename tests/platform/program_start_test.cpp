// The program's start and end as a process of its own: one copy on a save
// folder, a scene file it cannot read, a quit signal before the game has
// started, and a limit on the size of the files it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ProgramRun.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using program_run::quote;
using program_run::TempFolder;

constexpr const char* kStartFrame = "ENGINE_FRAME_SIZE=160x284";

// The program started in the background with the variables given, its
// output in files of `folder`; `blocked` signals are blocked in it from the
// start, as a launcher may leave them.
class Background {
public:
    Background(const TempFolder& folder, const std::vector<std::string>& environment,
               const std::vector<std::string>& arguments, const std::vector<int>& blocked = {})
        : _out(folder / "background.out"), _err(folder / "background.err") {
        std::vector<std::string> words{"env"};
        words.insert(words.end(), environment.begin(), environment.end());
        words.emplace_back(ESCAPE_PATH);
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, _out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, _err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t mask;
        sigemptyset(&mask);
        for (const int number : blocked) sigaddset(&mask, number);
        posix_spawnattr_setsigmask(&attributes, &mask);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        // env execs the program in its own process: the pid is the program's.
        if (posix_spawn(&_pid, "/usr/bin/env", &actions, &attributes, argv.data(), environ) != 0) _pid = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Background() {
        if (_pid > 0) {
            kill(_pid, SIGKILL);
            wait();
        }
    }
    pid_t pid() const { return _pid; }
    // The exit status, or 128 and the signal's number, as a shell gives it;
    // -1 when it runs on past the limit.
    int wait(std::chrono::seconds limit = std::chrono::seconds(120)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int raw = 0;
        while (_pid > 0) {
            const pid_t ended = waitpid(_pid, &raw, WNOHANG);
            if (ended == _pid) {
                _pid = -1;
                return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            }
            if (ended < 0 || std::chrono::steady_clock::now() > deadline) return -1;
            // wall clock: another process, polled until it ends.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    std::string out() const { return program_run::readFile(_out); }
    std::string err() const { return program_run::readFile(_err); }

private:
    std::string _out;
    std::string _err;
    pid_t _pid = -1;
};

// Whether the process holds a lock on the folder (the kernel's list of
// locks: "N: FLOCK ADVISORY WRITE PID MAJOR:MINOR:INODE ...").
bool holdsLockOn(pid_t pid, const std::string& folder) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) return false;
    const std::string inode = ":" + std::to_string(info.st_ino) + " ";
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        if (line.find(" " + std::to_string(pid) + " ") != std::string::npos && line.find(inode) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Two copies on one save folder would write their progress over each
// other's. The second stops before it reads or writes the save, with one
// line naming the folder; the lock goes with the first however it ends.
TEST(ProgramStart, ASecondCopyOnASaveFolderInUseStops) {
    TempFolder folder;
    const std::string save = folder / "save/";
    const std::vector<std::string> environment{kStartFrame, "ENGINE_SAVE_DIR=" + save, "ENGINE_WRITABLE_PATH=" + save,
                                               "XDG_DATA_HOME=" + (folder / "data")};
    // In real time, so that it sleeps between its frames while it waits.
    Background first(folder, environment, {"--headless", "--frames", "100000"});
    ASSERT_GT(first.pid(), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!holdsLockOn(first.pid(), save) && std::chrono::steady_clock::now() < deadline) {
        // wall clock: another process, polled until it holds the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(holdsLockOn(first.pid(), save)) << first.err();

    std::string variables;
    for (const std::string& variable : environment) variables += quote(variable) + " ";
    const auto second = program_run::run(ESCAPE_PATH, "--headless --fixed-step --stage 4 --frames 30", variables);
    EXPECT_FALSE(second.timedOut);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "engine: error: the save folder " + save +
                              " is in use by another copy of the game; this one stops (end the other, or set "
                              "ENGINE_SAVE_DIR to another folder)\n");
    EXPECT_EQ(second.out, "");

    // However the first ends, the next copy may play.
    kill(first.pid(), SIGKILL);
    EXPECT_EQ(first.wait(), 128 + SIGKILL);
    const auto third = program_run::run(ESCAPE_PATH, "--headless --fixed-step --stage 4 --frames 3", variables);
    EXPECT_EQ(third.status, 0) << third.err;
    EXPECT_NE(program_run::readFile(save + "UserDefault.plist").find("GameStage4OpenKey"), std::string::npos);
}

// The saves go into the folder the lock holds, not into whatever its path
// names later. A save folder renamed while the game runs, and a new one made
// in its place, may take a second copy; the first copy's later saves go on
// into the renamed folder and never over the second's progress.
TEST(ProgramStart, ASaveFolderRenamedWhileTheGameRunsKeepsItsSaves) {
    TempFolder folder;
    const std::string save = folder / "save/";
    const std::string moved = folder / "moved/";
    const std::string script = PLAYTHROUGH_FOLDER "/stage2.input";
    // The script taps at the whole frame's positions.
    const std::vector<std::string> environment{"ENGINE_SAVE_DIR=" + save, "ENGINE_WRITABLE_PATH=" + save,
                                               "XDG_DATA_HOME=" + (folder / "data")};
    Background first(
        folder, environment,
        {"--headless", "--fixed-step", "--fill-shots-only", "--stage", "2", "--seed", "7", "--input", script});
    ASSERT_GT(first.pid(), 0);
    // Entering stage 2 is its first save; the stage's clear comes at the
    // end of the script. It waits, stopped, while the folder changes.
    const std::string saveFile = save + "UserDefault.plist";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (program_run::readFile(saveFile).find("GameStage2OpenKey") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline && first.wait(std::chrono::seconds(0)) == -1) {
        // wall clock: another process's save, watched from outside.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);
    ASSERT_NE(program_run::readFile(saveFile).find("GameStage2OpenKey"), std::string::npos) << first.err();
    ASSERT_EQ(program_run::readFile(saveFile).find("GameStage3OpenKey"), std::string::npos) << "stopped too late";
    fs::rename(save, moved);
    fs::create_directory(save);

    std::string variables = std::string(kStartFrame) + " ";
    for (const std::string& variable : environment) variables += quote(variable) + " ";
    const auto second = program_run::run(ESCAPE_PATH, "--headless --fixed-step --stage 4 --frames 3", variables);
    EXPECT_EQ(second.status, 0) << second.err;
    ASSERT_NE(program_run::readFile(saveFile).find("GameStage4OpenKey"), std::string::npos) << second.err;

    kill(first.pid(), SIGCONT);
    EXPECT_EQ(first.wait(std::chrono::seconds(300)), 0) << first.err();
    // Each copy's progress is in its own folder, whole.
    const std::string secondSave = program_run::readFile(saveFile);
    EXPECT_NE(secondSave.find("GameStage4OpenKey"), std::string::npos) << secondSave;
    EXPECT_EQ(secondSave.find("GameStage3OpenKey"), std::string::npos) << secondSave;
    const std::string firstSave = program_run::readFile(moved + "UserDefault.plist");
    EXPECT_NE(firstSave.find("GameStage3OpenKey"), std::string::npos) << firstSave;
    EXPECT_EQ(firstSave.find("GameStage4OpenKey"), std::string::npos) << firstSave;
    EXPECT_EQ(program_run::readFile(moved + "UserDefault.plist.synced"), firstSave);
}

// Without a manifest nothing is checked at the start: a scene file missing
// from the pack is found when the game reads it, and stops the run there
// rather than leave the title black for good.
TEST(ProgramStart, AMissingSceneFileStopsTheRunWithoutAManifest) {
    TempFolder folder;
    const fs::path pack = fs::path(folder.path()) / "Resources";
    fs::copy(fs::path(ESCAPE_PATH).parent_path() / "Resources", pack, fs::copy_options::recursive);
    fs::remove(pack / "manifest.txt");
    const std::string title = "CCB/Options/GameTitle.ccbi";
    fs::remove(pack / title);
    const auto run = program_run::run(ESCAPE_PATH, "--headless --fixed-step --frames 100000",
                                      std::string(kStartFrame) + " ENGINE_RESOURCE_ROOT=" + quote(pack.string()));
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string says = "engine: error: scene file " + title +
                             " cannot be read (no such file): the install is broken and the run stops (make the "
                             "resource pack again: target game-resources)";
    EXPECT_TRUE(program_run::hasLine(run.err, says)) << run.err;
    EXPECT_EQ(run.err.find("scene file"), run.err.rfind("scene file")) << run.err;
    // It ended after the title's frame, not at the end of its frames.
    const auto frames = run.out.find("\nframes: ");
    ASSERT_NE(frames, std::string::npos) << run.out;
    EXPECT_LT(std::stoi(run.out.substr(frames + 9)), 1000);
}

// A picture the game needs counts as a scene file does: missing or cut
// short, it stops the run with one line naming it, before a screen can go
// on without it.
TEST(ProgramStart, AnUnreadablePictureStopsTheRunWithoutAManifest) {
    struct Case {
        const char* picture;
        const char* stage;  // the --stage that shows it; empty for the title
        bool cut;           // cut short rather than missing
    };
    const Case cases[] = {
        {"Image/Generated/Options/GameTitle/logo.png", "", false},
        {"Image/Generated/Options/GameTitle/logo.png", "", true},
        {"Image/Generated/Games/Location/Barn/mainStage01/window.png", "--stage 1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + (c.cut ? " cut short" : " missing"));
        TempFolder folder;
        const fs::path pack = fs::path(folder.path()) / "Resources";
        fs::copy(fs::path(ESCAPE_PATH).parent_path() / "Resources", pack, fs::copy_options::recursive);
        fs::remove(pack / "manifest.txt");
        if (c.cut) {
            fs::resize_file(pack / c.picture, fs::file_size(pack / c.picture) / 2);
        } else {
            fs::remove(pack / c.picture);
        }
        const auto run =
            program_run::run(ESCAPE_PATH, std::string("--headless --fixed-step --frames 100000 ") + c.stage,
                             std::string(kStartFrame) + " ENGINE_RESOURCE_ROOT=" + quote(pack.string()));
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string says = "engine: error: picture " + (c.cut ? (pack / c.picture).string() : c.picture) +
                                 " cannot be read (missing, damaged or cut short): the install is broken and the run "
                                 "stops (make the resource pack again: target "
                                 "game-resources)";
        EXPECT_TRUE(program_run::hasLine(run.err, says)) << run.err;
        EXPECT_EQ(run.err.find("engine: error: picture"), run.err.rfind("engine: error: picture")) << run.err;
        const auto frames = run.out.find("frames: ");
        ASSERT_NE(frames, std::string::npos) << run.out;
        EXPECT_LT(std::stoi(run.out.substr(frames + 8)), 1000);
    }
}

// A quit signal the program gets while it starts is acted on as soon as
// its handlers are in, before anything is checked, read or shown: here it
// waits, blocked, from before the program's first instruction.
TEST(ProgramStart, AQuitSignalBeforeTheGameStartsEndsTheRunAtOnce) {
    TempFolder folder;
    // A broken pack: a check made before the signal is heard would say so.
    const fs::path pack = fs::path(folder.path()) / "Resources";
    fs::copy(fs::path(ESCAPE_PATH).parent_path() / "Resources", pack, fs::copy_options::recursive);
    fs::remove(pack / "CCB/Options/GameTitle.ccbi");
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        const auto started = std::chrono::steady_clock::now();
        Background run(folder,
                       {kStartFrame, "ENGINE_RESOURCE_ROOT=" + pack.string(), "ENGINE_SAVE_DIR=" + (folder / "save"),
                        "XDG_DATA_HOME=" + (folder / "data")},
                       {"--headless", "--frames", "100000"}, {number});
        ASSERT_GT(run.pid(), 0);
        kill(run.pid(), number);
        EXPECT_EQ(run.wait(), 0) << run.err();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        EXPECT_EQ(run.err(),
                  "engine: SIG" + std::string(sigabbrev_np(number)) + " before the game started: the run ends\n");
        EXPECT_EQ(run.out(), "");
    }
}

// A quit signal in the middle of the start-up (the GL view made, the
// stage's pictures and shaders on their way) ends the run at once, with the
// one line, and leaves the save on the disk as it was.
TEST(ProgramStart, AQuitSignalDuringTheStartUpEndsTheRunAtOnce) {
    TempFolder folder;
    const std::string save = folder / "save/";
    fs::create_directories(save);
    const std::string before = "<plist><dict><key>GameStageKey</key><integer>5</integer></dict></plist>";
    program_run::writeFile(save + "UserDefault.plist", before);
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        Background run(
            folder,
            {kStartFrame, "ENGINE_STARTUP_TRACE=1", "ENGINE_SAVE_DIR=" + save, "XDG_DATA_HOME=" + (folder / "data")},
            {"--headless", "--stage", "3", "--frames", "100000"});
        ASSERT_GT(run.pid(), 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (run.err().find(" GL view made\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            // wall clock: another process's start-up, read from its output.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_NE(run.err().find(" GL view made\n"), std::string::npos) << run.err();
        kill(run.pid(), number);
        EXPECT_EQ(run.wait(), 0) << run.err();
        const std::string err = run.err();
        EXPECT_TRUE(program_run::hasLine(
            err, "engine: SIG" + std::string(sigabbrev_np(number)) + " before the game started: the run ends"))
            << err;
        EXPECT_EQ(err.find("first frame presented"), std::string::npos) << err;
        EXPECT_EQ(run.out(), "");
        // A temporary file the run was writing may stay; the next start
        // removes it.
        EXPECT_EQ(program_run::readFile(save + "UserDefault.plist"), before);
    }
}

// Past the file-size limit every write the run makes fails. It says which
// file and why, leaves none of them cut or empty, and ends with status 1
// rather than dying of the limit's signal.
TEST(ProgramStart, UnderAFileSizeLimitEveryFailedWriteIsNamed) {
    TempFolder folder;
    const std::string shot = folder / "last.png";
    const std::string log = folder / "frames.tsv";
    const std::string hashes = folder / "hashes.txt";
    const auto run =
        program_run::runLimited("ulimit -f 0", ESCAPE_PATH,
                                "--headless --fixed-step --stage 1 --frames 5 --screenshot " + quote(shot) +
                                    " --frame-log " + quote(log) + " --frame-hashes " + quote(hashes),
                                std::string(kStartFrame) + " ENGINE_SAVE_DIR=" + quote(folder / "save"));
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1) << run.err;
    for (const std::string& says : {"escape: --screenshot: cannot write " + shot + ": File too large",
                                    "escape: --frame-log: cannot write " + log + ": File too large",
                                    "escape: --frame-hashes: cannot write " + hashes + ": File too large"}) {
        EXPECT_TRUE(program_run::hasLine(run.err, says)) << says << "\n" << run.err;
    }
    EXPECT_NE(run.err.find("save file " + (folder / "save") + "/UserDefault.plist not written: "), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    // The save's failure is one line: nothing at the end repeats it.
    EXPECT_EQ(run.err.find("UserDefault.plist"), run.err.rfind("UserDefault.plist")) << run.err;
    EXPECT_EQ(run.err.find("could not all be written"), std::string::npos) << run.err;
    for (const std::string& path : {shot, log, hashes}) EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_NE(run.out.find("\nframes: 5\n"), std::string::npos) << run.out;
}

// With sound on (the sound library's own choice of output, not the tests'
// null one) the sanitized program ends without a leak report: what the
// sound server's client keeps to the end is known, and suppressed.
TEST(ProgramStart, WithSoundOnTheRunEndsWithoutALeakReport) {
    const auto run = program_run::run(
        "/usr/bin/env", "-u ALSOFT_DRIVERS " + quote(ESCAPE_PATH) + " --headless --fixed-step --frames 120",
        kStartFrame);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("LeakSanitizer"), std::string::npos) << run.err;
}

// The software rasteriser's threads are the user's choice where the user
// made one, and otherwise the program's own; the configuration printed at
// the end says which value the driver read and where it came from.
TEST(ProgramStart, TheRasteriserThreadsSettingIsTheUsersOrElseTheProgramsOwn) {
    struct Case {
        const char* unset;
        const char* environment;
        const char* line;
    };
    const Case cases[] = {
        {"-u LP_NUM_THREADS", "", "\tdriver.LP_NUM_THREADS: 0 (set by the program)"},
        {"", "LP_NUM_THREADS=1", "\tdriver.LP_NUM_THREADS: 1 (from the environment)"},
    };
    for (const Case& c : cases) {
        const auto run = program_run::run(
            "/usr/bin/env",
            std::string(c.unset) + " " + program_run::quote(ESCAPE_PATH) + " --headless --fixed-step --frames 1",
            std::string("ENGINE_FRAME_SIZE=160x284 ") + c.environment);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(program_run::hasLine(run.out, c.line)) << run.out;
    }
}

}  // namespace
