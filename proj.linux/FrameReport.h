#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The times of a run's frames, each with the scene it drew, summed up at the
// end (--frame-report). A frame's time is its share of the whole loop: from
// the moment the frame before it was shown to the moment it is shown, less
// the time the loop waited for the frame's slot (a paced or real-time run
// does not run ahead of the display); with that wait added back it is what
// a clock outside the program sees between two presents. A frame that kept
// the picture on screen (nothing in it changed) ends where it would have
// been shown. Summed up: how many, the median, the 99th percentile, the
// slowest, and the frames that missed a 60 Hz or a 30 Hz display's refresh,
// for the whole run and scene by scene; and, when the frames' fill was
// measured, how many times over a frame covered the window (its overdraw),
// on average and at most; and, when the frames' resident size was sampled,
// how it went from scene to scene (each stretch of frames of one scene: the
// size at its first and last frame, and its largest). Each frame may also
// carry the processor time the main thread spent on it and the pictures it
// decoded there: unlike the wall time, neither grows when other programs
// share the machine, so they tell which frames do too much work themselves.
class FrameReport {
public:
    // A frame longer than these missed a refresh of a 60 Hz display, or two.
    static constexpr double kOneRefreshMs = 1000.0 / 60.0;
    static constexpr double kTwoRefreshesMs = 1000.0 / 30.0;
    // At most this many slow frames are listed one by one; the counts hold
    // them all.
    static constexpr std::size_t kListedSlowFrames = 100;

    struct Summary {
        std::size_t frames = 0;
        double medianMs = 0.0;
        double p99Ms = 0.0;
        double maxMs = 0.0;
        std::size_t overOneRefresh = 0;
        std::size_t overTwoRefreshes = 0;
        double meanOverdraw = 0.0;
        double maxOverdraw = 0.0;
    };

    // One stretch of consecutive frames of one scene, with the resident size
    // (bytes) at its first and last frame and the largest between.
    struct Visit {
        std::size_t firstFrame = 0;  // counted from 1
        std::size_t frames = 0;
        std::string scene;
        long firstBytes = 0;
        long peakBytes = 0;
        long lastBytes = 0;
    };

    // What the main thread itself did in a frame.
    struct MainThread {
        double cpuMs = 0.0;
        int decodes = 0;
        // System-font texts it laid out and drew itself, not drawn ahead.
        int texts = 0;
    };

    // One frame as timed.
    struct Sample {
        double ms = 0.0;
        // Waited for the frame's slot before it: ms + waitMs is the time
        // since the frame before it was shown.
        double waitMs = 0.0;
        // False: the frame kept the picture on screen.
        bool drawn = true;
        double overdraw = 0.0;
        MainThread work;
        long residentBytes = 0;  // 0: not sampled
        // Parts of ms spent waiting on something outside the program: the
        // present of the frame before it (a window's waits for the display
        // server; it falls after that frame was timed, so in this one) and
        // the saves written in it (the disk).
        double presentMs = 0.0;
        double saveMs = 0.0;
    };

    void add(const Sample& sample, const std::string& scene);
    void add(double milliseconds, const std::string& scene, double overdraw = 0.0, long residentBytes = 0);
    void add(double milliseconds, const std::string& scene, double overdraw, MainThread work, long residentBytes = 0);

    std::size_t frames() const { return _frames.size(); }
    // The frames that drew and presented a picture.
    std::size_t drawnFrames() const;
    Summary summary() const;
    // One per scene, in the order each first drew.
    std::vector<std::pair<std::string, Summary>> byScene() const;
    // In the order they came; empty when no frame's resident size was sampled.
    std::vector<Visit> visits() const;

    void print(std::FILE* out) const;
    // Every frame on a line of its own (number from 1, milliseconds,
    // milliseconds waited for its slot, 1 when it drew or 0 when it kept
    // the picture, the main thread's processor milliseconds and decodes,
    // overdraw, resident megabytes or 0 when not sampled, the milliseconds
    // of the present before it and of its saves, the main thread's texts,
    // scene), under a header line, for a run's frames to be looked at one
    // by one or plotted.
    void writeFrames(std::FILE* out) const;

private:
    struct Frame {
        Sample sample;
        std::size_t scene;  // in _scenes
    };
    void listFrames(std::FILE* out, const char* title, const std::function<bool(const Frame&)>& listed) const;

    std::vector<Frame> _frames;
    std::vector<std::string> _scenes;
};

// The nearest-rank percentile (0 < p <= 100) of times in any order: the
// smallest time that at least p percent of them do not exceed. 0 for none.
double nearestRankPercentile(std::vector<double> times, double p);
