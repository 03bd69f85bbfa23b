// The program's frame report: the statistics it prints at the end of a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FrameReport.h"

namespace {

// What the report writes through one of its printers.
std::string textOf(const FrameReport& report, void (FrameReport::*printer)(std::FILE*) const) {
    // The stream allocates this buffer itself and the caller has to free it.
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (out == nullptr) return "(no memory stream)";
    (report.*printer)(out);
    // The pointer and the size are only sure to be up to date once the stream is flushed or
    // closed, so this must come before the string is built.
    std::fclose(out);
    std::string written(text, size);
    std::free(text);
    return written;
}

TEST(FrameReport, NearestRankPercentiles) {
    // The rank is p percent of the count, rounded up, among the times in ascending order. For 4,
    // 1, 3, 2 at 50 that is the 2nd smallest, 2; for three times 1.5 becomes 2, giving 3. The
    // inputs are unsorted on purpose, and an empty list gives 0.
    const struct {
        std::vector<double> times;
        double p;
        double expected;
    } cases[] = {
        {{}, 50.0, 0.0},
        {{7.0}, 50.0, 7.0},
        {{7.0}, 99.0, 7.0},
        // Even counts take the lower middle, never an average of two frames.
        {{4.0, 1.0, 3.0, 2.0}, 50.0, 2.0},
        {{5.0, 1.0, 3.0}, 50.0, 3.0},
        // 99 percent of 100 frames is the 99th; of 101 it is the 100th.
        {std::vector<double>(99, 1.0), 99.0, 1.0},
        {[] {
             std::vector<double> t(99, 1.0);
             t.push_back(50.0);
             return t;
         }(),
         99.0, 1.0},
        {[] {
             std::vector<double> t(99, 1.0);
             t.push_back(50.0);
             t.push_back(60.0);
             return t;
         }(),
         99.0, 50.0},
        {{3.0, 9.0, 1.0}, 100.0, 9.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(nearestRankPercentile(c.times, c.p), c.expected) << c.times.size() << " times, p" << c.p;
    }
}

TEST(FrameReport, SumsUpTheRunAndEachSceneCountingMissedRefreshesAndOverdraw) {
    FrameReport report;
    // Exactly a refresh's length is in time; only longer frames missed it.
    for (double ms : {4.0, 5.0, FrameReport::kOneRefreshMs, 6.0}) report.add(ms, "Title");
    // The third value is the frame's overdraw; the Title frames leave it out and count as 0.
    report.add(20.0, "Play", 3.0);
    report.add(40.0, "Play", 1.0);
    report.add(3.0, "Play", 2.0);
    // Exactly two refreshes is over one but not over two. It also brings Title back after Play,
    // which must not open a second entry for the scene.
    report.add(FrameReport::kTwoRefreshesMs, "Title");

    const FrameReport::Summary run = report.summary();
    EXPECT_EQ(run.frames, 8u);
    // In order the times are 3, 4, 5, 6, one refresh, 20, two refreshes, 40. The median is the
    // 4th, 6, and the 99th percentile has rank 7.92, rounded up to the 8th, 40.
    EXPECT_DOUBLE_EQ(run.medianMs, 6.0);
    EXPECT_DOUBLE_EQ(run.p99Ms, 40.0);
    EXPECT_DOUBLE_EQ(run.maxMs, 40.0);
    // These are 20, two refreshes and 40; only 40 is over two.
    EXPECT_EQ(run.overOneRefresh, 3u);
    EXPECT_EQ(run.overTwoRefreshes, 1u);

    // Scenes come in the order of their first frame and are merged by name, unlike visits(), which
    // starts a new entry whenever a scene comes back.
    const auto scenes = report.byScene();
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[0].first, "Title");
    EXPECT_EQ(scenes[0].second.frames, 5u);
    EXPECT_EQ(scenes[0].second.overOneRefresh, 1u);
    EXPECT_EQ(scenes[0].second.overTwoRefreshes, 0u);
    EXPECT_EQ(scenes[1].first, "Play");
    EXPECT_EQ(scenes[1].second.frames, 3u);
    EXPECT_DOUBLE_EQ(scenes[1].second.medianMs, 20.0);
    EXPECT_EQ(scenes[1].second.overOneRefresh, 2u);
    EXPECT_EQ(scenes[1].second.overTwoRefreshes, 1u);
    // The mean of 3, 1 and 2.
    EXPECT_DOUBLE_EQ(scenes[1].second.meanOverdraw, 2.0);
    EXPECT_DOUBLE_EQ(scenes[1].second.maxOverdraw, 3.0);
    EXPECT_DOUBLE_EQ(scenes[0].second.maxOverdraw, 0.0);
}

TEST(FrameReport, PrintsEachSlowFrameWithItsSceneUpToALimit) {
    FrameReport report;
    report.add(2.0, "Title");
    report.add(25.0, "Play");
    // Together with the Play frame this makes six more slow frames than the list takes, hence the
    // "6 more" below.
    for (std::size_t i = 0; i < FrameReport::kListedSlowFrames + 5; ++i) report.add(18.0, "Clear");

    const std::string printed = textOf(report, &FrameReport::print);

    // Frames are numbered from 1 over the whole run, quick ones included, so the first slow frame
    // is number 2. After the number come its length, the main thread's time and the pictures
    // decoded, with the scene at the end.
    EXPECT_NE(printed.find("       2     25.00      0.00    0    1      0.00      0.00    0  Play\n"),
              std::string::npos)
        << printed;
    // The list begins at frame 2 and ends at 101, a hundred frames; 102 is the first one left out.
    EXPECT_NE(printed.find("     101     18.00      0.00    0    1      0.00      0.00    0  Clear\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("     102     18.00      0.00    0    1      0.00      0.00    0  Clear\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("... and 6 more\n"), std::string::npos) << printed;
    // Searches only from the slow list onwards, since Title may well stand in the tables before
    // it.
    EXPECT_EQ(printed.find("Title\n", printed.find("frames over")), std::string::npos) << printed;
}

TEST(FrameReport, FollowsTheResidentSizeThroughEachStretchOfAScene) {
    constexpr long kMB = 1024 * 1024;
    FrameReport unsampled;
    // No resident size is given, and a run without any has no stretches to report.
    unsampled.add(2.0, "Title");
    EXPECT_TRUE(unsampled.visits().empty());

    FrameReport report;
    // A scene coming back later is a stretch of its own: what is resident
    // after a stage is read at the end of each trip through the loading scene.
    const struct {
        const char* scene;
        long mb;
    } frames[] = {{"Loading", 100}, {"Loading", 150}, {"Loading", 120}, {"Play", 190},
                  {"Play", 170},    {"Loading", 130}, {"Loading", 125}};
    // Seven frames in three stretches: Loading 1 to 3, Play 4 and 5, Loading again 6 and 7.
    for (const auto& f : frames) report.add(5.0, f.scene, 0.0, f.mb * kMB);

    const std::vector<FrameReport::Visit> visits = report.visits();
    ASSERT_EQ(visits.size(), 3u);
    const struct {
        std::size_t firstFrame, frames;
        const char* scene;
        // Start, highest and end sizes are kept apart: the first stretch goes 100, 150, 120, so
        // its peak is neither its first nor its last. First frames count from 1, as in the printed
        // lists.
        long first, peak, last;
    } expected[] = {{1, 3, "Loading", 100, 150, 120}, {4, 2, "Play", 190, 190, 170}, {6, 2, "Loading", 130, 130, 125}};
    for (std::size_t i = 0; i < visits.size(); ++i) {
        EXPECT_EQ(visits[i].firstFrame, expected[i].firstFrame) << i;
        EXPECT_EQ(visits[i].frames, expected[i].frames) << i;
        EXPECT_EQ(visits[i].scene, expected[i].scene) << i;
        EXPECT_EQ(visits[i].firstBytes, expected[i].first * kMB) << i;
        EXPECT_EQ(visits[i].peakBytes, expected[i].peak * kMB) << i;
        EXPECT_EQ(visits[i].lastBytes, expected[i].last * kMB) << i;
    }

    const std::string printed = textOf(report, &FrameReport::print);
    // The columns are first frame, number of frames, then first, peak and last size in MB.
    EXPECT_NE(printed.find("       6        2    130.0    130.0    125.0  Loading\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("largest resident size in a frame: 190.0 MB\n"), std::string::npos) << printed;
}

TEST(FrameReport, WritesEveryFrameInOrderWithItsScene) {
    FrameReport report;
    report.add(2.5, "Title");
    FrameReport::Sample play;
    play.ms = 18.25;
    play.waitMs = 0.5;
    play.overdraw = 1.5;
    // The main thread's time, the pictures decoded and the texts drawn, in that order. In the
    // written row they land in cpu_ms, decodes and, just before the scene, texts.
    play.work = {12.5, 2, 1};
    // One and a half megabytes, to show that resident_mb keeps a decimal.
    play.residentBytes = 3 * 1024 * 1024 / 2;
    play.presentMs = 4.25;
    play.saveMs = 0.625;
    // A scene's name may hold spaces and signs; the columns are parted by tabs, and the name comes
    // last.
    report.add(play, "engine::TransitionFade > Play");
    FrameReport::Sample kept;
    kept.ms = 0.75;
    kept.waitMs = 15.9;
    // Written as 0 in the drawn column. The other frames do not set it and come out as 1, so
    // drawing is the default.
    kept.drawn = false;
    report.add(kept, "Title");

    const std::string written = textOf(report, &FrameReport::writeFrames);
    // The whole text is compared, so a change to a column, its order or its number of decimals has
    // to be made here too.
    EXPECT_EQ(written,
              "frame\tms\twait_ms\tdrawn\tcpu_ms\tdecodes\toverdraw\tresident_mb\tpresent_ms\tsave_ms\ttexts\tscene\n"
              "1\t2.500\t0.000\t1\t0.000\t0\t0.000\t0.0\t0.000\t0.000\t0\tTitle\n"
              "2\t18.250\t0.500\t1\t12.500\t2\t1.500\t1.5\t4.250\t0.625\t1\tengine::TransitionFade > Play\n"
              "3\t0.750\t15.900\t0\t0.000\t0\t0.000\t0.0\t0.000\t0.000\t0\tTitle\n");
}

// Frames that kept the picture on screen count as frames, and the frames
// that drew are summed up apart as well.
TEST(FrameReport, CountsTheFramesThatKeptThePictureApart) {
    FrameReport report;
    // The kept frames below would pull the median down: over all eight it is the 4th smallest,
    // 0.5, while over the three that drew it is 7. That is why the report has a line for the
    // latter.
    for (double ms : {5.0, 7.0, 9.0}) report.add(ms, "Play");
    for (int i = 0; i < 5; ++i) {
        FrameReport::Sample kept;
        kept.ms = 0.5;
        kept.drawn = false;
        report.add(kept, "Play");
    }
    EXPECT_EQ(report.frames(), 8u);
    EXPECT_EQ(report.drawnFrames(), 3u);
    const std::string printed = textOf(report, &FrameReport::print);
    EXPECT_NE(printed.find(
                  "       3      7.00      9.00      9.00        0        0      0.00      0.00  (frames that drew)\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("frames that drew their picture: 3 of 8 (5 kept the picture on screen)\n"),
              std::string::npos)
        << printed;
}

// A frame slow only because the machine was busy is told from one whose
// main thread did the work, and a frame that decoded a picture or drew a
// text on the main thread is listed however quick it was.
TEST(FrameReport, ListsFramesByTheirMainThreadsWork) {
    FrameReport report;
    // Each row is there for one rule: slow with an idle main thread, slow through its own work,
    // quick with a decoded picture, main thread at exactly one refresh, and quick with a drawn
    // text.
    report.add(40.0, "Loading", 1.0, {3.0, 0, 0});
    report.add(20.0, "Play", 1.0, {19.0, 2, 0});
    report.add(5.0, "Play", 1.0, {4.5, 1, 0});
    report.add(4.0, "Play", 1.0, {FrameReport::kOneRefreshMs, 0, 0});
    report.add(3.0, "Play", 1.0, {2.5, 0, 1});

    const std::string printed = textOf(report, &FrameReport::print);

    // Cuts out one list, from its title to the next "frames ", which begins the title after it. A
    // missing title gives an empty text, in which a check that something is absent would pass;
    // each list is therefore also searched for a row it must hold.
    const auto section = [&](const std::string& title) {
        const std::size_t from = printed.find(title);
        if (from == std::string::npos) return std::string();
        const std::size_t to = printed.find("frames ", from + title.size());
        return printed.substr(from, to == std::string::npos ? std::string::npos : to - from);
    };
    const std::string slow = section("frames over 16.7 ms");
    EXPECT_NE(slow.find("       1     40.00      3.00    0    1      0.00      0.00    0  Loading\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(slow.find("       2     20.00     19.00    2    1      0.00      0.00    0  Play\n"), std::string::npos)
        << printed;
    const std::string busy = section("frames whose main thread ran over 16.7 ms");
    // Frame 1 took 40 ms, but its main thread ran for only 3, so it belongs in the slow list and
    // not here.
    EXPECT_EQ(busy.find("Loading"), std::string::npos) << printed;
    EXPECT_NE(busy.find("       2     20.00     19.00    2    1      0.00      0.00    0  Play\n"), std::string::npos)
        << printed;
    // Frame 4 ran for exactly one refresh, and the limit counts only what is over it.
    EXPECT_EQ(busy.find("       4 "), std::string::npos) << printed;
    const std::string decoding = section("frames decoding pictures or drawing texts on the main thread");
    EXPECT_NE(decoding.find("       2 "), std::string::npos) << printed;
    EXPECT_NE(decoding.find("       5      3.00      2.50    0    1      0.00      0.00    1  Play\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(decoding.find("       3      5.00      4.50    1    1      0.00      0.00    0  Play\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(decoding.find("       1 "), std::string::npos) << printed;
    // Both conditions must hold in one frame: frame 1 is long enough but ran for 3 ms, and frame 2
    // ran for 19 ms but lasted only 20.
    EXPECT_NE(printed.find("frames over 33.3 ms whose main thread ran over 16.7 ms: 0 that drew, 0 that kept"),
              std::string::npos)
        << printed;
}

// The frames that are late by two refreshes through the main thread's own
// work are counted apart by whether they showed a new picture.
TEST(FrameReport, CountsOwnHitchesByWhetherTheyDrew) {
    FrameReport report;
    FrameReport::Sample warming;
    warming.ms = 45.0;
    // 44 of the 45 ms are the main thread's own work, so this frame passes both limits and, not
    // being drawn, counts as kept.
    warming.work = {44.0, 0, 0};
    warming.drawn = false;
    report.add(warming, "Splash");
    // The same frame, but drawn, which moves it to the other count.
    FrameReport::Sample storing = warming;
    storing.drawn = true;
    report.add(storing, "Loading");
    // As long as the others, but with 3 ms of work of its own, so neither count may include it.
    FrameReport::Sample busyMachine = storing;
    busyMachine.work = {3.0, 0, 0};
    report.add(busyMachine, "Loading");
    const std::string printed = textOf(report, &FrameReport::print);
    EXPECT_NE(printed.find("frames over 33.3 ms whose main thread ran over 16.7 ms: 1 that drew, 1 that kept"),
              std::string::npos)
        << printed;
}

}  // namespace
