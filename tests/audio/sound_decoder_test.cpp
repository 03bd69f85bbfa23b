// Whole-file sound decoding: the formats the game ships, channel handling,
// and files that are not sounds or are damaged.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "SoundFixtures.h"
#include "engine/platform/linux/SoundDecoder.h"
#include "support/LogRecorder.h"

using namespace engine;
using soundtest::TempFolder;
using soundtest::writeTone;

namespace {

// Loudest absolute sample of one channel, 0 for an empty sound. Samples are interleaved, so with
// two channels frame 3 of channel 1 is at index 7. The work is done in int because the magnitude
// of -32768 does not fit in 16 bits.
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
        // The channels expected after decoding, which may be fewer than were written.
        int channels;
        // Loosens the length and peak checks, as a lossy codec does not give back the exact
        // samples.
        bool lossy;
    };
    // The four-channel file has a different amplitude on each of its first two channels, 0.5 and
    // 0, and 0.5 on the rest. Expecting peaks of 0.5 and 0 therefore shows that the first two are
    // kept and the others are dropped rather than mixed in.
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
        // Half a second at 44100 Hz is 22050 frames, and a tolerance of 0.5 allows no other whole
        // number. The Ogg file at 48000 Hz may be 2400 frames off its 24000.
        EXPECT_NEAR(static_cast<double>(sound.frames()), frames, c.lossy ? frames * 0.1 : 0.5);
        for (int channel = 0; channel < c.channels; ++channel)
            EXPECT_NEAR(peak(sound, channel), 32767 * c.amplitudes[channel], c.lossy ? 1600 : 40);
    }
}

