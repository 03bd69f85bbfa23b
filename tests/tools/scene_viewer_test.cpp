// The scene viewer, run as its own process on the sample scene built with
// the tools: what it prints, the screenshot it saves and how it refuses
// what it cannot show.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "engine/render/Image.h"

namespace {

struct ViewerRun {
    int status = -1;
    std::string out;
};

// Runs the viewer with the arguments (already quoted where needed); standard
// error goes to the test's log.
ViewerRun runViewer(const std::string& arguments) {
    ViewerRun run;
    const std::string command = std::string("'") + SCENE_VIEWER_PATH + "' " + arguments;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, count);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool has(const ViewerRun& run, const std::string& line) { return run.out.find(line + "\n") != std::string::npos; }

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
    const ViewerRun run = runViewer(sample() + " --headless --frames 150 --screenshot " + shot);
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
    const ViewerRun run = runViewer(sample() + " --headless --frames 90 --timeline spin --input '" + script + "'");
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

TEST(SceneViewerTest, RefusesWhatItCannotShow) {
    char dir[] = "/tmp/scene_viewer_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string broken = std::string(dir) + "/broken.ccbi";
    const std::string badScript = std::string(dir) + "/bad.txt";
    std::ofstream(broken) << "ibcc and then nothing useful";
    std::ofstream(badScript) << "0.1 wave 3\n";
    struct Case {
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"", 2},
        {sample() + " --frames many", 2},
        {sample() + " --bogus", 2},
        {"'" + std::string(dir) + "/missing.ccbi' --headless --frames 1", 1},
        {"'" + broken + "' --headless --frames 1", 1},
        {sample() + " --headless --frames 1 --timeline nosuch", 1},
        {sample() + " --headless --frames 1 --input '" + badScript + "'", 2},
        {sample() + " --headless --frames 2 --screenshot '" + std::string(dir) + "/no/such/folder.png'", 1},
    };
    for (const Case& c : cases) {
        const ViewerRun run = runViewer(c.arguments + " 2>/dev/null");
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.out;
    }
    std::remove(broken.c_str());
    std::remove(badScript.c_str());
    rmdir(dir);
}

}  // namespace
