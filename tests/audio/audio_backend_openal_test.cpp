// The OpenAL back end, heard through a loopback device: generated tones are
// played, exactly as much sound time as the test asks for is mixed, and the
// tones are found in the mix with the gain, pan and pitch they were played
// with.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <string>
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

// The library reads its configuration files once per process, when it is
// first called, and lets them override what a device asks for. The loopback
// device asks for no limiter and no headphone processing; this file, read
// after any the machine has, says the same and also turns off dithering,
// which no device attribute reaches.
void configureSoundLibrary() {
    static TempFolder folder;
    static const bool configured = [] {
        const std::string conf = folder.path() + "alsoft.conf";
        std::ofstream(conf) << "[general]\n"
                               "stereo-mode = speakers\n"
                               "hrtf = false\n"
                               "output-limiter = false\n"
                               "dither = false\n";
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        return true;
    }();
    (void)configured;
}

// The mix as left and right samples.
struct Recording {
    std::vector<float> left;
    std::vector<float> right;
};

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
        configureSoundLibrary();
        AudioBackend::destroyInstance();
        auto opened = AudioBackendOpenAL::openLoopback(kRate);
        ASSERT_NE(opened, nullptr) << "the sound library opened no loopback device";
        backend = opened.get();
        AudioBackend::setInstance(std::move(opened));
        mono = folder.path() + "mono.wav";
        stereo = folder.path() + "stereo.wav";
        ASSERT_TRUE(writeTone(mono, 0.25, {441}, {0.5}));
        ASSERT_TRUE(writeTone(stereo, 0.25, {441, 441}, {0.5, 0.25}));
    }
    void TearDown() override { AudioBackend::destroyInstance(); }

    // Sound time moves on by this much: the device mixes exactly as many
    // frames, which are added to the recording.
    void playFor(double seconds) {
        const auto frames = static_cast<int>(std::lround(seconds * kRate));
        std::vector<float> mixed(static_cast<std::size_t>(frames) * 2);
        ASSERT_TRUE(backend->render(mixed.data(), frames));
        for (std::size_t i = 0; i < mixed.size(); i += 2) {
            recording.left.push_back(mixed[i]);
            recording.right.push_back(mixed[i + 1]);
        }
    }

    TempFolder folder;
    AudioBackendOpenAL* backend = nullptr;
    Recording recording;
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
        {"mono, half right, half gain", false, false, 1, 0.5f, 0.5f, 1, 0.25 * std::cos(angle), 0.25 * std::sin(angle),
         441},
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
        playFor(0.4);
    }
    const std::vector<Segment> segments = findSegments(recording);
    ASSERT_EQ(segments.size(), std::size(cases));
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(amplitude(recording.left, segments[i]), c.left, 0.01);
        EXPECT_NEAR(amplitude(recording.right, segments[i]), c.right, 0.01);
        const auto& louder = c.left >= c.right ? recording.left : recording.right;
        EXPECT_NEAR(frequency(louder, segments[i]), c.hertz, c.hertz * 0.02);
        EXPECT_NEAR(segments[i].seconds(), 0.25 / c.pitch, 0.005);
        // Each tone starts in the mix when it was played.
        EXPECT_NEAR(static_cast<double>(segments[i].begin) / kRate, 0.4 * static_cast<double>(i), 0.001);
    }
}

