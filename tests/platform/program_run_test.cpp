// The program run unattended, as a process of its own: game time, the end
// of a scripted run and of one the game closes, screenshots, the frame size
// setting, and what it refuses to wait on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/render/Image.h"
#include "platform/ProgramRun.h"

namespace {

using program_run::quote;
using program_run::TempFolder;

// A small frame keeps runs of a few hundred frames quick in the software
// rasteriser; what these tests look at does not depend on the size.
constexpr const char* kRunFrame = "ENGINE_FRAME_SIZE=160x284";

program_run::Run escape(const std::string& arguments, const std::string& environment = kRunFrame) {
    return program_run::run(ESCAPE_PATH, arguments, environment);
}

std::string writeScript(const TempFolder& folder, const std::string& name, const std::string& text) {
    const std::string path = folder / name;
    std::ofstream(path) << text;
    return path;
}

int frameCount(const std::string& out) {
    const auto at = out.find("\nframes: ");
    return at == std::string::npos ? -1 : std::stoi(out.substr(at + 9));
}

TEST(ProgramRun, FixedStepGivesTheSameFramesOnEveryRun) {
    TempFolder folder;
    // Taps, keys and a tilt; the statistics rows draw the frame rate and the
    // frame time, which differ from run to run in real time.
    const std::string script = writeScript(folder, "play.input",
                                           "0.1 tap 80 142\n0.4 drag 10 200 150 200 0.25\n0.8 key space\n"
                                           "0.9 tilt 0.3 -0.2 -0.93\n1.0 text \"hi\"\n");
    std::string shots[2];
    std::string outs[2];
    for (int i = 0; i < 2; ++i) {
        shots[i] = folder / ("shot" + std::to_string(i) + ".png");
        const auto run =
            escape("--headless --fixed-step --stats --input " + quote(script) + " --screenshot " + quote(shots[i]));
        ASSERT_EQ(run.status, 0) << run.err;
        // All but the line that names the screenshot.
        outs[i] = run.out.substr(0, run.out.find("screenshot: "));
    }
    const std::string first = program_run::readFile(shots[0]);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, program_run::readFile(shots[1])) << "the screenshots differ";
    EXPECT_EQ(outs[0], outs[1]);
    EXPECT_TRUE(program_run::hasLine(outs[0], "input: keyboard: pressed 1 [7], released 1")) << outs[0];

    // Something was drawn: the statistics rows in the lower-left corner.
    engine::Image image;
    ASSERT_TRUE(image.initWithImageFile(shots[0]));
    int lit = 0;
    for (int y = image.getHeight() - 60; y < image.getHeight(); ++y) {
        for (int x = 0; x < 120; ++x)
            lit += image.getData()[(static_cast<std::size_t>(y) * image.getWidth() + x) * 4] > 0;
    }
    EXPECT_GT(lit, 50);
}

TEST(ProgramRun, AScriptedRunStopsThreeSecondsOfGameTimeAfterItsLastAction) {
    TempFolder folder;
    // The last action is the tap's release, at 1.5 s.
    const std::string script = writeScript(folder, "tap.input", "1.2 tap 80 142 0.3\n");
    const auto run = escape("--headless --fixed-step --input " + quote(script));
    ASSERT_EQ(run.status, 0) << run.err;
    // 4.5 s at 60 frames a second, give or take the frame the script ends in.
    EXPECT_NEAR(frameCount(run.out), 270, 2) << run.out;
    EXPECT_TRUE(program_run::hasLine(run.out, "input: touch one-by-one: began 1, moved 0, ended 1, cancelled 0"))
        << run.out;

    // A frame count still wins over the script's end.
    const auto counted = escape("--headless --fixed-step --frames 30 --input " + quote(script));
    ASSERT_EQ(counted.status, 0) << counted.err;
    EXPECT_EQ(frameCount(counted.out), 30);
}

