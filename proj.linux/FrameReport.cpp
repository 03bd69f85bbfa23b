/*
 * Gathers one timing sample per frame and turns the samples into a printed report or a
 * tab-separated dump. The add overloads all end in the one taking a Sample, which stores it beside
 * an index into a list of scene names; the remaining methods only read those two lists and
 * recompute their figures on each call. Summaries of the whole run, of the drawn frames and of
 * each scene share one helper, so their rows compare directly. Frame numbers and scene stretches
 * come from the order of the add calls, so frames must be added in the order they ran.
 */
#include "FrameReport.h"

#include <algorithm>
#include <cmath>

namespace {

// Takes its own copy of times because it sorts them; callers that are done with theirs move them
// in. Both vectors must describe the same frames and have equal length, since only times is tested
// for being empty.
FrameReport::Summary summarise(std::vector<double> times, const std::vector<double>& overdraws) {
    FrameReport::Summary summary;
    summary.frames = times.size();
    // With no frames the summary keeps its initial values; going on would divide by zero below and
    // call back() on an empty vector.
    if (times.empty()) return summary;
    double total = 0.0;
    for (double overdraw : overdraws) {
        total += overdraw;
        summary.maxOverdraw = std::max(summary.maxOverdraw, overdraw);
    }
    summary.meanOverdraw = total / static_cast<double>(overdraws.size());
    // Sorting breaks the pairing by position between times and overdraws, which is harmless here
    // because the overdraw figures are already done. It also makes back() the maximum.
    std::sort(times.begin(), times.end());
    summary.medianMs = nearestRankPercentile(times, 50.0);
    summary.p99Ms = nearestRankPercentile(times, 99.0);
    summary.maxMs = times.back();
    // The two counts overlap: a 40 ms frame is over one refresh and over two, so it adds to both,
    // while a 20 ms frame adds only to the first.
    for (double ms : times) {
        if (ms > FrameReport::kOneRefreshMs) ++summary.overOneRefresh;
        if (ms > FrameReport::kTwoRefreshesMs) ++summary.overTwoRefreshes;
    }
    return summary;
}

// The column widths match the heading line that print writes, so a change to one needs the same
// change in the other.
void printRow(std::FILE* out, const FrameReport::Summary& s, const std::string& name) {
    std::fprintf(out, "%8zu %9.2f %9.2f %9.2f %8zu %8zu %9.2f %9.2f  %s\n", s.frames, s.medianMs, s.p99Ms, s.maxMs,
                 s.overOneRefresh, s.overTwoRefreshes, s.meanOverdraw, s.maxOverdraw, name.c_str());
}

}  // namespace

// Returns a time that was really measured, never a value interpolated between two. For ten times,
// p = 50 gives rank 5 and index 4, the fifth smallest; p = 99 gives ceil(9.9) = 10 and index 9,
// the largest. An empty list gives 0.
double nearestRankPercentile(std::vector<double> times, double p) {
    if (times.empty()) return 0.0;
    std::sort(times.begin(), times.end());
    const double rank = std::ceil(p / 100.0 * static_cast<double>(times.size()));
    // Ranks count from 1. The clamp keeps p = 0, whose rank is 0, from wrapping below the first
    // index, and p above 100 from running past the last.
    const auto index = static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(times.size()))) - 1;
    return times[index];
}

void FrameReport::add(double milliseconds, const std::string& scene, double overdraw, long residentBytes) {
    add(milliseconds, scene, overdraw, MainThread{}, residentBytes);
}

void FrameReport::add(double milliseconds, const std::string& scene, double overdraw, MainThread work,
                      long residentBytes) {
    // Fields not assigned below, such as the wait, present and save times, keep what a new Sample
    // holds. A caller that has those figures uses the Sample overload.
    Sample sample;
    sample.ms = milliseconds;
    sample.overdraw = overdraw;
    sample.work = work;
    sample.residentBytes = residentBytes;
    add(sample, scene);
}

void FrameReport::add(const Sample& sample, const std::string& scene) {
    // A run sees a handful of scenes: a search is cheaper than a map here.
    auto found = std::find(_scenes.begin(), _scenes.end(), scene);
    // A new name goes at the end, so indexes already stored in earlier frames stay right. The
    // iterator is reassigned because inserting may move the storage, and the subtraction below
    // then gives the index in both cases.
    if (found == _scenes.end()) found = _scenes.insert(_scenes.end(), scene);
    _frames.push_back({sample, static_cast<std::size_t>(found - _scenes.begin())});
}