TEST_F(OpenALBackendTest, PausedEffectsFallSilentAndGoOnWhenResumed) {
    const unsigned int id = backend->playEffect(mono, true, 1, 0, 1);
    ASSERT_NE(id, 0u);
    EXPECT_NE(backend->playEffect(mono, false, 1, 0, 0), id);
    playFor(0.3);
    backend->pauseEffect(id);
    backend->resumeEffect(id + 100);  // matches nothing
    playFor(0.3);
    backend->resumeEffect(id);
    playFor(0.3);
    backend->pauseAllEffects();
    playFor(0.3);
    backend->resumeAllEffects();
    playFor(0.3);
    backend->stopEffect(id);
    backend->resumeEffect(id);  // stopped for good
    playFor(0.3);
    // A sound that does not loop goes on from where it was paused rather
    // than from its start: 0.1 s before the pause, the other 0.15 s after.
    const unsigned int once = backend->playEffect(mono, false, 1, 0, 1);
    playFor(0.1);
    backend->pauseEffect(once);
    playFor(0.3);
    backend->resumeEffect(once);
    playFor(0.3);
    const std::vector<Segment> segments = findSegments(recording);
    ASSERT_EQ(segments.size(), 5u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(segments[i].seconds(), 0.3, 0.005) << i;
    EXPECT_NEAR(segments[3].seconds(), 0.1, 0.005);
    EXPECT_NEAR(segments[4].seconds(), 0.15, 0.005);
}

TEST_F(OpenALBackendTest, MusicPlaysLoopsPausesAndStops) {
    EXPECT_TRUE(backend->willPlayMusic());
    backend->preloadMusic(mono);
    EXPECT_FALSE(backend->isMusicPlaying());
    backend->playMusic(mono, true);
    playFor(0.35);  // longer than the track: it loops
    EXPECT_TRUE(backend->isMusicPlaying());
    const std::vector<Segment> looped = findSegments(recording);
    ASSERT_EQ(looped.size(), 1u);
    EXPECT_NEAR(looped[0].seconds(), 0.35, 0.005);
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
    playFor(0.1);  // silent

    backend->playMusic(stereo, false);
    EXPECT_TRUE(backend->isMusicPlaying());
    playFor(0.5);
    EXPECT_FALSE(backend->isMusicPlaying());
    // The looped track, a silence while stopped, then the other track once.
    const std::vector<Segment> segments = findSegments(recording);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_NEAR(segments[0].seconds(), 0.35, 0.005);
    EXPECT_NEAR(segments[1].seconds(), 0.25, 0.005);
}

// A preloaded track is decoded, and handed to the sound library, on the back
// end's own thread: starting it later does neither on the caller's, and a
// track played once stays for the next time. Only a track never asked for
// is loaded when it is played. What is heard is the same either way.
TEST_F(OpenALBackendTest, PreloadedAndPlayedTracksStartWithoutADecode) {
    const std::string third = folder.path() + "third.wav";
    ASSERT_TRUE(writeTone(third, 0.25, {441}, {0.5}));
    backend->preloadMusic(mono);
    backend->preloadMusic(stereo);
    backend->preloadMusic(mono);  // asked twice, decoded once
    backend->waitForMusicPreloads();
    backend->playMusic(mono, false);
    playFor(0.35);
    backend->playMusic(stereo, false);
    playFor(0.35);
    backend->playMusic(mono, false);
    playFor(0.35);
    EXPECT_EQ(backend->getMusicLoadsOnPlay(), 0);
    backend->playMusic(third, false);
    playFor(0.35);
    EXPECT_EQ(backend->getMusicLoadsOnPlay(), 1);
    // Three tracks of a quarter second each, in 16-bit stereo.
    EXPECT_EQ(backend->getKeptMusicBytes(), 3u * 11025u * 4u);

    const std::vector<Segment> segments = findSegments(recording);
    ASSERT_EQ(segments.size(), 4u);
    for (const Segment& segment : segments) EXPECT_NEAR(segment.seconds(), 0.25, 0.005);
    EXPECT_NEAR(amplitude(recording.left, segments[1]), 0.5, 0.01);
    EXPECT_NEAR(amplitude(recording.right, segments[1]), 0.25, 0.01);
    EXPECT_NEAR(amplitude(recording.left, segments[2]), amplitude(recording.left, segments[0]), 0.001);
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
    playFor(0.2);
    backend->unloadEffect(mono);
    backend->resumeEffect(id);
    playFor(0.2);
    EXPECT_NE(backend->playEffect(mono, false, 1, 0, 1), 0u);
    playFor(0.4);
    EXPECT_EQ(findSegments(recording).size(), 2u);
}

TEST_F(OpenALBackendTest, TheFacadeReachesTheDeviceAndHandsBackTheId) {
    AudioFacade* facade = AudioFacade::getInstance();
    facade->setEffectsVolume(0.5f);
    EXPECT_EQ(backend->getEffectsVolume(), 0.5f);
    const unsigned int id = facade->playEffect(mono.c_str(), false, 1.0f, -1.0f, 1.0f);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(facade->playEffect(nullptr), 0u);
    playFor(0.4);
    const std::vector<Segment> segments = findSegments(recording);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_NEAR(amplitude(recording.left, segments[0]), 0.25, 0.01);
    EXPECT_NEAR(amplitude(recording.right, segments[0]), 0.0, 0.01);
}

}  // namespace
