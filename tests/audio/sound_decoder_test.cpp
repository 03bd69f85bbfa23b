// Whole-file sound decoding: the formats the game ships, channel handling,
// and files that are not sounds or are damaged.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "SoundFixtures.h"
#include "engine/platform/linux/SoundDecoder.h"

using namespace engine;
using soundtest::TempFolder;
using soundtest::writeTone;

namespace {

int peak(const DecodedSound& sound, int channel) {
    int most = 0;
    for (std::size_t frame = 0; frame < sound.frames(); ++frame)
        most = std::max(most, std::abs(static_cast<int>(sound.samples[frame * sound.channels + channel])));
    return most;
}

TEST(SoundDecoder, ReadsTheFormatsAndKeepsAtMostTwoChannels) {
    TempFolder folder;
    struct Case {
        const char* name;
        int format;
        int rate;
        std::vector<double> frequencies;
        std::vector<double> amplitudes;
        int channels;
        bool lossy;
    };
    const Case cases[] = {
        {"mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, {441}, {0.5}, 1, false},
        {"float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, {441, 882}, {0.5, 0.25}, 2, false},
        {"four.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, {441, 0, 882, 882}, {0.5, 0, 0.5, 0.5}, 2, false},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, {441}, {0.5}, 1, true},
        {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, {441, 441}, {0.5, 0.5}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.path() + c.name;
        if (!writeTone(path, 0.5, c.frequencies, c.amplitudes, c.format, c.rate)) {
            // Encoding depends on how the library was built; decoding is
            // what is tested.
            std::cout << "cannot write " << c.name << " here; not checked\n";
            continue;
        }
        DecodedSound sound;
        std::string error;
        ASSERT_TRUE(SoundDecoder::decode(path, &sound, &error)) << error;
        EXPECT_EQ(sound.channels, c.channels);
        EXPECT_EQ(sound.sampleRate, c.rate);
        const double frames = 0.5 * c.rate;
        EXPECT_NEAR(static_cast<double>(sound.frames()), frames, c.lossy ? frames * 0.1 : 0.5);
        for (int channel = 0; channel < c.channels; ++channel)
            EXPECT_NEAR(peak(sound, channel), 32767 * c.amplitudes[channel], c.lossy ? 1600 : 40);
    }
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(SoundDecoder, DamagedFilesFailWithAReasonOrGiveWhatIsThere) {
    TempFolder folder;
    const std::string good = folder.path() + "good.wav";
    ASSERT_TRUE(writeTone(good, 0.1, {441}, {0.5}));
    const std::string bytes = readBytes(good);
    ASSERT_EQ(bytes.size(), 44u + 4410u * 2);

    std::string hugeSize = bytes.substr(0, 144);
    hugeSize[40] = hugeSize[41] = hugeSize[42] = '\xff';
    hugeSize[43] = '\x7f';
    struct Case {
        const char* name;
        std::string bytes;
        long maxFrames;  // -1: must fail
    };
    const Case cases[] = {
        {"empty", "", -1},
        {"riff only", "RIFF", -1},
        {"cut in the header", bytes.substr(0, 30), -1},
        {"header without samples", bytes.substr(0, 44), -1},
        {"cut in the samples", bytes.substr(0, 44 + 1000), 500},
        {"data size far past the end", hugeSize, 50},
        {"not a sound", std::string(3000, '\x5a'), -1},
        {"text", "<plist><dict/></plist>", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.path() + "case.wav";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        DecodedSound sound;
        std::string error;
        const bool decoded = SoundDecoder::decode(path, &sound, &error);
        if (c.maxFrames < 0) {
            EXPECT_FALSE(decoded);
            EXPECT_FALSE(error.empty());
            EXPECT_TRUE(sound.samples.empty());
        } else if (decoded) {
            EXPECT_LE(static_cast<long>(sound.frames()), c.maxFrames);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }

    // Things that are not files never block or crash.
    const std::string fifo = folder.path() + "pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, folder.path(), folder.path() + "missing.wav", std::string()}) {
        DecodedSound sound;
        std::string error;
        EXPECT_FALSE(SoundDecoder::decode(path, &sound, &error)) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
}

}  // namespace