std::size_t FrameReport::drawnFrames() const {
    return static_cast<std::size_t>(
        std::count_if(_frames.begin(), _frames.end(), [](const Frame& frame) { return frame.sample.drawn; }));
}

FrameReport::Summary FrameReport::summary() const {
    std::vector<double> times;
    std::vector<double> overdraws;
    times.reserve(_frames.size());
    overdraws.reserve(_frames.size());
    for (const Frame& frame : _frames) {
        times.push_back(frame.sample.ms);
        overdraws.push_back(frame.sample.overdraw);
    }
    return summarise(std::move(times), overdraws);
}

// Groups all frames of a scene together, even when the run left it and came back, and lists scenes
// in the order they were first seen.
std::vector<std::pair<std::string, FrameReport::Summary>> FrameReport::byScene() const {
    std::vector<std::vector<double>> times(_scenes.size());
    std::vector<std::vector<double>> overdraws(_scenes.size());
    for (const Frame& frame : _frames) {
        times[frame.scene].push_back(frame.sample.ms);
        overdraws[frame.scene].push_back(frame.sample.overdraw);
    }
    std::vector<std::pair<std::string, Summary>> scenes;
    for (std::size_t i = 0; i < _scenes.size(); ++i) {
        scenes.emplace_back(_scenes[i], summarise(std::move(times[i]), overdraws[i]));
    }
    return scenes;
}

// Splits the run into stretches of consecutive frames in one scene. Frames in scenes A, A, B, A
// give three visits, starting at frames 1, 3 and 4 and holding 2, 1 and 1 frames.
std::vector<FrameReport::Visit> FrameReport::visits() const {
    std::vector<Visit> visits;
    const bool sampled =
        std::any_of(_frames.begin(), _frames.end(), [](const Frame& frame) { return frame.sample.residentBytes > 0; });
    // When no frame has a resident size the result is empty, which print takes as the sign to
    // leave out the memory table.
    if (!sampled) return visits;
    for (std::size_t i = 0; i < _frames.size(); ++i) {
        const Frame& frame = _frames[i];
        const long bytes = frame.sample.residentBytes;
        if (visits.empty() || visits.back().scene != _scenes[frame.scene]) {
            // The frame count starts at 0 because the code below counts this frame too, as it does
            // each later one of the stretch.
            visits.push_back({i + 1, 0, _scenes[frame.scene], bytes, bytes, bytes});
        }
        Visit& visit = visits.back();
        ++visit.frames;
        visit.peakBytes = std::max(visit.peakBytes, bytes);
        visit.lastBytes = bytes;
    }
    return visits;
}

