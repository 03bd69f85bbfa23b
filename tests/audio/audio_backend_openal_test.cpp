// The OpenAL back end, heard through the sound library's wave-file writer:
// generated tones are played and found in the written file with the gain,
// pan and pitch they were played with.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "SoundFixtures.h"
#include "engine/core/AudioBackend.h"
#include "engine/core/AudioFacade.h"
#include "engine/platform/linux/AudioBackendOpenAL.h"

using namespace engine;
using soundtest::TempFolder;
using soundtest::writeTone;

namespace {

constexpr int kRate = 44100;

// The library reads its configuration once per process, so every test here
// shares one: stereo float output at 44.1 kHz into a wave file, with no
// limiter, dithering or headphone processing to change the levels.
const std::string& waveFile() {
    static TempFolder folder;
    static const std::string path = [] {
        const std::string out = folder.path() + "out.wav";
        const std::string conf = folder.path() + "alsoft.conf";
        std::ofstream(conf) << "[general]\n"
                               "drivers = wave\n"
                               "channels = stereo\n"
                               "sample-type = float32\n"
                               "frequency = 44100\n"
                               "stereo-mode = speakers\n"
                               "hrtf = false\n"
                               "output-limiter = false\n"
                               "dither = false\n"
                               "[wave]\n"
                               "file = "
                            << out << "\n";
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        return out;
    }();
    return path;
}

void sleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// The written file as left and right samples.
struct Recording {
    std::vector<float> left;
    std::vector<float> right;
};

Recording readRecording(const std::string& path) {
    Recording recording;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (file == nullptr) return recording;
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, kRate);
    std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    for (sf_count_t i = 0; i < got; ++i) {
        recording.left.push_back(frames[static_cast<std::size_t>(i * info.channels)]);
        recording.right.push_back(frames[static_cast<std::size_t>(i * info.channels + 1)]);
    }
    return recording;
}

struct Segment {
    std::size_t begin;
    std::size_t end;
    double seconds() const { return static_cast<double>(end - begin) / kRate; }
};

// Stretches of sound separated by at least 50 ms of silence.
std::vector<Segment> findSegments(const Recording& recording) {
    std::vector<Segment> segments;
    const std::size_t gap = kRate / 20;
    std::size_t lastLoud = 0;
    bool inside = false;
    for (std::size_t i = 0; i < recording.left.size(); ++i) {
        const bool loud = std::fabs(recording.left[i]) > 1e-3f || std::fabs(recording.right[i]) > 1e-3f;
        if (loud) {
            if (!inside || i - lastLoud > gap) segments.push_back({i, i + 1});
            inside = true;
            lastLoud = i;
            segments.back().end = i + 1;
        }
    }
    return segments;
}

// Peak amplitude of a steady sine, from the middle half of the segment.
double amplitude(const std::vector<float>& channel, const Segment& segment) {
    const std::size_t quarter = (segment.end - segment.begin) / 4;
    double sum = 0;
    for (std::size_t i = segment.begin + quarter; i < segment.end - quarter; ++i) sum += channel[i] * channel[i];
    return std::sqrt(2.0 * sum / static_cast<double>(segment.end - segment.begin - 2 * quarter));
}

double frequency(const std::vector<float>& channel, const Segment& segment) {
    const std::size_t quarter = (segment.end - segment.begin) / 4;
    int rises = 0;
    for (std::size_t i = segment.begin + quarter + 1; i < segment.end - quarter; ++i)
        rises += channel[i - 1] < 0.0f && channel[i] >= 0.0f;
    return rises * static_cast<double>(kRate) / static_cast<double>(segment.end - segment.begin - 2 * quarter);
}

class OpenALBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        waveFile();
        AudioBackend::destroyInstance();
        auto opened = AudioBackendOpenAL::open();
        ASSERT_NE(opened, nullptr) << "the wave-file output did not open";
        backend = opened.get();
        AudioBackend::setInstance(std::move(opened));
        mono = folder.path() + "mono.wav";
        stereo = folder.path() + "stereo.wav";
        ASSERT_TRUE(writeTone(mono, 0.25, {441}, {0.5}));
        ASSERT_TRUE(writeTone(stereo, 0.25, {441, 441}, {0.5, 0.25}));
    }
    void TearDown() override { AudioBackend::destroyInstance(); }

    // Closing the device completes the wave file.
    Recording finish() {
        AudioBackend::destroyInstance();
        backend = nullptr;
        return readRecording(waveFile());
    }

    TempFolder folder;
    AudioBackendOpenAL* backend = nullptr;
    std::string mono;
    std::string stereo;
};

TEST_F(OpenALBackendTest, TonesComeOutWithTheirGainPanAndPitch) {
    const double centre = 0.5 * std::sqrt(0.5);
    const double angle = 1.5 * M_PI / 4;  // pan 0.5
    struct Case {
        const char* what;
        bool music;
        bool stereoFile;
        float pitch;
        float pan;
        float gain;
        float volume;
        double left;
        double right;
        double hertz;
    };
    const Case cases[] = {
        {"mono, centre", false, false, 1, 0, 1, 1, centre, centre, 441},
        {"mono, hard left", false, false, 1, -1, 1, 1, 0.5, 0, 441},
        {"mono, half right, half gain", false, false, 1, 0.5f, 0.5f, 1, 0.25 * std::cos(angle), 0.25 * std::sin(angle), 441},
        {"mono, hard right, effects at half", false, false, 1, 1, 1, 0.5f, 0, 0.25, 441},
        {"mono, an octave up", false, false, 2, 0, 1, 1, centre, centre, 882},
        {"stereo, centre", false, true, 1, 0, 1, 1, 0.5, 0.25, 441},
        {"stereo, half right", false, true, 1, 0.5f, 1, 1, 0.25, 0.25, 441},
        {"music, mono at half volume", true, false, 1, 0, 1, 0.5f, centre * 0.5, centre * 0.5, 441},
        {"music, stereo", true, true, 1, 0, 1, 1, 0.5, 0.25, 441},
    };
    for (const Case& c : cases) {
        const std::string& file = c.stereoFile ? stereo : mono;
        if (c.music) {
            backend->setMusicVolume(c.volume);
            backend->playMusic(file, false);
        } else {
            backend->setEffectsVolume(c.volume);
            EXPECT_NE(backend->playEffect(file, false, c.pitch, c.pan, c.gain), 0u) << c.what;
        }
        sleepSeconds(0.4);
    }
    const Recording recording = finish();
    const std::vector<Segment> segments = findSegments(recording);
    ASSERT_EQ(segments.size(), std::size(cases));
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(amplitude(recording.left, segments[i]), c.left, 0.01);
        EXPECT_NEAR(amplitude(recording.right, segments[i]), c.right, 0.01);
        const auto& louder = c.left >= c.right ? recording.left : recording.right;
        EXPECT_NEAR(frequency(louder, segments[i]), c.hertz, c.hertz * 0.02);
        EXPECT_NEAR(segments[i].seconds(), 0.25 / c.pitch, 0.02);
    }
}

TEST_F(OpenALBackendTest, PausedEffectsFallSilentAndGoOnWhenResumed) {
    const unsigned int id = backend->playEffect(mono, true, 1, 0, 1);
    ASSERT_NE(id, 0u);
    EXPECT_NE(backend->playEffect(mono, false, 1, 0, 0), id);
    sleepSeconds(0.3);
    backend->pauseEffect(id);
    backend->resumeEffect(id + 100);  // matches nothing
    sleepSeconds(0.3);
    backend->resumeEffect(id);
    sleepSeconds(0.3);
    backend->pauseAllEffects();
    sleepSeconds(0.3);
    backend->resumeAllEffects();
    sleepSeconds(0.3);
    backend->stopEffect(id);
    backend->resumeEffect(id);  // stopped for good
    sleepSeconds(0.3);
    const std::vector<Segment> segments = findSegments(finish());
    ASSERT_EQ(segments.size(), 3u);
    for (const Segment& segment : segments) EXPECT_NEAR(segment.seconds(), 0.3, 0.1);
}

