// The console's command table and the replies of its handlers, run over a
// socket pair; work that changes the engine waits for the main thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsoleFixture.h"
#include "engine/platform/linux/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

using ConsoleCommandsTest = consoletest::ConsoleFixture;

// The length is given because the terminating NUL is part of the prompt; built from the bare
// literal, the string would stop after two characters.
const std::string kPrompt("> \0", 3);

// The size is compared first, as the unsigned subtraction would wrap for a text shorter than the
// tail.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

TEST_F(ConsoleCommandsTest, HelpListsEveryCommandInNameOrderWithAlignedTabs) {
    run("help");
    const std::string text = reply();
    // 21 visible characters and line breaks plus one NUL, which the reply carries between the
    // heading and the first command.
    const std::string head("\nAvailable commands:\n\0", 22);
    ASSERT_EQ(text.substr(0, head.size()), head);

    const std::vector<std::string> names = {"config",  "debugmsg", "director",   "exit",       "fileutils",
                                            "fps",     "help",     "projection", "resolution", "scenegraph",
                                            "texture", "touch",    "upload",     "version"};
    // Marks where the next row must begin. Since each row is compared exactly at this offset, a
    // missing, extra or misplaced command fails at the first row that differs.
    std::size_t at = head.size();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // One tab fewer for each full eight characters of the name: "fps" gets 3 - 0 = 3 and
        // "projection" 3 - 1 = 2. After the leading tab both help texts then start at column 32,
        // with tab stops of eight.
        const std::string tabs(static_cast<std::size_t>(3 - static_cast<int>(name.size() / 8)), '\t');
        const std::string start = "\t" + name + tabs;
        ASSERT_EQ(text.compare(at, start.size(), start), 0) << text.substr(at, 40);
        const std::string& help = console->getCommands().at(name).help;
        ASSERT_EQ(text.compare(at + start.size(), help.size() + 1, help + "\n"), 0);
        at += start.size() + help.size() + 1;
    }
    // Nothing may follow the last row, not even a prompt.
    EXPECT_EQ(at, text.size());
    EXPECT_EQ(console->getCommands().at("fps").help, "Turn on / off the FPS. Args: [on | off] ");
}

// No frame is stepped here, so these answers must come from within the command itself. An unknown
// word after debugmsg is answered like no word at all, while an unknown director or touch
// directive gets no reply.
TEST_F(ConsoleCommandsTest, ImmediateReplies) {
    const struct {
        const char* command;
        const char* args;
        std::string expected;
    } cases[] = {
        {"debugmsg", "", "Debug message is: off\n"},
        {"debugmsg", "maybe", "Debug message is: off\n"},
        {"fps", "", "FPS is: off\n"},
        {"projection", "", "Current projection: 3d\n"},
        {"projection", "4d", "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n"},
        {"texture", "all", "Unsupported argument: 'all'. Supported arguments: 'flush' or nothing"},
        {"fileutils", "x", "Unsupported argument: 'x'. Supported arguments: 'flush' or nothing"},
        {"director", "sideways", ""},
        {"touch", "", ""},
        {"touch", "pinch 1 2", ""},
        {"version", "", "engine 3.2\n"},
    };
    for (const auto& c : cases) {
        run(c.command, c.args);
        EXPECT_EQ(reply(), c.expected) << c.command << " " << c.args;
    }

    run("director", "-h");
    const std::string directives = reply();
    // The exact length pins the whole help text, so rewording any directive means changing this
    // number too.
    EXPECT_EQ(directives.size(), 329u);
    EXPECT_EQ(directives.substr(0, 31), "available director directives:\n");
    run("director", "help");
    EXPECT_EQ(reply(), directives);
    run("touch", "help");
    EXPECT_EQ(reply().substr(0, 28), "available touch directives:\n");
}

TEST_F(ConsoleCommandsTest, ChangesWaitForTheMainThread) {
    runScene(engine::Scene::create());
    run("projection", "2d");
    run("fps", "on");
    // Still the old values: the commands have only been queued, and the step below carries out
    // both.
    EXPECT_EQ(director->getProjection(), Director::PROJECTION_3D);
    EXPECT_FALSE(director->isDisplayStats());
    stepper->step();
    EXPECT_EQ(director->getProjection(), Director::PROJECTION_2D);
    EXPECT_TRUE(director->isDisplayStats());
    // Asking for the state needs no step, unlike changing it.
    run("fps", "");
    EXPECT_EQ(reply(), "FPS is: on\n");

    run("director", "pause");
    EXPECT_FALSE(director->isPaused());
    stepper->step();
    EXPECT_TRUE(director->isPaused());

    // Resuming, too, is the main thread's business, and it happens although
    // the paused director runs no scheduler update.
    run("director", "resume");
    EXPECT_TRUE(director->isPaused());
    stepper->step();
    EXPECT_FALSE(director->isPaused());

    // Stopped, the director draws nothing; start brings it back.
    run("director", "stop");
    stepper->step();
    // Counted after the step that carries out the stop, so a frame drawn before it took hold does
    // not matter.
    const auto frames = director->getTotalFrames();
    stepper->step(3);
    EXPECT_EQ(director->getTotalFrames(), frames);
    run("director", "start");
    // More than one step, since the first may do no more than carry out the command.
    stepper->step(3);
    EXPECT_GT(director->getTotalFrames(), frames);
    EXPECT_EQ(reply(), "");
}

