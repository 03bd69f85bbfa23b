// The scene viewer, run as its own process on the sample scene built with
// the tools: what it prints, the screenshot it saves and how it refuses
// what it cannot show.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/render/Image.h"
#include "platform/ProgramRun.h"
#include "tools/scenewriter/SceneWriter.h"

namespace {

// Runs the viewer with the arguments (already quoted where needed).
program_run::Run runViewer(const std::string& arguments) { return program_run::run(SCENE_VIEWER_PATH, arguments); }

bool has(const program_run::Run& run, const std::string& line) { return program_run::hasLine(run.out, line); }

std::string sample() { return std::string("'") + SAMPLE_SCENE_PATH + "'"; }

struct Rgb {
    int r, g, b;
};

class Screenshot {
public:
    bool load(const std::string& path) { return _image.initWithImageFile(path); }
    int width() const { return _image.getWidth(); }
    int height() const { return _image.getHeight(); }
    // x, y in scene points from the bottom left, as the scene file has them.
    Rgb at(int x, int y) const {
        const unsigned char* p = _image.getData() + (static_cast<std::size_t>(height() - 1 - y) * width() + x) * 4;
        return {p[0], p[1], p[2]};
    }
    static bool near(Rgb a, Rgb b, int tolerance) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }

private:
    engine::Image _image;
};