TEST_F(OpenALBackendTest, MusicPlaysLoopsPausesAndStops) {
    EXPECT_TRUE(backend->willPlayMusic());
    backend->preloadMusic(mono);
    EXPECT_FALSE(backend->isMusicPlaying());
    backend->playMusic(mono, true);
    sleepSeconds(0.35);  // longer than the track: it loops
    EXPECT_TRUE(backend->isMusicPlaying());
    backend->pauseMusic();
    EXPECT_FALSE(backend->isMusicPlaying());
    backend->rewindMusic();
    EXPECT_FALSE(backend->isMusicPlaying());
    backend->resumeMusic();
    EXPECT_TRUE(backend->isMusicPlaying());
    backend->rewindMusic();
    EXPECT_TRUE(backend->isMusicPlaying());
    // Preloading another track does not cut off the one that plays.
    backend->preloadMusic(stereo);
    EXPECT_TRUE(backend->isMusicPlaying());
    backend->stopMusic();
    EXPECT_FALSE(backend->isMusicPlaying());
    backend->resumeMusic();
    EXPECT_FALSE(backend->isMusicPlaying());

    backend->playMusic(stereo, false);
    EXPECT_TRUE(backend->isMusicPlaying());
    sleepSeconds(0.5);
    EXPECT_FALSE(backend->isMusicPlaying());
}

TEST_F(OpenALBackendTest, BusyVoicesAreTakenOverUnlessTheyLoop) {
    for (int i = 0; i < AudioBackendOpenAL::kMaxVoices; ++i) EXPECT_NE(backend->playEffect(mono, true, 1, 0, 0), 0u);
    EXPECT_EQ(backend->playEffect(mono, false, 1, 0, 0), 0u);
    backend->stopAllEffects();
    for (int i = 0; i <= AudioBackendOpenAL::kMaxVoices; ++i) EXPECT_NE(backend->playEffect(mono, false, 1, 0, 0), 0u);
}

TEST_F(OpenALBackendTest, UnplayableFilesPlayNothingAndUnloadingStopsAnEffect) {
    const std::string junk = folder.path() + "junk.mp3";
    std::ofstream(junk) << std::string(2000, 'j');
    for (const std::string& path : {junk, folder.path() + "missing.wav", folder.path(), std::string()}) {
        EXPECT_EQ(backend->playEffect(path, false, 1, 0, 1), 0u) << path;
        backend->preloadEffect(path);
        backend->playMusic(path, true);
        EXPECT_FALSE(backend->isMusicPlaying()) << path;
    }

    const unsigned int id = backend->playEffect(mono, true, 1, 0, 1);
    ASSERT_NE(id, 0u);
    sleepSeconds(0.2);
    backend->unloadEffect(mono);
    backend->resumeEffect(id);
    sleepSeconds(0.2);
    EXPECT_NE(backend->playEffect(mono, false, 1, 0, 1), 0u);
    sleepSeconds(0.4);
    EXPECT_EQ(findSegments(finish()).size(), 2u);
}

TEST_F(OpenALBackendTest, TheFacadeReachesTheDeviceAndHandsBackTheId) {
    AudioFacade* facade = AudioFacade::getInstance();
    facade->setEffectsVolume(0.5f);
    EXPECT_EQ(backend->getEffectsVolume(), 0.5f);
    const unsigned int id = facade->playEffect(mono.c_str(), false, 1.0f, -1.0f, 1.0f);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(facade->playEffect(nullptr), 0u);
    sleepSeconds(0.4);
    const Recording recording = finish();
    const std::vector<Segment> segments = findSegments(recording);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_NEAR(amplitude(recording.left, segments[0]), 0.25, 0.01);
    EXPECT_NEAR(amplitude(recording.right, segments[0]), 0.0, 0.01);
}

}  // namespace