// Escape on the title closes the game as closing its window does: the run
// ends there with status 0, the save written and the last frame kept. The
// tap after it would keep a run that missed the key going for 4 s more.
TEST(ProgramRun, EscapeOnTheTitleEndsTheRunWithTheSaveWritten) {
    TempFolder folder;
    const std::string script = writeScript(folder, "back.input", "8.0 key escape\n9.0 tap 80 142\n");
    const std::string shot = folder / "title.png";
    const std::string save = folder / "save";
    const std::string environment = std::string(kRunFrame) + " ENGINE_SAVE_DIR=" + quote(save + "/") +
                                    " ENGINE_WRITABLE_PATH=" + quote(save + "/") +
                                    " XDG_DATA_HOME=" + quote(folder / "data") +
                                    " XDG_CACHE_HOME=" + quote(folder / "cache");
    const auto run =
        escape("--headless --fixed-step --input " + quote(script) + " --screenshot " + quote(shot), environment);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("back key pressed"), std::string::npos) << run.err;
    EXPECT_NEAR(frameCount(run.out), 480, 2) << run.out;
    // Launching the game once is saved as the splash hands over.
    EXPECT_NE(program_run::readFile(save + "/UserDefault.plist").find("SaveKey"), std::string::npos);
    engine::Image image;
    ASSERT_TRUE(image.initWithImageFile(shot));
    EXPECT_EQ(image.getWidth(), 160);
}

// A stage started at once skips the splash, whose frames warm the shaders;
// they are warmed before its first frame instead, so that its play builds
// none. The driver keeps each variant it builds as a file of its shader
// cache: a run of the stage's first frame leaves every file that a run of
// its first seconds, on the same cache, would add.
TEST(ProgramRun, AStageStartedAtOnceBuildsNoShaderAfterItsFirstFrame) {
    TempFolder folder;
    const std::string shaders = folder / "shaders";
    const std::string environment = std::string(kRunFrame) + " ENGINE_SAVE_DIR=" + quote(folder / "save") +
                                    " ENGINE_WRITABLE_PATH=" + quote(folder / "writable/") +
                                    " XDG_DATA_HOME=" + quote(folder / "data") +
                                    " XDG_CACHE_HOME=" + quote(folder / "cache") +
                                    " MESA_SHADER_CACHE_DIR=" + quote(shaders) + " MESA_SHADER_CACHE_DISABLE=false";
    auto files = [&] {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(shaders)) {
            count += entry.is_regular_file() ? 1 : 0;
        }
        return count;
    };
    const auto first = escape("--headless --fixed-step --stage 3 --frames 1", environment);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::size_t warmed = files();
    ASSERT_GT(warmed, 0u) << "the driver keeps no shader cache";
    const auto played = escape("--headless --fixed-step --stage 3 --frames 240", environment);
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(files(), warmed);
}

// A run whose progress could not be saved does not look like one that went
// right: one line names the file and the cause, and the status is 1.
TEST(ProgramRun, SavesThatCannotBeWrittenEndTheRunWithStatusOne) {
    TempFolder folder;
    const std::string environment = std::string(kRunFrame) + " ENGINE_SAVE_DIR=/proc/self" +
                                    " ENGINE_WRITABLE_PATH=" + quote(folder / "writable/") +
                                    " XDG_DATA_HOME=" + quote(folder / "data") +
                                    " XDG_CACHE_HOME=" + quote(folder / "cache");
    const auto run = escape("--headless --fixed-step --stage 1 --frames 5", environment);
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string line =
        "save file /proc/self/UserDefault.plist not written: cannot create a temporary file: No such file or directory";
    const auto first = run.err.find(line);
    EXPECT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(first, run.err.rfind(line)) << run.err;
    EXPECT_EQ(frameCount(run.out), 5) << run.out;
}

TEST(ProgramRun, ScreenshotSeriesFollowsGameTime) {
    TempFolder folder;
    const std::string shots = folder / "shots";
    const auto run = escape("--headless --fixed-step --frames 62 --screenshot-every 0.5 " + quote(shots));
    ASSERT_EQ(run.status, 0) << run.err;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(shots)) names.insert(entry.path().filename());
    // The first frame drawn, then every 30 frames.
    EXPECT_EQ(names, (std::set<std::string>{"frame-000001.png", "frame-000031.png", "frame-000061.png"}));
    engine::Image image;
    EXPECT_TRUE(image.initWithImageFile(shots + "/frame-000031.png"));
}