// Writes the lowest byte first, as WAV files need: 8000 in two bytes becomes 0x40, 0x1f. Bytes
// above the given width are dropped.
void appendLE(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// A mono PCM WAV file laid out by hand: the fmt chunk, then the samples as
// given, each `bits` wide.
std::string pcmWav(int bits, const std::vector<std::int32_t>& samples) {
    const int bytes = bits / 8;
    std::string data;
    // The cast keeps the two's complement bits of a negative sample, so -2 in 16 bits is stored as
    // 0xfe, 0xff.
    for (std::int32_t sample : samples) appendLE(data, static_cast<std::uint32_t>(sample), bytes);
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk with its
    // header and 8 for the data header make 36, and the samples come on top.
    appendLE(out, static_cast<std::uint32_t>(36 + data.size()), 4);
    out += "WAVEfmt ";
    // Size of the fmt fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    appendLE(out, 16, 4);
    appendLE(out, 1, 2);  // integer PCM
    appendLE(out, 1, 2);  // one channel
    appendLE(out, 8000, 4);
    // Bytes per second, then bytes per frame. With one channel a frame is one sample, so 24-bit
    // sound gives 24000 and 3.
    appendLE(out, static_cast<std::uint32_t>(8000 * bytes), 4);
    appendLE(out, static_cast<std::uint32_t>(bytes), 2);
    appendLE(out, static_cast<std::uint32_t>(bits), 2);
    out += "data";
    appendLE(out, static_cast<std::uint32_t>(data.size()), 4);
    return out + data;
}

// Integer samples come through as integers: 16-bit ones exactly, narrower
// ones widened and wider ones cut to their top 16 bits.
TEST(SoundDecoder, IntegerSamplesAreReadExactly) {
    TempFolder folder;
    std::vector<std::int32_t> values16;
    // The step divides the range evenly, 65535 = 255 * 257, so the loop gives 256 values and
    // includes both ends. The line after it adds the neighbours of zero and of the limits.
    for (std::int32_t v = -32768; v <= 32767; v += 257) values16.push_back(v);
    values16.insert(values16.end(), {-32768, -32767, -2, -1, 0, 1, 2, 12345, 32766, 32767});
    const std::vector<std::int32_t> values8 = {0, 1, 127, 128, 129, 255};  // unsigned, 128 is silence
    // Chosen around multiples of 256, where dropping the low byte shows how negative values round:
    // -257 becomes -2 and -1 stays -1, while 255 becomes 0. Dividing with rounding toward zero
    // would give -1 and 0 for the first two.
    const std::vector<std::int32_t> values24 = {-8388608, -65536, -257, -256, -1, 0, 255, 256, 8388607};
    const struct Case {
        const char* name;
        int bits;
        std::vector<std::int32_t> stored;
        // For 8-bit input this is (stored - 128) * 256, so 0 gives -32768, 129 gives 256 and 255
        // gives 32512, not the 16-bit maximum.
        std::vector<std::int16_t> expected;
    } cases[] = {
        {"16-bit", 16, values16, std::vector<std::int16_t>(values16.begin(), values16.end())},
        {"8-bit", 8, values8, {-32768, -32512, -256, 0, 256, 32512}},
        {"24-bit", 24, values24, {-32768, -256, -2, -1, -1, 0, 0, 1, 32767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.path() + "pcm.wav";
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before decode opens it. Truncating lets each case reuse the same name.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << pcmWav(c.bits, c.stored);
        DecodedSound sound;
        std::string error;
        ASSERT_TRUE(SoundDecoder::decode(path, &sound, &error)) << error;
        EXPECT_EQ(sound.channels, 1);
        EXPECT_EQ(sound.samples, c.expected);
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
    // A 44-byte header and 4410 frames of 2 bytes. The cuts and the patched bytes below count on
    // this layout, so the test stops if the library writes another.
    ASSERT_EQ(bytes.size(), 44u + 4410u * 2);

    // Keeps the header and 100 bytes of samples, which is 50 frames. Bytes 40 to 43 hold the data
    // size, lowest byte first, and the next lines make it 0x7fffffff, far more than the file
    // contains.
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
        // A negative limit demands failure with a reason and no samples left behind. The other
        // cases may go either way: a decode that succeeds must not claim more frames than the file
        // holds, such as 500 for 1000 bytes, and one that fails must say why.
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
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a decoder
    // that simply opened the path would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The pipe, a folder, a path that does not exist and an empty path must each be refused with a
    // reason.
    for (const std::string& path : {fifo, folder.path(), folder.path() + "missing.wav", std::string()}) {
        DecodedSound sound;
        std::string error;
        EXPECT_FALSE(SoundDecoder::decode(path, &sound, &error)) << path;
        EXPECT_FALSE(error.empty()) << path;
    }
}

// Ogg streams chained one after another all play, in order, while they keep
// the first one's rate and channels; a stream that changes them ends the
// sound there, with a line. A WAV file cut short in its samples plays what
// is there, with a line (the sound library says nothing of it).
TEST(SoundDecoder, ChainedOggAndShortWavSayWhatTheyPlay) {
    TempFolder folder;
    const std::string first = folder.path() + "first.ogg";
    const std::string second = folder.path() + "second.ogg";
    const std::string slower = folder.path() + "slower.ogg";
    const int ogg = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    // At 44100 Hz the first file has 8820 frames and the second 13230, the numbers the table adds
    // up. Unlike the format test above, this one fails if the library cannot write Ogg Vorbis.
    ASSERT_TRUE(writeTone(first, 0.2, {441}, {0.5}, ogg));
    // Silent on purpose, so the end of this test can tell the second stream from the first.
    ASSERT_TRUE(writeTone(second, 0.3, {0}, {0}, ogg));
    ASSERT_TRUE(writeTone(slower, 0.3, {441}, {0.5}, ogg, 22050));
    const std::string wav = folder.path() + "whole.wav";
    ASSERT_TRUE(writeTone(wav, 0.1, {441}, {0.5}));
    const struct Case {
        const char* name;
        std::string bytes;
        std::size_t frames;  // within a tenth of a percent
        const char* line;    // the warning it gives, or none
    } cases[] = {
        {"one stream", readBytes(first), 8820, nullptr},
        {"two chained", readBytes(first) + readBytes(second), 8820 + 13230, nullptr},
        {"three chained", readBytes(first) + readBytes(second) + readBytes(first), 2 * 8820 + 13230, nullptr},
        {"a slower second stream", readBytes(first) + readBytes(slower), 8820,
         "stream 2 of the 2 chained in it changes to 1 channels at 22050 Hz from 1 at 44100 Hz"},
        {"wav cut in its samples", readBytes(wav).substr(0, 44 + 1000), 500,
         "cut short: 500 of the 4410 frames its header gives are there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.path() + "case.snd";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        // Created anew for each case, so the lines checked below belong to this decode alone.
        testing_support::LogRecorder log;
        DecodedSound sound;
        std::string error;
        ASSERT_TRUE(SoundDecoder::decode(path, &sound, &error)) << error;
        // The margin grows with the length: about 9 frames for 8820, 22 for 22050 and half a frame
        // for the cut WAV file, which must therefore give exactly 500.
        EXPECT_NEAR(static_cast<double>(sound.frames()), static_cast<double>(c.frames), c.frames / 1000.0);
        const std::vector<std::string> lines = log.lines();
        if (c.line == nullptr) {
            // The message is built only when the check fails, that is when there is a line, so
            // front() is not called on an empty list.
            EXPECT_TRUE(lines.empty()) << lines.front();
        } else {
            // Stops the test unless there is exactly one line, as the next check reads lines[0].
            // That check searches inside the line, so text before the path does not matter.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(path + ": " + c.line), std::string::npos) << lines[0];
        }
    }
    // The second stream's silence follows the first stream's tone.
    const std::string chained = folder.path() + "chained.ogg";
    std::ofstream(chained, std::ios::binary) << readBytes(first) + readBytes(second);
    DecodedSound sound;
    std::string error;
    ASSERT_TRUE(SoundDecoder::decode(chained, &sound, &error)) << error;
    // Guards the iterator arithmetic below. The sound is mono, so sample numbers are frame numbers
    // and the second stream begins near 8820.
    ASSERT_GT(sound.samples.size(), 8820u);
    // A tone of amplitude 0.5 peaks near 16383, well above this limit.
    EXPECT_GT(*std::max_element(sound.samples.begin(), sound.samples.begin() + 8820), 10000);
    // Starts 80 samples after the join and allows small values, since lossy coding need not return
    // exact zeros. Streams joined in the wrong order, or the first one repeated, would show the
    // tone here.
    EXPECT_LT(*std::max_element(sound.samples.begin() + 8900, sound.samples.end()), 200);
}

}  // namespace
