#pragma once

// A console on a running stage, with a connected socket pair standing in
// for a client: the console writes to one end, the test reads the other.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "StageFixture.h"
#include "engine/scene/Console.h"
#include "engine/scene/Scene.h"

namespace consoletest {

class ConsoleFixture : public stagetest::StageFixture {
protected:
    void SetUp() override {
        StageFixture::SetUp();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        // Replies are read as far as they go, without waiting for more.
        fcntl(fds[1], F_SETFL, O_NONBLOCK);
        console = director->getConsole();
        ASSERT_NE(console, nullptr);
    }
    void TearDown() override {
        if (fds[0] >= 0) close(fds[0]);
        if (fds[1] >= 0) close(fds[1]);
        StageFixture::TearDown();
    }

    // Runs the command with its argument text, as a transport would after
    // taking the command word and the space after it.
    void run(const std::string& name, const std::string& args = "") {
        auto found = console->getCommands().find(name);
        ASSERT_NE(found, console->getCommands().end()) << name;
        found->second.callback(fds[0], args);
    }

    // Everything the console has written so far, zero bytes included.
    std::string reply() {
        std::string text;
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(fds[1], buffer, sizeof(buffer));
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    // The client side writes what the console will read.
    void clientWrites(const std::string& bytes) {
        ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int fds[2] = {-1, -1};
    engine::Console* console = nullptr;
};

}  // namespace consoletest