TEST_F(ConsoleCommandsTest, ResolutionIsReportedAndOnlyValidSizesAreApplied) {
    run("resolution");
    EXPECT_EQ(reply(),
              "Window Size:\n\t640 x 1136 (points)\n\t640 x 1136 (pixels)\n\t640 x 1136 (design resolution)\n"
              "Resolution Policy: 5\nVisible Rect:\n\torigin: 0 x 0\n\tsize: 640 x 1136\n");

    // One fault each: a zero width, a negative height, a policy above the range and one below it,
    // a word in place of a number, and a missing policy.
    for (const char* bad : {"0 568 2", "320 -1 2", "320 568 9", "320 568 -1", "wide 568 2", "320 568"}) {
        run("resolution", bad);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // beginning of the reply and leaves its remainder open.
        EXPECT_EQ(reply().rfind("Unsupported argument: '" + std::string(bad) + "'", 0), 0u) << bad;
    }
    // Gives a change queued by mistake the chance to happen; without the step the size would be
    // unchanged either way.
    stepper->step();
    EXPECT_EQ(director->getOpenGLView()->getDesignResolutionSize(), Size(640, 1136));

    run("resolution", "320 568 2");
    EXPECT_EQ(reply(), "");
    stepper->step();
    EXPECT_EQ(director->getOpenGLView()->getDesignResolutionSize(), Size(320, 568));
    // The third argument is the policy's number: 2 arrives as SHOW_ALL.
    EXPECT_EQ(director->getOpenGLView()->getResolutionPolicy(), ResolutionPolicy::SHOW_ALL);
}

TEST_F(ConsoleCommandsTest, ReportsAreWrittenOnTheMainThreadAndEndWithThePrompt) {
    engine::Scene* scene = engine::Scene::create();
    engine::Node* child = engine::Node::create();
    child->setTag(5);
    child->addChild(engine::Node::create());
    scene->addChild(child);
    runScene(scene);

    run("scenegraph");
    // The tree is not walked until the main thread's step, so there is nothing to read yet.
    EXPECT_EQ(reply(), "");
    stepper->step();
    // One dash for each level below the scene, whose own line starts with a space. The total
    // counts the scene as well: scene, child and grandchild make 3.
    EXPECT_EQ(reply(), "\n " + scene->getDescription() + "\n- " + child->getDescription() + "\n-- " +
                           child->getChildren().at(0)->getDescription() + "\nTotal Nodes: 3\n" + kPrompt);

    run("config");
    run("texture");
    run("fileutils");
    // One step runs all three queued reports, so their texts arrive together.
    stepper->step();
    const std::string reports = reply();
    EXPECT_NE(reports.find("\nSearch Paths:\n"), std::string::npos);
    EXPECT_NE(reports.find("\nWriteble Path:\n"), std::string::npos);
    EXPECT_NE(reports.find("\nFull Path Cache:\n"), std::string::npos);
    EXPECT_TRUE(endsWith(reports, kPrompt));
    std::size_t prompts = 0;
    // The search uses the full three characters, NUL included, so a plain "> " inside a report
    // would not count as a prompt.
    for (std::size_t at = reports.find(kPrompt); at != std::string::npos; at = reports.find(kPrompt, at + 1)) ++prompts;
    EXPECT_EQ(prompts, 3u);
}

TEST_F(ConsoleCommandsTest, DebugMessagesAreKeptOnlyWhileForwarding) {
    // Calling the console directly shows that it drops lines itself while forwarding is off,
    // whatever engine::log does.
    console->log("before\n");
    run("debugmsg", "on");
    EXPECT_TRUE(console->isForwardingLogs());
    engine::log("forwarded %d", 1);
    run("debugmsg", "off");
    console->log("after\n");
    // Only the middle line is kept, and it has gained a line break that the call to engine::log
    // did not give.
    EXPECT_EQ(console->takePendingLines(), std::vector<std::string>{"forwarded 1\n"});
    EXPECT_EQ(reply(), "");
}

TEST_F(ConsoleCommandsTest, ExitClosesTheClient) {
    console->addClient(fds[0]);
    // Added twice on purpose: a single exit must still leave the list empty.
    console->addClient(fds[0]);
    run("exit");
    // The command has closed this descriptor. Its number may be reused by the system, so it must
    // not be closed again.
    fds[0] = -1;
    EXPECT_TRUE(console->getClients().empty());
    char byte = 0;
    EXPECT_EQ(read(fds[1], &byte, 1), 0);  // the other end sees the close
}