// Filling only the frames that are saved changes nothing a person sees:
// the series and the last frame come out the same, mid-fade too.
TEST(ProgramRun, FillingOnlyTheSavedFramesGivesTheSamePictures) {
    TempFolder folder;
    std::string shots[2];
    for (int i = 0; i < 2; ++i) {
        shots[i] = folder / ("run" + std::to_string(i));
        const auto run =
            escape(std::string("--headless --fixed-step --frames 200 --screenshot-every 1 ") + quote(shots[i]) +
                   " --screenshot " + quote(shots[i] + "/last.png") + (i == 1 ? " --fill-shots-only" : ""));
        ASSERT_EQ(run.status, 0) << run.err;
    }
    for (const char* name : {"frame-000001.png", "frame-000061.png", "frame-000181.png", "last.png"}) {
        const std::string whole = program_run::readFile(shots[0] + "/" + name);
        ASSERT_FALSE(whole.empty()) << name;
        EXPECT_EQ(whole, program_run::readFile(shots[1] + "/" + name)) << name << " differs";
    }
}

// The splash hands over to the loading scene through a fade at 3 s: a scene
// transition turns the director's events off, and the series must not miss
// the frames it draws.
TEST(ProgramRun, ScreenshotSeriesGoesOnThroughSceneTransitions) {
    TempFolder folder;
    const std::string shots = folder / "shots";
    const auto run = escape("--headless --fixed-step --frames 272 --screenshot-every 0.5 " + quote(shots));
    ASSERT_EQ(run.status, 0) << run.err;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(shots)) names.insert(entry.path().filename());
    std::set<std::string> expected;
    for (int frame = 1; frame <= 272; frame += 30) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%06d.png", frame);
        expected.insert(name);
    }
    EXPECT_EQ(names, expected);
}

// The game's own frames pass the check the tests run on the engine's: a
// play scene (a room under its header and footer) on a surface a quarter
// of the canvas, where every part's box is rounded to pixels.
TEST(ProgramRun, EveryFrameOfAPlaySceneIsCheckedAndPasses) {
    const auto run = escape("--headless --fixed-step --stage 1 --frames 90 --check-frames");
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("frames that failed the check: 0"), std::string::npos) << run.out;
}

TEST(ProgramRun, HeadlessFramesTakeTheFrameSizeSetting) {
    TempFolder folder;
    const std::string shot = folder / "small.png";
    const auto run = escape("--headless --frames 3 --screenshot " + quote(shot), "ENGINE_FRAME_SIZE=64x96");
    ASSERT_EQ(run.status, 0) << run.err;
    engine::Image image;
    ASSERT_TRUE(image.initWithImageFile(shot));
    EXPECT_EQ(image.getWidth(), 64);
    EXPECT_EQ(image.getHeight(), 96);

    // A malformed size is refused with a log line on standard error, where
    // every engine log line goes as it is written.
    const auto garbage = escape("--headless --frames 3 --screenshot " + quote(shot), "ENGINE_FRAME_SIZE=64by96");
    ASSERT_EQ(garbage.status, 0) << garbage.err;
    const std::string line =
        "engine: ENGINE_FRAME_SIZE=64by96 is not a WIDTHxHEIGHT this GL can draw; using 640 x 1136";
    EXPECT_TRUE(program_run::hasLine(garbage.err, line)) << garbage.err;
    EXPECT_EQ(garbage.out.find("engine: "), std::string::npos) << garbage.out;
    ASSERT_TRUE(image.initWithImageFile(shot));
    EXPECT_EQ(image.getWidth(), 640);
}

TEST(ProgramRun, RefusesWhatWouldMakeItWaitOrFailLate) {
    TempFolder folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string script = writeScript(folder, "ok.input", "0.1 tap 1 1\n");
    const struct {
        std::string arguments;
        int status;
        std::string says;
    } cases[] = {
        {"--headless --input " + quote(fifo), 2, "is not a regular file"},
        {"--headless --frames 2 --screenshot " + quote(fifo), 2, "is not a regular file"},
        {"--headless --frames 2 --screenshot " + quote(folder.path()), 2, "is not a regular file"},
        {"--headless --input " + quote(folder / "missing.input"), 2, "No such file"},
        {"--headless --frames 2 --screenshot-every 1 " + quote(script), 2, "is not a folder"},
        // Output paths are tried before the first frame, not after the run.
        {"--headless --frames 2 --screenshot " + quote(folder / "no/folder.png"), 2,
         "--screenshot: cannot write " + (folder / "no/folder.png") + ": No such file or directory"},
        {"--headless --frames 2 --screenshot /proc/self/shot.png", 2, "--screenshot: cannot write /proc/self/shot.png"},
        {"--headless --frames 2 --frame-log " + quote(folder.path()), 2, "--frame-log: " + folder.path()},
        {"--headless --frames 2 --frame-log " + quote(folder / "no/frames.tsv"), 2, "--frame-log: cannot write"},
        {"--headless --frames 2 --frame-hashes " + quote(folder.path()), 2, "--frame-hashes: " + folder.path()},
        {"--frames", 2, "--frames takes"},
    };
    for (const auto& c : cases) {
        const auto run = escape(c.arguments);
        EXPECT_FALSE(run.timedOut) << c.arguments;
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << "\n" << run.err;
    }
}

