/*
 * Checks how a JSON description of a scene becomes a Document, and what is refused on the way.
 * Each test feeds text to documentFromJson; the first passes the result on to serialise and
 * compares the final bytes, the second inspects the Document's fields directly, and the third
 * expects a JsonError whose text starts with the place of the fault. The tests share no state, so
 * they can run in any order. A change to the byte layout shows up in the first test alone, while a
 * change to a default or a message shows up in the other two.
 */
#include "tests/tools/HexBytes.h"
#include "tools/scenewriter/SceneJson.h"

#include <gtest/gtest.h>

using namespace scenewriter;
using scenewriter_test::hex;
using scenewriter_test::toHex;

namespace {

// Covers reading and writing in one pass, so a failure here alone doesn't tell which of the two
// changed.
TEST(SceneJsonTest, DescriptionBecomesTheExpectedBytes) {
    // Sequences are referred to by name here and by id in the bytes. "in" chains to "loop" before
    // "loop" has been described, so names can be resolved only once the whole list is known. "in"
    // gives no id and gets 0, while "loop" keeps its explicit 5; the chain therefore becomes 5 and
    // autoPlay becomes 0.
    const char* json = R"({
      "sequences": [
        {"name": "in", "duration": 1, "chain": "loop"},
        {"name": "loop", "id": 5, "duration": 0.5,
         "callbacks": [{"time": 0.5, "name": "tick", "target": "owner"}]}
      ],
      "autoPlay": "in",
      "root": {
        "class": "CCNode",
        "properties": [
          {"name": "position", "type": "Position", "value": {"x": 1, "y": 2, "type": "topLeft"}},
          {"name": "press", "type": "ControlCallback",
           "value": {"selector": "onPress", "events": ["touchDown", "touchUpInside"]}}
        ],
        "animations": [{"sequence": "loop", "properties": [
          {"name": "rotation", "type": "Degrees",
           "keyframes": [{"time": 0, "easing": "elasticOut", "option": 0.5, "value": -1}]}]}]
      }
    })";
    // Both sides pass through toHex, so the spacing and line breaks of the expected text don't
    // matter and a mismatch prints as readable hex.
    EXPECT_EQ(toHex(serialise(documentFromJson(json))),
              toHex(hex("69 62 63 63 0C 00 48 "
                        "00 02 69 6E 00 04 6C 6F 6F 70 00 04 74 69 63 6B "
                        "00 06 43 43 4E 6F 64 65 00 08 72 6F 74 61 74 69 6F 6E "
                        "00 08 70 6F 73 69 74 69 6F 6E 00 05 70 72 65 73 73 "
                        "00 07 6F 6E 50 72 65 73 73 "
                        "06 "                                   // two sequences
                        "01 01 01 68 01 01 "                    // "in": 1 s, id 0, chains to id 5
                        "03 02 0C 02 02 03 06 06 01 "           // "loop": 0.5 s, id 5, callback to the owner
                        "01 "                                   // auto-play id 0
                        "04 01 02 0C 02 14 0C 02 00 1C 03 02 "  // rotation keyframe, elastic out 0.5
                        "06 01 01 0C 00 01 04 14 02 "           // position (1, 2) from the top left
                        "B0 00 1C 00 08 02 20 02 "              // control callback, events 1 | 32
                        "01")));
}

TEST(SceneJsonTest, DefaultsFillWhatADescriptionLeavesOut) {
    const auto doc = documentFromJson(R"({
      "sequences": [{"name": "a", "duration": 1,
                     "sounds": [{"time": 0, "file": "se.mp3"}]}],
      "root": {"class": "CCSprite", "member": {"name": "mSprite"},
               "properties": [{"name": "displayFrame", "type": "SpriteFrame", "value": {"frame": "a.png"}},
                              {"name": "flip", "type": "Flip", "value": {"y": true}}]}
    })");
    // -1 stands for no sequence in both fields. Zero could not, since it is a real id: the first
    // test auto-plays id 0.
    EXPECT_EQ(doc.autoPlaySequenceId, -1);
    EXPECT_EQ(doc.sequences.at(0).chainedId, -1);
    const auto& sound = doc.sequences.at(0).sounds.at(0);
    EXPECT_EQ(sound.pitch, 1.0f);
    EXPECT_EQ(sound.pan, 0.0f);
    EXPECT_EQ(sound.gain, 1.0f);
    // A member without a target binds to the root. Leaving the target out is thus different from
    // writing "none", which the table of invalid descriptions expects to be refused.
    EXPECT_EQ(doc.root.memberTarget, TargetType::DocumentRoot);
    // std::get throws if the variant holds another type, so these two lines also check that "type"
    // picked the right alternative.
    EXPECT_EQ(std::get<SpriteFrameRef>(doc.root.properties.at(0).value).sheet, "");
    // Flip may leave out an axis, unlike Position, where a missing "y" is an error.
    EXPECT_FALSE(std::get<Flip>(doc.root.properties.at(1).value).x);
}

struct InvalidRow {
    const char* json;
    const char* error;  // the whole of what(): path, then message
};