void FrameReport::print(std::FILE* out) const {
    std::fprintf(out,
                 "frame report: wall-clock time of each frame from the present before it to its own (ms), less\n"
                 "the wait for its slot; overdraw: the pixels the frame writes (its clear, when it has one, and\n"
                 "its quads) over the window's, mean and max\n");
    std::fprintf(out, "%8s %9s %9s %9s %8s %8s %9s %9s  %s\n", "frames", "median", "p99", "max", ">16.7", ">33.3",
                 "overdraw", "max", "scene");
    printRow(out, summary(), "(whole run)");
    const std::size_t drawn = drawnFrames();
    // This row would repeat the whole-run row if every frame drew, so it appears only when some
    // did not. If none drew, summarise receives empty lists and returns its initial values.
    if (drawn != _frames.size()) {
        std::vector<double> times;
        std::vector<double> overdraws;
        for (const Frame& frame : _frames) {
            if (!frame.sample.drawn) continue;
            times.push_back(frame.sample.ms);
            overdraws.push_back(frame.sample.overdraw);
        }
        printRow(out, summarise(std::move(times), overdraws), "(frames that drew)");
    }
    for (const auto& [name, summary] : byScene()) printRow(out, summary, name);

    // Slow by the clock, then the frames that are slow by their own work
    // whatever the load, then the frames that decoded a picture on the main
    // thread (what the loader should have done ahead).
    listFrames(out, "frames over 16.7 ms", [](const Frame& f) { return f.sample.ms > kOneRefreshMs; });
    listFrames(out, "frames whose main thread ran over 16.7 ms of processor time",
               [](const Frame& f) { return f.sample.work.cpuMs > kOneRefreshMs; });
    listFrames(out, "frames decoding pictures or drawing texts on the main thread",
               [](const Frame& f) { return f.sample.work.decodes > 0 || f.sample.work.texts > 0; });
    std::fprintf(out, "frames that drew their picture: %zu of %zu (%zu kept the picture on screen)\n", drawn,
                 _frames.size(), _frames.size() - drawn);
    // The hitches of our own making: late by two refreshes with the main
    // thread's own work over one. Those that kept the picture showed no
    // hitch (nothing moved), but they delayed whatever came after them.
    std::size_t ownDrawn = 0;
    std::size_t ownKept = 0;
    for (const Frame& frame : _frames) {
        // Both limits must be exceeded: a 40 ms frame with 5 ms of processor time was held up by
        // something other than main-thread work and is not counted.
        if (frame.sample.ms <= kTwoRefreshesMs || frame.sample.work.cpuMs <= kOneRefreshMs) continue;
        ++(frame.sample.drawn ? ownDrawn : ownKept);
    }
    std::fprintf(out,
                 "frames over 33.3 ms whose main thread ran over 16.7 ms: %zu that drew, %zu that kept the picture\n",
                 ownDrawn, ownKept);

    const std::vector<Visit> stretches = visits();
    // The memory table has to stay the last section, since this return would also skip anything
    // printed after it.
    if (stretches.empty()) return;
    constexpr double kMB = 1024.0 * 1024.0;
    std::fprintf(out, "resident size by scene, each stretch of its frames (MB):\n");
    std::fprintf(out, "%8s %8s %8s %8s %8s  %s\n", "frame", "frames", "first", "peak", "last", "scene");
    long peak = 0;
    for (const Visit& visit : stretches) {
        std::fprintf(out, "%8zu %8zu %8.1f %8.1f %8.1f  %s\n", visit.firstFrame, visit.frames, visit.firstBytes / kMB,
                     visit.peakBytes / kMB, visit.lastBytes / kMB, visit.scene.c_str());
        peak = std::max(peak, visit.peakBytes);
    }
    std::fprintf(out, "largest resident size in a frame: %.1f MB\n", peak / kMB);
}

// Prints the frames the predicate accepts, in run order. The heading waits for the first match, so
// a list without matches prints nothing.
void FrameReport::listFrames(std::FILE* out, const char* title, const std::function<bool(const Frame&)>& listed) const {
    std::size_t count = 0;
    for (std::size_t i = 0; i < _frames.size(); ++i) {
        const Frame& frame = _frames[i];
        if (!listed(frame)) continue;
        if (count == 0) {
            std::fprintf(out,
                         "%s (frame, ms, main-thread CPU ms, main-thread decodes, drew, present before it ms, "
                         "saves ms, main-thread texts, scene):\n",
                         title);
        }
        // Counting goes on past the limit although printing stops, which gives the closing line
        // its number of frames left out.
        if (++count <= kListedSlowFrames) {
            const Sample& s = frame.sample;
            std::fprintf(out, "%8zu %9.2f %9.2f %4d %4d %9.2f %9.2f %4d  %s\n", i + 1, s.ms, s.work.cpuMs,
                         s.work.decodes, s.drawn ? 1 : 0, s.presentMs, s.saveMs, s.work.texts,
                         _scenes[frame.scene].c_str());
        }
    }
    if (count > kListedSlowFrames) std::fprintf(out, "... and %zu more\n", count - kListedSlowFrames);
}

// Writes every frame without a limit, unlike the lists in print. The heading names and the values
// below must keep the same order, as only position ties them together.
void FrameReport::writeFrames(std::FILE* out) const {
    std::fprintf(
        out, "frame\tms\twait_ms\tdrawn\tcpu_ms\tdecodes\toverdraw\tresident_mb\tpresent_ms\tsave_ms\ttexts\tscene\n");
    for (std::size_t i = 0; i < _frames.size(); ++i) {
        const Sample& s = _frames[i].sample;
        std::fprintf(out, "%zu\t%.3f\t%.3f\t%d\t%.3f\t%d\t%.3f\t%.1f\t%.3f\t%.3f\t%d\t%s\n", i + 1, s.ms, s.waitMs,
                     s.drawn ? 1 : 0, s.work.cpuMs, s.work.decodes, s.overdraw,
                     static_cast<double>(s.residentBytes) / (1024.0 * 1024.0), s.presentMs, s.saveMs, s.work.texts,
                     _scenes[_frames[i].scene].c_str());
    }
}