TEST(ProgramRun, WithoutItsResourceFolderItStopsAtOnceNamingTheFolder) {
    TempFolder folder;
    const std::string missing = folder / "no-resources";
    const auto run =
        escape("--headless --frames 30", std::string(kRunFrame) + " ENGINE_RESOURCE_ROOT=" + quote(missing));
    EXPECT_FALSE(run.timedOut);
    EXPECT_NE(run.status, 0) << run.err;
    // One line, and it is the error: no frame was drawn, nothing else said.
    EXPECT_EQ(run.err.rfind("engine: error: no resource folder at " + missing + ": ", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(run.out.find("\nframes: "), std::string::npos) << run.out;
}

// A missing, cut or damaged resource file is a broken install: it would
// leave a stage unfinishable or the title black for good. The program stops
// with one line naming every such file and status 1, as soon as the check
// on its thread beside the first frames has found them, through the run's
// usual end.
TEST(ProgramRun, ABrokenInstallStopsNamingEveryMissingCutOrDamagedFile) {
    namespace fs = std::filesystem;
    TempFolder folder;
    const fs::path pack = fs::path(folder.path()) / "Resources";
    fs::copy(fs::path(ESCAPE_PATH).parent_path() / "Resources", pack, fs::copy_options::recursive);
    const std::string environment = std::string(kRunFrame) + " ENGINE_RESOURCE_ROOT=" + quote(pack.string());
    const std::string says = "engine: error: resource files missing or damaged in " + pack.string() +
                             " (make the resource pack again: target game-resources): ";
    const std::string damaged = "CCB/Options/GameTitle.ccbi";
    {
        std::fstream file(pack / damaged, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(20);
        file.put('\x7f');
    }
    const std::string damagedSays = damaged + ": damaged (its bytes differ from the manifest's hash)";
    const auto late = escape("--headless --fixed-step --frames 100000", environment);
    EXPECT_FALSE(late.timedOut);
    EXPECT_EQ(late.status, 1) << late.err;
    EXPECT_TRUE(program_run::hasLine(late.err, says + damagedSays)) << late.err;
    EXPECT_EQ(late.err.find("resource file"), late.err.find("resource files missing")) << late.err;
    EXPECT_GE(frameCount(late.out), 0) << late.out;
    EXPECT_LT(frameCount(late.out), 100000) << late.out;

    const std::string cut = "Sounds/BGM/Barn/naya.mp3";
    const std::string gone = "Sounds/BGM/Barn/vs_brother.mp3";
    const auto whole = fs::file_size(pack / cut);
    fs::resize_file(pack / cut, whole / 2);
    fs::remove(pack / gone);
    const auto early = escape("--headless --fixed-step --frames 100000", environment);
    EXPECT_FALSE(early.timedOut);
    EXPECT_EQ(early.status, 1) << early.err;
    // One line says it all, the hashes' find with the sizes'.
    EXPECT_TRUE(program_run::hasLine(early.err, says + damagedSays + "; " + cut + ": " + std::to_string(whole / 2) +
                                                    " bytes where the manifest has " + std::to_string(whole) + "; " +
                                                    gone + ": missing"))
        << early.err;
    EXPECT_EQ(early.err.find("resource file"), early.err.rfind("resource files missing")) << early.err;
    EXPECT_LT(frameCount(early.out), 100000) << early.out;

    // Without a manifest: one warning, and no file is checked.
    fs::remove(pack / "manifest.txt");
    const auto unchecked =
        escape("--headless --frames 3", std::string(kRunFrame) + " ENGINE_RESOURCE_ROOT=" + quote(pack.string()));
    ASSERT_EQ(unchecked.status, 0) << unchecked.err;
    EXPECT_TRUE(program_run::hasLine(
        unchecked.err, "engine: warning: no manifest.txt in " + pack.string() + ": the resource files are not checked"))
        << unchecked.err;
    EXPECT_EQ(unchecked.err.find("error: resource file"), std::string::npos) << unchecked.err;
}

}  // namespace