// Paths count array elements from zero, so a fault in the second child reads /root/children/1. A
// missing key is reported at the object that lacks it, an unknown or duplicate key at the key
// itself.
TEST(SceneJsonTest, InvalidDescriptionsNameThePlaceAndTheFault) {
    // Values are refused rather than bent to fit: 256 doesn't wrap to 0 as a Byte, 1.5 isn't cut
    // to 1 as an Integer, and 1e39, beyond the largest float of about 3.4e38, doesn't become
    // infinity. Rows about keyframes declare sequence "a" first, because an animation naming an
    // unknown sequence is itself an error.
    const InvalidRow rows[] = {
        {R"({"root": )", "/: not valid JSON"},
        {R"({})", R"(/: missing key "root")"},
        {R"({"root": {"class": "N"}, "extra": 1})", R"(/extra: unknown key "extra")"},
        {R"({"root": {"class": ""}})", "/root/class: must not be empty"},
        {R"({"root": {"class": "A", "class": "B"}})", R"(/root/class: duplicate key "class")"},
        {R"({"root": {"class": "N", "children": [{"class": "M"}, {"class": "M", "class": "X"}]}})",
         R"(/root/children/1/class: duplicate key "class")"},
        {R"({"root": {"class": "N", "properties": [{"name": "p", "type": "Positon", "value": {}}]}})",
         R"(/root/properties/0/type: unknown value "Positon")"},
        {R"({"root": {"class": "N", "properties": [{"name": "p", "type": "Position", "value": {"x": 1}}]}})",
         R"(/root/properties/0/value: missing key "y")"},
        {R"({"root": {"class": "N", "properties": [{"name": "p", "type": "Byte", "value": 256}]}})",
         "/root/properties/0/value: must be between 0 and 255"},
        {R"({"root": {"class": "N", "properties": [{"name": "tag", "type": "Integer", "value": 1.5}]}})",
         "/root/properties/0/value: expected an integer, found a number"},
        {R"({"root": {"class": "N", "properties": [{"name": "p", "type": "Float", "value": 1e39}]}})",
         "/root/properties/0/value: number does not fit a 32-bit float"},
        {R"({"root": {"class": "N", "properties": [{"name": "tag", "type": "Integer", "value": 1},
                                                   {"name": "tag", "type": "Integer", "value": 2}]}})",
         R"(/root/properties/1/name: property "tag" is given twice)"},
        {R"({"root": {"class": "N", "properties": [{"name": "c", "type": "ControlCallback",
                                                   "value": {"selector": "f", "events": ["touchDown", "tap"]}}]}})",
         R"(/root/properties/0/value/events/1: unknown value "tap")"},
        {R"({"root": {"class": "N", "children": [{"class": "M",
              "properties": [{"name": "visible", "type": "Bool", "value": 1}]}]}})",
         "/root/children/0/properties/0/value: expected true or false, found an integer"},
        {R"({"root": {"class": "N", "controller": "C"}})",
         "/root/controller: only a script-controlled document names controllers"},
        {R"({"root": {"class": "N", "member": {"name": "m", "target": "none"}}})",
         R"(/root/member/target: a binding needs the target "root" or "owner")"},
        {R"({"sequences": [{"name": "a", "duration": 1}, {"name": "a", "duration": 1}], "root": {"class": "N"}})",
         R"(/sequences/1/name: sequence name "a" is used twice)"},
        {R"({"sequences": [{"name": "a", "duration": 1, "chain": "b"}], "root": {"class": "N"}})",
         R"(/sequences/0/chain: no sequence is named "b")"},
        {R"({"sequences": [{"name": "a", "duration": -1}], "root": {"class": "N"}})",
         "/sequences/0/duration: must not be negative"},
        {R"({"root": {"class": "N", "animations": [{"sequence": "nope", "properties": []}]}})",
         R"(/root/animations/0/sequence: no sequence is named "nope")"},
        {R"({"sequences": [{"name": "a", "duration": 1}], "root": {"class": "N", "animations": [{"sequence": "a",
              "properties": [{"name": "rotation", "type": "Degrees",
                              "keyframes": [{"time": 0, "easing": "cubicIn", "value": 1}]}]}]}})",
         R"(/root/animations/0/properties/0/keyframes/0: easing "cubicIn" needs an "option")"},
        {R"({"sequences": [{"name": "a", "duration": 1}], "root": {"class": "N", "animations": [{"sequence": "a",
              "properties": [{"name": "rotation", "type": "Degrees",
                              "keyframes": [{"time": 0, "option": 2, "value": 1}]}]}]}})",
         "/root/animations/0/properties/0/keyframes/0/option: this easing takes no option"},
        {R"({"sequences": [{"name": "a", "duration": 1}], "root": {"class": "N", "animations": [{"sequence": "a",
              "properties": [{"name": "contentSize", "type": "Size", "keyframes": [{"time": 0, "value": 1}]}]}]}})",
         "/root/animations/0/properties/0/type: properties of this type cannot be animated"},
        {R"({"sequences": [{"name": "a", "duration": 1}], "root": {"class": "N", "animations": [{"sequence": "a",
              "properties": [{"name": "opacity", "type": "Byte",
                              "keyframes": [{"time": 1, "value": 0}, {"time": 0.5, "value": 9}]}]}]}})",
         "/root/animations/0/properties/0/keyframes/1/time: keyframe times must not go backwards"},
    };
    for (const auto& row : rows) {
        // Written out instead of using EXPECT_THROW because the message has to be examined too. An
        // exception of another type leaves the loop and fails the test without trying the
        // remaining rows.
        try {
            documentFromJson(row.json);
            // Reached only when nothing was thrown. The failure is not fatal, so the later rows
            // still run.
            ADD_FAILURE() << "accepted: " << row.json;
        } catch (const JsonError& e) {
            // Compares only as many characters as the row gives: for "/: not valid JSON" the first
            // 17, whatever follows them. A message shorter than the row's text fails.
            EXPECT_EQ(std::string(e.what()).substr(0, std::string(row.error).size()), row.error) << row.json;
        }
    }
}

}  // namespace
