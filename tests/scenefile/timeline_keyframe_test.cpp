// The data the reader fills: how keyframes carry their values and easing
// options, and how a sequence takes its duration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/scenefile/CCBKeyframe.h"
#include "engine/scenefile/CCBSequence.h"

using namespace engine;
using namespace engine::scenefile;

namespace {

using Kind = CCBKeyframe::ValueKind;

// The two lists together cover each number from -1 to 28 once. A new property type therefore has
// to be moved from the second list to the first.
TEST(TimelineKeyframeTest, ValueKindPerPropertyType) {
    struct Case {
        int propertyType;
        Kind kind;
    };
    // The numbers are those the player tests use for their properties, for example 0 for position,
    // 4 for scale and 27 for skew, which all take a pair of floats, and 5 for rotation, which
    // takes one.
    const Case cases[] = {
        {0, Kind::FloatPair}, {4, Kind::FloatPair},    {27, Kind::FloatPair}, {5, Kind::Float},
        {9, Kind::Bool},      {10, Kind::SpriteFrame}, {12, Kind::Byte},      {13, Kind::Color},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCBKeyframe::valueKindForPropertyType(c.propertyType), c.kind) << c.propertyType;
    // Every other type carries no value bytes, including types no file has.
    for (int type : {1, 2, 3, 6, 7, 8, 11, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, -1}) {
        EXPECT_EQ(CCBKeyframe::valueKindForPropertyType(type), Kind::None) << type;
    }
}

// The loop goes past both ends of the range from 2 to 7, so an off-by-one at either limit is
// caught, and negative or unknown types must answer false as well.
TEST(TimelineKeyframeTest, OnlyCubicAndElasticEasingsCarryAnOption) {
    for (int type = -1; type <= 14; ++type) {
        EXPECT_EQ(CCBKeyframe::easingHasOption(type), type >= 2 && type <= 7) << type;
    }
}

// Values are read back by position or key, so these layouts are a contract between the make
// functions and the code that plays the keyframes; changing the order in one place breaks the
// other.
TEST(TimelineKeyframeTest, ValueLayouts) {
    Value pair = CCBKeyframe::makeFloatPair(1.5f, -2.0f);
    // The size is asserted, not merely expected, because indexing a shorter vector below would be
    // undefined.
    ASSERT_EQ(pair.asValueVector().size(), 2u);
    EXPECT_FLOAT_EQ(pair.asValueVector()[0].asFloat(), 1.5f);
    EXPECT_FLOAT_EQ(pair.asValueVector()[1].asFloat(), -2.0f);

    // 250 does not fit a signed byte, so a colour component that was stored signed would not read
    // back unchanged.
    Value color = CCBKeyframe::makeColor(10, 20, 250);
    EXPECT_EQ(color.asValueMap().at("r").asByte(), 10);
    EXPECT_EQ(color.asValueMap().at("g").asByte(), 20);
    EXPECT_EQ(color.asValueMap().at("b").asByte(), 250);

    Value callback = CCBKeyframe::makeCallback("callBackAnime", 1);
    EXPECT_EQ(callback.asValueVector()[0].asString(), "callBackAnime");
    EXPECT_EQ(callback.asValueVector()[1].asInt(), 1);

    // The order is path, pitch, pan, gain; the gain is read at index 3.
    Value sound = CCBKeyframe::makeSound("Sounds/SE/start.mp3", 0.5f, -1.0f, 0.25f);
    ASSERT_EQ(sound.asValueVector().size(), 4u);
    EXPECT_EQ(sound.asValueVector()[0].asString(), "Sounds/SE/start.mp3");
    EXPECT_FLOAT_EQ(sound.asValueVector()[3].asFloat(), 0.25f);
}

// The setter must neither clamp nor replace a number it does not know, since the player names that
// number in its log message when the keyframe is played.
TEST(TimelineKeyframeTest, UnknownEasingTypeIsKeptAsRead) {
    CCBKeyframe* keyframe = CCBKeyframe::create();
    keyframe->setEasingType(42);
    EXPECT_EQ(static_cast<int>(keyframe->getEasingType()), 42);
}

// Negative, NaN and infinite durations all turn into 0, so a sequence always has a finite length
// that its completion can wait for. Comparing with == works even for the NaN input, because the
// stored result is an ordinary 0.
TEST(TimelineKeyframeTest, DurationThatIsNoTimeSpanBecomesZero) {
    CCBSequence* sequence = CCBSequence::create();
    const float cases[][2] = {
        {2.5f, 2.5f},
        {0.0f, 0.0f},
        {-1.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::infinity(), 0.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f},
    };
    for (const auto& c : cases) {
        sequence->setDuration(c[0]);
        EXPECT_EQ(sequence->getDuration(), c[1]) << c[0];
    }
    // A new sequence has no successor: -1 stands for no chaining.
    EXPECT_EQ(sequence->getChainedSequenceId(), -1);
}

}  // namespace
