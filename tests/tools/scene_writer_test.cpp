// Expected bytes are worked out by hand from the file layout; see the
// comment at the top of bit_writer_test.cpp for the integer coding.
#include "tests/tools/HexBytes.h"
#include "tools/scenewriter/SceneWriter.h"

#include <gtest/gtest.h>

using namespace scenewriter;
using scenewriter_test::hex;
using scenewriter_test::toHex;

namespace {

// Checks byte for byte what the scene writer emits, first for single properties, then for single
// keyframes, then for whole documents. writeProperty and writeKeyframe append to a BitWriter and
// enter the strings they meet in a StringTable, which gives a new string the next index and a
// known one its old index, so only the index lands in their output. serialise puts that table
// ahead of the sequences and the node tree, so in the document tests an index depends on the
// strings met before it. Input that the layout has no place for must end in a WriteError.
struct PropertyRow {
    PropertyType type;
    Value value;
    const char* bytes;  // type, name index 0, platform 0, value
};

// The property's name "p" is string 0; strings the value brings in take 1, 2...
TEST(SceneWriterTest, PropertyOfEveryTypeHasItsValueLayout) {
    // Counts, indices and enum values are written as n + 1 in binary behind one zero bit fewer
    // than it has digits, filling bytes from the low bit up: 2 becomes 3, bits 0 1 1, hence 06.
    // Signed integers are folded first, 3 to 6 and -2 to 3. A float starts with a tag: 00, 01, 02
    // and 03 are 0, 1, -1 and 0.5 with nothing after them, 04 precedes a signed whole number and
    // 05 four raw bytes. So 90 is 04, then 180 coded as 80 56.
    const PropertyRow rows[] = {
        {PropertyType::Position, TypedVec2{1, 2, 1}, "01 01 00 01 04 14 02"},
        {PropertyType::Size, TypedVec2{0.5f, -1, 2}, "02 01 00 03 02 06"},
        {PropertyType::Point, Vec2{0, 0.5f}, "06 01 00 00 03"},
        {PropertyType::PlainPoint, Vec2{1, -1}, "04 01 00 01 02"},
        {PropertyType::Scale, TypedVec2{0.25f, 1, 1}, "14 01 00 05 00 00 80 3E 01 02"},
        {PropertyType::Degrees, 90.0f, "0C 01 00 04 80 56"},
        {PropertyType::Integer, std::int32_t{-2}, "1C 01 00 04"},
        {PropertyType::Float, -1.0f, "08 01 00 02"},
        {PropertyType::FloatVariance, FloatVariance{1, 0.5f}, "48 01 00 01 03"},
        {PropertyType::Bool, true, "28 01 00 01"},
        {PropertyType::SpriteFrame, SpriteFrameRef{"", "a.png"}, "68 01 00 02 06"},
        {PropertyType::Texture, std::string("t.png"), "18 01 00 02"},
        {PropertyType::Byte, std::uint8_t{255}, "58 01 00 FF"},
        {PropertyType::Color, Color3{10, 20, 30}, "38 01 00 0A 14 1E"},
        {PropertyType::ColorVariance, ColorVariance{{1, 0, 0.5f, 1}, {0, 0, 0, -1}},
         "78 01 00 01 00 03 01 00 00 00 02"},
        {PropertyType::Flip, Flip{true, false}, "10 00 01 00 01 00"},
        {PropertyType::BlendFunc, BlendFunc{1, 771}, "10 01 01 00 02 00 06 01"},
        {PropertyType::FontFile, std::string("f.fnt"), "90 00 01 00 02"},
        {PropertyType::Text, std::string("hi"), "90 01 01 00 02"},
        {PropertyType::FontName, std::string("serif"), "50 00 01 00 02"},
        {PropertyType::Choice, std::int32_t{3}, "50 01 01 00 1C"},
        {PropertyType::MenuCallback, Callback{"onTap", TargetType::DocumentRoot, 0}, "D0 00 01 00 02 02"},
        {PropertyType::Animation, AnimationRef{"a.plist", "walk"}, "D0 01 01 00 02 06"},
        {PropertyType::SubFile, std::string("sub.ccbi"), "30 00 01 00 02"},
        {PropertyType::String, std::string("s"), "30 01 01 00 02"},
        {PropertyType::ControlCallback, Callback{"onPress", TargetType::Owner, 32}, "B0 00 01 00 02 06 20 04"},
        {PropertyType::ScaledFloat, ScaledFloat{3, 1}, "B0 01 01 00 04 1C 02"},
        {PropertyType::FloatPair, Vec2{-1, 0}, "70 00 01 00 02 00"},
    };
    // A new table and writer per row keep the expected indices independent of the order of the
    // rows. Interning "p" first fixes the name at index 0, coded 01, so the first string of a
    // value gets 1, coded 02, and the second gets 2, coded 06. In the SpriteFrame row the empty
    // string takes an index like any other.
    for (const auto& row : rows) {
        StringTable strings;
        strings.intern("p");
        BitWriter w;
        writeProperty(w, strings, Property{row.type, "p", 0, row.value});
        // Sending the expected text through hex and back gives both sides the same spacing. The
        // rows have no names, so the type number in the message is what tells which one failed.
        EXPECT_EQ(toHex(w.bytes()), toHex(hex(row.bytes))) << "property type " << static_cast<int>(row.type);
    }
}

// Both properties share one table here: "p" gets 0 and "q" gets 1, and the sprite frame, made of
// the same two strings, is written as 01 02 without new entries. The platform is a raw byte, so 2
// stays 02, where an index of 2 would read 06.
TEST(SceneWriterTest, PropertyKeepsItsPlatformByteAndReusesStrings) {
    StringTable strings;
    BitWriter w;
    writeProperty(w, strings, Property{PropertyType::Bool, "p", 2, false});
    writeProperty(w, strings, Property{PropertyType::SpriteFrame, "q", 0, SpriteFrameRef{"p", "q"}});
    EXPECT_EQ(toHex(w.bytes()), "28 01 02 00 68 02 00 01 02");
    EXPECT_EQ(strings.entries(), (std::vector<std::string>{"p", "q"}));
}

TEST(SceneWriterTest, PropertyValueMustFitItsType) {
    StringTable strings;
    BitWriter w;
    // A Position property also writes the third number of a TypedVec2, which a plain Vec2 cannot
    // supply, so matching coordinates are not enough.
    EXPECT_THROW(writeProperty(w, strings, Property{PropertyType::Position, "p", 0, Vec2{1, 2}}), WriteError);
    EXPECT_THROW(writeProperty(w, strings, Property{PropertyType::Text, "p", 0, 1.0f}), WriteError);
    // Both callback types take a Callback, but only the ControlCallback layout has a place for its
    // last number, the 20 04 that codes 32 in the table above. A MenuCallback must therefore leave
    // it at 0.
    EXPECT_THROW(
        writeProperty(w, strings, Property{PropertyType::MenuCallback, "p", 0, Callback{"f", TargetType::Owner, 4}}),
        WriteError);
}

// The type is an argument of writeKeyframe that decides the form of the value; it is not among the
// keyframe's own bytes. In a document it is written once, ahead of the keyframes it applies to.
struct KeyframeRow {
    PropertyType type;
    Keyframe keyframe;
    const char* bytes;  // time, easing, option when it has one, value
};

TEST(SceneWriterTest, KeyframesCarryOptionsOnlyForCubicAndElasticEasings) {
    // In the CubicIn row 03 is the time 0.5, 06 the easing, 04 14 the option 2 and 04 80 56 the
    // value 90. The Linear row goes from its easing 02 straight to the value, so the easing alone
    // tells a reader whether an option follows.
    const KeyframeRow rows[] = {
        {PropertyType::Position, {0, Easing::Linear, 0, Vec2{1, 2}}, "00 02 01 04 14"},
        {PropertyType::Degrees, {0.5f, Easing::CubicIn, 2, 90.0f}, "03 06 04 14 04 80 56"},
        {PropertyType::FloatPair, {0, Easing::CubicOut, 1, Vec2{0, -1}}, "00 04 01 00 02"},
        {PropertyType::Scale, {1, Easing::ElasticInOut, 0.25f, Vec2{0.5f, 0.5f}}, "01 08 05 00 00 80 3E 03 03"},
        {PropertyType::Bool, {2, Easing::Instant, 0, true}, "04 14 01 01"},
        {PropertyType::Byte, {0, Easing::BounceIn, 0, std::uint8_t{128}}, "00 48 80"},
        {PropertyType::Color, {0, Easing::BackInOut, 0, Color3{1, 2, 3}}, "00 38 01 02 03"},
        {PropertyType::SpriteFrame, {0, Easing::Linear, 0, SpriteFrameRef{"sheet.plist", "f1"}}, "00 02 01 02"},
        // Types whose keyframes carry no value.
        {PropertyType::Size, {0, Easing::Linear, 0, {}}, "00 02"},
        {PropertyType::Integer, {0, Easing::ElasticIn, -1, {}}, "00 0C 02"},
    };
    for (const auto& row : rows) {
        StringTable strings;
        BitWriter w;
        writeKeyframe(w, strings, row.type, row.keyframe);
        EXPECT_EQ(toHex(w.bytes()), toHex(hex(row.bytes))) << "property type " << static_cast<int>(row.type);
    }

    StringTable strings;
    BitWriter w;
    // Linear has no place for an option, so a nonzero one is an error rather than a silent loss.
    EXPECT_THROW(writeKeyframe(w, strings, PropertyType::Byte, {0, Easing::Linear, 2, std::uint8_t{1}}), WriteError);
    // The reverse of the property rule: a Position keyframe takes the plain Vec2 and refuses the
    // TypedVec2 that a Position property needs.
    EXPECT_THROW(writeKeyframe(w, strings, PropertyType::Position, {0, Easing::Linear, 0, TypedVec2{}}), WriteError);
    // Text has a property layout but no keyframe value. Size and Integer pass in the table because
    // their value is left empty.
    EXPECT_THROW(writeKeyframe(w, strings, PropertyType::Text, {0, Easing::Linear, 0, std::string("x")}), WriteError);
}

// Shows the defaults of a document. The six closing 01 bytes are the class index, the member
// target, and the counts of animations, properties, extra properties and children, all 0. A table
// entry is a two-byte length, high byte first, then the characters. This literal is compared as it
// stands, so it must keep the spacing and capitals of toHex.
TEST(SceneWriterTest, SmallestDocument) {
    Document doc;
    doc.root.className = "CCNode";
    EXPECT_EQ(toHex(serialise(doc)),
              "69 62 63 63 0C 00 02 "     // magic, version 5, not scripted, 1 string
              "00 06 43 43 4E 6F 64 65 "  // "CCNode"
              "01 02 "                    // no sequences, auto-play -1
              "01 01 01 01 01 01");       // class 0, no member/animations/properties/children
}

// Script control turns the byte after the version into 01 and adds a field to the root right after
// its class: the second 01 02 on the last line is class 0, controller 1. Without script control
// that field is absent, so the flag changes how a node is read.
TEST(SceneWriterTest, ScriptControlledDocumentNamesControllers) {
    Document doc;
    doc.scriptControlled = true;
    doc.root.className = "CCNode";
    doc.root.scriptControllerName = "Ctl";
    EXPECT_EQ(toHex(serialise(doc)),
              "69 62 63 63 0C 01 06 00 06 43 43 4E 6F 64 65 00 03 43 74 6C "
              "01 02 01 02 01 01 01 01 01");

    doc.scriptControlled = false;
    EXPECT_THROW(serialise(doc), WriteError);
    // Cleared first, since otherwise the next throw could still come from the controller name and
    // prove nothing about the member name.
    doc.root.scriptControllerName.clear();
    doc.root.memberName = "m";  // a name without a target would be dropped
    EXPECT_THROW(serialise(doc), WriteError);
}

// One numbering of strings runs through the sequence, the root and the child. "title" gets 6 at
// the root and the child writes the same 1C again, while the child's value "hi" takes the last
// index, 12, coded 58 01.
TEST(SceneWriterTest, DocumentWithSequencesBindingsAndAnEmbeddedFile) {
    Document doc;
    Sequence intro;
    intro.duration = 2;
    intro.name = "intro";
    intro.callbacks.push_back({1, "onDone", TargetType::DocumentRoot});
    intro.sounds.push_back({0.5f, "se.mp3", 1, 0, 1});
    doc.sequences.push_back(intro);
    doc.autoPlaySequenceId = 0;

    doc.root.className = "CCLayer";
    doc.root.animations.push_back(
        {0,
         {{"opacity",
           PropertyType::Byte,
           {{0, Easing::Linear, 0, std::uint8_t{0}}, {2, Easing::CubicOut, 2, std::uint8_t{255}}}}}});
    // Properties and extra properties are counted separately, the 02 02 in the bytes, but then
    // follow in one run with the extra ones last. Only the first count shows where they begin.
    doc.root.properties.push_back({PropertyType::Integer, "tag", 0, std::int32_t{7}});
    doc.root.extraProperties.push_back({PropertyType::String, "title", 0, std::string("hello")});

    Node box;
    box.className = "CCBFile";
    // Target and name go together: the child writes the target 02 and then the name's index 28,
    // whereas the root, which has no target, writes the single byte 01 and no index.
    box.memberTarget = TargetType::DocumentRoot;
    box.memberName = "mBox";
    box.properties.push_back({PropertyType::SubFile, "ccbFile", 0, std::string("box.ccbi")});
    box.extraProperties.push_back({PropertyType::String, "title", 0, std::string("hi")});
    // push_back copies the node, so the box has to be complete before this line.
    doc.root.children.push_back(box);

    EXPECT_EQ(toHex(serialise(doc)),
              toHex(hex("69 62 63 63 0C 00 38 "  // 13 strings, in order of first use
                        "00 05 69 6E 74 72 6F "
                        "00 06 6F 6E 44 6F 6E 65 "
                        "00 06 73 65 2E 6D 70 33 "
                        "00 07 43 43 4C 61 79 65 72 "
                        "00 07 6F 70 61 63 69 74 79 "
                        "00 03 74 61 67 "
                        "00 05 74 69 74 6C 65 "
                        "00 05 68 65 6C 6C 6F "
                        "00 07 43 43 42 46 69 6C 65 "
                        "00 04 6D 42 6F 78 "
                        "00 07 63 63 62 46 69 6C 65 "
                        "00 08 62 6F 78 2E 63 63 62 69 "
                        "00 02 68 69 "
                        // one sequence: duration 2, "intro", id 0, no chain,
                        // callback at 1 s to the root, sound at 0.5 s
                        "02 04 14 01 01 02 02 01 02 02 02 03 06 01 00 01 "
                        "01 "  // auto-play sequence 0
                        // root: "CCLayer", no member, sequence 0 animates "opacity" (Byte)
                        // with keyframes 0 s linear 0 and 2 s cubic out (rate 2) 255
                        "04 01 02 01 02 14 58 06 00 02 00 04 14 04 04 14 FF "
                        "02 02 1C 0C 00 78 30 01 1C 00 08 "  // tag 7; custom "title"
                        "02 "                                // one child
                        // "CCBFile" bound to the root as "mBox", embeds "box.ccbi",
                        // overrides "title"
                        "48 02 28 01 02 02 30 00 68 00 18 30 01 1C 00 58 01")));
}

}  // namespace
