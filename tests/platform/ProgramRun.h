#pragma once

// Runs a program of the build as a process of its own, the way a person or
// a script would, with a time limit so that a program that waits forever
// fails the test instead of hanging it.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace program_run {

// A fresh folder under the system's temporary folder, removed with all it
// holds at the end of the scope.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "program_run_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) _path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!_path.empty()) std::filesystem::remove_all(_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return _path; }
    std::string operator/(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

inline std::string quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes the bytes (any contiguous container of chars or bytes) as the file.
template <class Bytes>
void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Run {
    int status = -1;  // the exit status; -1 when killed or not started
    bool timedOut = false;
    std::string out;
    std::string err;
};

// The program's save and data folders in a fresh folder: one copy of the
// game runs on a save folder at a time, and runs side by side (the test
// shards) must neither meet there nor touch the user's own save. An
// environment given after it names other folders.
inline std::string freshSaveEnvironment(const TempFolder& folder) {
    return "ENGINE_SAVE_DIR=" + quote(folder / "save/") + " ENGINE_WRITABLE_PATH=" + quote(folder / "save/") +
           " XDG_DATA_HOME=" + quote(folder / "data");
}

// The run's status (-1 when it did not end by itself) and its output.
inline Run finish(int status, const TempFolder& folder) {
    Run result;
    result.status = status;
    // timeout's own status when it had to stop the program.
    result.timedOut = result.status == 124 || result.status == 137;
    result.out = readFile(folder / "out");
    result.err = readFile(folder / "err");
    return result;
}

// Runs "ENVIRONMENT PROGRAM ARGUMENTS" (arguments already quoted where they
// need it) through the shell, with nothing on standard input, and keeps
// standard output and standard error apart.
inline Run run(const std::string& program, const std::string& arguments, const std::string& environment = "",
               int seconds = 60) {
    TempFolder folder;
    const std::string command = "timeout -k 5 " + std::to_string(seconds) + " env " + freshSaveEnvironment(folder) +
                                " " + environment + " " + quote(program) + " " + arguments + " </dev/null >" +
                                quote(folder / "out") + " 2>" + quote(folder / "err");
    const int raw = std::system(command.c_str());
    return finish(raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, folder);
}

// The same, with the shell command `limits` (such as "ulimit -f 0") run in
// the program's own process before it starts. Its output goes through
// pipes, which a limit on files does not bind.
inline Run runLimited(const std::string& limits, const std::string& program, const std::string& arguments,
                      const std::string& environment = "", int seconds = 60) {
    TempFolder folder;
    const std::string started = "timeout -k 5 " + std::to_string(seconds) + " sh -c " +
                                quote(limits + "; exec \"$@\"") + " sh env " + freshSaveEnvironment(folder) + " " +
                                environment + " " + quote(program) + " " + arguments;
    const std::string command = "{ { " + started + " </dev/null 2>&3; echo $? >" + quote(folder / "status") +
                                "; } | cat >" + quote(folder / "out") + "; } 3>&1 | cat >" + quote(folder / "err");
    const int ignored = std::system(command.c_str());
    static_cast<void>(ignored);
    // The shell's number for the status: 128 and more for a signal.
    const std::string status = readFile(folder / "status");
    return finish(status.empty() ? -1 : std::stoi(status), folder);
}

inline bool hasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

}  // namespace program_run
