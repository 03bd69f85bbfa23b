// Base64 decoding and the console's file upload, read from a socket pair.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/FileUtils.h"
#include "engine/scene/Console.h"
#include "support/ScopedEnv.h"

using namespace engine;

namespace {

std::string decode(const std::string& text, int* errors = nullptr) {
    // Four characters decode to at most three bytes, so the output always fits; it is then cut to
    // the length the decoder reports.
    std::string out(text.size() + 1, '\0');
    std::size_t length = 0;
    const int e = decodeBase64Into(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                   reinterpret_cast<unsigned char*>(out.data()), &length);
    if (errors) *errors = e;
    out.resize(length);
    return out;
}

class ConsoleUploadTest : public ::testing::Test {
protected:
    ConsoleUploadTest() : folder(makeFolder()), env("ENGINE_WRITABLE_PATH", folder.c_str()) {}
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        console = new Console();
    }
    void TearDown() override {
        console->release();
        // Drops the shared instance, so that the next test does not meet one made while this
        // folder was in use.
        FileUtils::destroyInstance();
        close(fds[0]);
        close(fds[1]);
        std::string command = "rm -rf '" + folder + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    static std::string makeFolder() {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/console_upload_XXXXXX";
        return std::string(mkdtemp(name)) + "/";
    }

    // The client sends its bytes and hangs up; the console then reads them.
    std::string upload(const std::string& bytes) {
        EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        // Ends the input for the console while this socket can still receive the reply.
        shutdown(fds[1], SHUT_WR);
        console->getCommands().at("upload").callback(fds[0], "");
        std::string text;
        char buffer[256];
        // The console's side is closed for writing too, or the loop below would wait forever once
        // the reply is read.
        shutdown(fds[0], SHUT_WR);
        for (ssize_t n; (n = read(fds[1], buffer, sizeof(buffer))) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

    std::string readFile(const std::string& name) {
        // A missing file also reads as an empty string, so only comparisons with real content
        // prove that it was written.
        std::ifstream in(folder + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Must stay declared before env, whose constructor takes a pointer into this string. Both are
    // set before SetUp makes the console.
    std::string folder;
    testing_support::ScopedEnv env;
    int fds[2] = {-1, -1};
    Console* console = nullptr;
};

}  // namespace

// A group needs two characters to fill one byte, so the lone "T" of "T===" yields nothing and
// counts as an error. A line break inside a group is skipped without being one.
TEST(Base64Test, DecodesGroupsPaddingAndSkipsStrangers) {
    const struct {
        const char* in;
        const char* out;
        int errors;
    } cases[] = {
        {"", "", 0},     {"TWFu", "Man", 0},       {"TWE=", "Ma", 0},       {"TQ==", "M", 0}, {"TW\nFu", "Man", 0},
        {"T===", "", 1}, {"TWFuTWE=", "ManMa", 0}, {"TWFu=TWFu", "Man", 0},  // '=' ends the input
    };
    for (const auto& c : cases) {
        // Starts at a value no case expects, so a count left unset is noticed.
        int errors = -1;
        EXPECT_EQ(decode(c.in, &errors), c.out) << c.in;
        EXPECT_EQ(errors, c.errors) << c.in;
    }

    unsigned char* out = nullptr;
    EXPECT_EQ(decodeBase64(reinterpret_cast<const unsigned char*>("aGk="), 4, &out), 2u);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 2), "hi");
    // The decoder allocates the buffer and the caller frees it.
    std::free(out);
    EXPECT_EQ(decodeBase64(reinterpret_cast<const unsigned char*>("a==="), 4, &out), 0u);
    // The pointer still held the freed address before the failed call, so null here means the
    // decoder cleared it.
    EXPECT_EQ(out, nullptr);
}

TEST_F(ConsoleUploadTest, WritesTheDecodedDataUnderTheWritablePath) {
    EXPECT_EQ(console->getWritablePath(), folder);
    // The name ends at the first space and the data at the line break; success sends no reply.
    EXPECT_EQ(upload("notes.txt SGVsbG8sIHdvcmxkIQ==\n"), "");
    EXPECT_EQ(readFile("notes.txt"), "Hello, world!");
}

// The "TW" left over would hold one byte but lacks its padding, so only the full group before it
// is written, and no error is sent.
TEST_F(ConsoleUploadTest, ATrailingPartialGroupIsDropped) {
    EXPECT_EQ(upload("part.bin TWFuTW\n"), "");
    EXPECT_EQ(readFile("part.bin"), "Man");
}

TEST_F(ConsoleUploadTest, NamesThatLeaveTheFolderAreRefused) {
    // The length of 28 includes the NUL that ends the message.
    EXPECT_EQ(upload("../escape.txt TWFu\n"), std::string("upload: invalid file name!\n\0", 28));
    EXPECT_FALSE(std::ifstream(folder + "../escape.txt").good());
}

TEST_F(ConsoleUploadTest, AFileThatCannotBeCreatedIsReported) {
    // An empty name is the folder itself.
    EXPECT_EQ(upload(" TWFu\n"), std::string("can't create file!\n\0", 20));
}
