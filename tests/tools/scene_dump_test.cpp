// scenedump run as its own process: it prints every file the engine's reader
// reads, and refuses what is no scene file without waiting on it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <limits>
#include <string>

#include "platform/ProgramRun.h"
#include "tools/scenewriter/SceneWriter.h"

namespace {

using program_run::quote;

program_run::Run dump(const std::string& path) { return program_run::run(SCENEDUMP_PATH, quote(path)); }

// Floats at the ends of their range, subnormal ones among them, are legal
// values: the reader takes them, and so must the dump.
TEST(SceneDumpTest, PrintsFloatsAtTheEndsOfTheirRange) {
    using namespace scenewriter;
    const float tiny = std::numeric_limits<float>::denorm_min();
    Document document;
    Sequence intro;
    intro.name = "intro";
    intro.duration = 1.0f;
    intro.callbacks = {{tiny, "early", TargetType::DocumentRoot}};
    document.sequences.push_back(intro);
    document.root.className = "CCNode";
    document.root.properties = {
        {PropertyType::Float, "subnormal", 0, 1e-40f},
        {PropertyType::Float, "smallest", 0, tiny},
        {PropertyType::Float, "largest", 0, std::numeric_limits<float>::max()},
        {PropertyType::Position, "position", 0, TypedVec2{-tiny, 2.5f, 0}},
    };
    program_run::TempFolder folder;
    program_run::writeFile(folder / "range.ccbi", serialise(document));

    const auto run = dump(folder / "range.ccbi");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* line : {"    callback at 1.4013e-45 s: \"early\" -> root", "    subnormal (Float) = 9.99995e-41",
                             "    smallest (Float) = 1.4013e-45", "    largest (Float) = 3.4028235e+38",
                             "    position (Position) = (-1.4013e-45, 2.5) bottomLeft"}) {
        EXPECT_TRUE(program_run::hasLine(run.out, line)) << line << "\n" << run.out;
    }
}

TEST(SceneDumpTest, RefusesWhatIsNoSceneFileAndSaysWhy) {
    program_run::TempFolder folder;
    const std::string fifo = folder / "fifo.ccbi";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(folder / "notes.ccbi") << "just some notes";
    const struct {
        std::string path;
        std::string says;
    } cases[] = {
        {folder / "missing.ccbi", "missing.ccbi: No such file or directory"},
        {fifo, "fifo.ccbi is not a regular file"},
        {folder.path(), "is not a regular file"},
        {folder / "notes.ccbi", "notes.ccbi: not a version-5 scene file"},
    };
    for (const auto& c : cases) {
        const auto run = dump(c.path);
        EXPECT_FALSE(run.timedOut) << c.path;
        EXPECT_EQ(run.status, 1) << c.path;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

}  // namespace