std::string text(Rgb c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

TEST(SceneViewerTest, ShowsTheSampleSceneHeadlessAndSavesWhatItDrew) {
    const std::string shot = "scene_viewer_sample.png";
    std::remove(shot.c_str());
    const auto run = runViewer(sample() + " --headless --frames 150 --screenshot " + shot);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(has(run, "timelines: intro, spin")) << run.out;
    EXPECT_TRUE(has(run, "member ball")) << run.out;
    // The auto-play timeline ends with a callback.
    EXPECT_TRUE(has(run, "callback introDone")) << run.out;
    EXPECT_TRUE(has(run, "screenshot: " + shot)) << run.out;

    Screenshot image;
    ASSERT_TRUE(image.load(shot));
    ASSERT_EQ(image.width(), 640);
    ASSERT_EQ(image.height(), 1136);
    const Rgb background{24, 32, 64};
    struct Spot {
        int x, y;
        Rgb colour;
        int tolerance;
        const char* what;
    };
    const Spot spots[] = {
        {40, 200, background, 2, "background layer"},
        {5, 1086, {255, 128, 0}, 12, "gradient band, left"},
        {634, 1086, {255, 0, 128}, 12, "gradient band, right"},
        {520, 760, {230, 40, 40}, 2, "ball at the end of its timeline"},
        {120, 760, background, 2, "where the ball started"},
        {320, 760, {40, 200, 90}, 2, "box"},
        {283, 760, {20, 100, 45}, 2, "box border"},
        {210, 440, {40, 90, 220}, 2, "menu item"},
        {444, 160, {90, 90, 110}, 2, "embedded panel border"},
        {460, 180, {200, 200, 210}, 2, "embedded panel"},
    };
    for (const Spot& s : spots) {
        EXPECT_TRUE(Screenshot::near(image.at(s.x, s.y), s.colour, s.tolerance))
            << s.what << " at " << s.x << "," << s.y << ": " << text(image.at(s.x, s.y));
    }
    // The title's letters are yellow dots somewhere along its line.
    int yellow = 0;
    for (int y = 945; y < 980; ++y) {
        for (int x = 150; x < 490; ++x) yellow += Screenshot::near(image.at(x, y), {255, 220, 0}, 4) ? 1 : 0;
    }
    EXPECT_GT(yellow, 500);
}

TEST(SceneViewerTest, PrintsTheCallbacksThatTapsAndTimelinesFire) {
    char dir[] = "/tmp/scene_viewer_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string script = std::string(dir) + "/taps.txt";
    {
        std::ofstream out(script);
        // Frame pixels from the top left: the two menu items, then the
        // embedded file's push button.
        out << "0.3 tap 320 716\n0.6 tap 320 816\n0.9 tap 520 976\n";
    }
    const auto run = runViewer(sample() + " --headless --frames 90 --timeline spin --input '" + script + "'");
    std::remove(script.c_str());
    rmdir(dir);
    ASSERT_EQ(run.status, 0) << run.out;
    const auto play = run.out.find("callback onPlay\n");
    const auto quit = run.out.find("callback onQuit\n");
    const auto badge = run.out.find("callback onBadge\n");
    ASSERT_NE(play, std::string::npos) << run.out;
    ASSERT_NE(quit, std::string::npos) << run.out;
    ASSERT_NE(badge, std::string::npos) << run.out;
    EXPECT_LT(play, quit);
    EXPECT_LT(quit, badge);
    // The named timeline replaces the auto-play one.
    EXPECT_TRUE(has(run, "callback spinDone")) << run.out;
    EXPECT_FALSE(has(run, "callback introDone")) << run.out;
}

// A game's file: its root and one node are of the game's own classes, the
// root carries custom properties, members bind to the root and the owner,
// and the timeline calls back the root, the owner and nobody. The game lays
// it out from the top-left corner: the red square sits below the root.
scenewriter::Document gameFile() {
    using namespace scenewriter;
    Document document;
    Sequence intro;
    intro.name = "intro";
    intro.duration = 0.2f;
    intro.callbacks = {{0.1f, "toRoot", TargetType::DocumentRoot},
                       {0.1f, "toNobody", TargetType::None},
                       {0.15f, "toOwner", TargetType::Owner}};
    document.sequences.push_back(intro);
    document.autoPlaySequenceId = 0;

    Node square;
    square.className = "CCLayerColor";
    square.properties = {{PropertyType::Position, "position", 0, TypedVec2{0, -100, 0}},
                         {PropertyType::Size, "contentSize", 0, TypedVec2{100, 100, 0}},
                         {PropertyType::Color, "color", 0, Color3{220, 30, 30}},
                         {PropertyType::Byte, "opacity", 0, std::uint8_t{255}}};
    Node item;
    item.className = "itemNode";
    item.memberTarget = TargetType::Owner;
    item.memberName = "lamp";
    item.children = {square};

    document.root.className = "stageLayer";
    document.root.extraProperties = {{PropertyType::Integer, "stageNumber", 0, std::int32_t{3}},
                                     {PropertyType::String, "title", 0, std::string("Hall")}};
    Node door;
    door.className = "CCNode";
    door.memberTarget = TargetType::DocumentRoot;
    door.memberName = "door";
    document.root.children = {item, door};
    return document;
}

TEST(SceneViewerTest, RefusesWhatItCannotShowAndSaysWhy) {
    program_run::TempFolder dir;
    const std::string broken = dir / "broken.ccbi";
    const std::string badScript = dir / "bad.txt";
    const std::string notAScene = dir / "notes.ccbi";
    const std::string fifo = dir / "fifo.ccbi";
    std::ofstream(broken) << "ibcc and then nothing useful";
    std::ofstream(badScript) << "0.1 wave 3\n";
    std::ofstream(notAScene) << "just some notes";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A gigabyte that takes no room on the disk, refused from its size.
    const std::string huge = dir / "huge.ccbi";
    std::ofstream(huge).put('x');
    ASSERT_EQ(truncate(huge.c_str(), std::int64_t{1} << 30), 0);
    auto cut = scenewriter::serialise(gameFile());
    cut.resize(cut.size() - 10);
    program_run::writeFile(dir / "truncated.ccbi", cut);
    const std::string truncated = program_run::quote(dir / "truncated.ccbi");
    using program_run::quote;
    struct Case {
        std::string arguments;
        int status;
        std::string says;  // on standard error
    };
    const Case cases[] = {
        {"", 2, "usage"},
        {sample() + " --frames many", 2, "--frames"},
        {sample() + " --bogus", 2, "--bogus"},
        {sample() + " --class stageLayer", 2, "NAME=ENGINECLASS"},
        {sample() + " --class stageLayer=CCStage", 2, "\"CCStage\" is not one of CCNode, CCLayer"},
        {quote(dir / "missing.ccbi") + " --headless --frames 1", 1, "missing.ccbi: No such file or directory"},
        {quote(dir.path()) + " --headless --frames 1", 1, "is not a regular file"},
        {quote(fifo) + " --headless --frames 1", 1, "fifo.ccbi is not a regular file"},
        {quote(huge) + " --headless --frames 1", 1, "huge.ccbi is larger than any scene file (268435456 bytes)"},
        {quote(notAScene) + " --headless --frames 1", 1, "notes.ccbi: not a version-5 scene file"},
        {quote(broken) + " --headless --frames 1", 1, "broken.ccbi: not a version-5 scene file"},
        {truncated + " --headless --frames 1", 1, "truncated.ccbi: unreadable at byte"},
        {sample() + " --headless --frames 1 --timeline nosuch", 1, "no timeline \"nosuch\""},
        {sample() + " --headless --frames 1 --input " + quote(badScript), 2, "unknown action"},
        {sample() + " --headless --frames 1 --input " + quote(fifo), 2, "fifo.ccbi is not a regular file"},
        {sample() + " --headless --frames 2 --screenshot " + quote(fifo), 2, "fifo.ccbi is not a regular file"},
        // Tried before the first frame, as the program's are.
        {sample() + " --headless --frames 2 --screenshot " + quote(dir / "no/such/folder.png"), 2,
         "--screenshot: cannot write"},
    };
    for (const Case& c : cases) {
        const auto run = runViewer(c.arguments);
        EXPECT_FALSE(run.timedOut) << c.arguments;
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << "\n" << run.err;
    }
}

TEST(SceneViewerTest, ShowsAGameFileWithItsClassesMappedFromTheTopLeft) {
    program_run::TempFolder dir;
    program_run::writeFile(dir / "stage.ccbi", scenewriter::serialise(gameFile()));
    const std::string file = program_run::quote(dir / "stage.ccbi");
    const std::string shot = dir / "stage.png";

    // The engine has no loader for the game's classes.
    const auto unmapped = runViewer(file + " --headless --frames 2");
    EXPECT_EQ(unmapped.status, 1);
    EXPECT_NE(unmapped.err.find("no node loader for class \"stageLayer\""), std::string::npos) << unmapped.err;

    const auto run = runViewer(file +
                               " --class stageLayer=CCLayer --class itemNode=CCNode --top-left --headless "
                               "--frames 30 --screenshot " +
                               program_run::quote(shot));
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* line : {"member door", "member lamp", "property stageNumber = 3", "property title = Hall",
                             "timelines: intro", "callback toRoot", "callback toOwner"}) {
        EXPECT_TRUE(has(run, line)) << line << "\n" << run.out;
    }
    // Nobody is called back for a keyframe that names no target.
    EXPECT_EQ(run.out.find("toNobody"), std::string::npos) << run.out;

    Screenshot image;
    ASSERT_TRUE(image.load(shot));
    // Just below the top-left corner, where the game shows it.
    EXPECT_TRUE(Screenshot::near(image.at(50, 1136 - 50), {220, 30, 30}, 2)) << text(image.at(50, 1086));
    EXPECT_TRUE(Screenshot::near(image.at(150, 1136 - 50), {0, 0, 0}, 2)) << text(image.at(150, 1086));
}

}  // namespace
