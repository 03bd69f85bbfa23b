#pragma once

#include "engine/scenefile/PropertyType.h"
#include "tools/scenewriter/BitWriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace scenewriter {

// A scene document as plain data, serialised by `serialise`. The writer
// checks that every value fits the coding of its property type, but leaves
// enumeration values (position types, easing types, target types...) as
// given, so that files with unusual values can be made on purpose.

// The reader's own numbering of the property types.
using PropertyType = engine::scenefile::PropertyType;
using engine::scenefile::kPropertyTypeCount;

enum class TargetType : std::uint32_t { None = 0, DocumentRoot = 1, Owner = 2 };

enum class Easing : std::uint32_t {
    Instant = 0,
    Linear = 1,
    CubicIn = 2,
    CubicOut = 3,
    CubicInOut = 4,
    ElasticIn = 5,
    ElasticOut = 6,
    ElasticInOut = 7,
    BounceIn = 8,
    BounceOut = 9,
    BounceInOut = 10,
    BackIn = 11,
    BackOut = 12,
    BackInOut = 13,
};

// Only the cubic kinds (rate) and the elastic kinds (period) carry an option.
bool easingHasOption(Easing easing);

inline constexpr std::uint32_t kFileVersion = 5;

// Values. Which alternative a property type takes is fixed by
// `valueKindFor`; a keyframe's by `keyframeValueKindFor`.
struct Vec2 {
    float x = 0, y = 0;
};
// Position, Size and Scale: a pair with the type that says how it is relative.
struct TypedVec2 {
    float x = 0, y = 0;
    std::uint32_t type = 0;
};
struct FloatVariance {
    float value = 0, variance = 0;
};
struct SpriteFrameRef {
    std::string sheet;  // empty: the frame is an image file
    std::string frame;
};
struct AnimationRef {
    std::string file, name;
};
struct Color3 {
    std::uint8_t r = 0, g = 0, b = 0;
};
struct ColorVariance {
    std::array<float, 4> color{}, variance{};
};
struct Flip {
    bool x = false, y = false;
};
struct BlendFunc {
    std::uint32_t source = 0, destination = 0;
};
// MenuCallback and ControlCallback; the event mask is written only for the
// control kind.
struct Callback {
    std::string selector;
    TargetType target = TargetType::None;
    std::uint32_t controlEvents = 0;
};
struct ScaledFloat {
    float value = 0;
    std::uint32_t type = 0;
};

using Value = std::variant<std::monostate, Vec2, TypedVec2, float, std::int32_t, FloatVariance, bool, SpriteFrameRef,
                           AnimationRef, std::string, std::uint8_t, Color3, ColorVariance, Flip, BlendFunc, Callback,
                           ScaledFloat>;

// Index of the `Value` alternative a property of the type holds.
std::size_t valueKindFor(PropertyType type);
// Index of the alternative a keyframe of an animated property of the type
// holds (0, std::monostate, for the types whose keyframes carry no value).
std::size_t keyframeValueKindFor(PropertyType type);

struct Property {
    PropertyType type = PropertyType::Position;
    std::string name;
    std::uint8_t platform = 0;  // 0 and 1 are applied, others read and dropped
    Value value;
};

struct Keyframe {
    float time = 0;
    Easing easing = Easing::Linear;
    float easingOption = 0;  // must stay 0 for easings without an option
    Value value;
};

struct AnimatedProperty {
    std::string name;
    PropertyType type = PropertyType::Position;
    std::vector<Keyframe> keyframes;
};

// The properties one sequence animates on one node.
struct NodeAnimation {
    std::uint32_t sequenceId = 0;
    std::vector<AnimatedProperty> properties;
};

struct Node {
    std::string className;
    std::string scriptControllerName;  // written only in script-controlled documents
    TargetType memberTarget = TargetType::None;
    std::string memberName;  // must be empty when memberTarget is None
    std::vector<NodeAnimation> animations;
    std::vector<Property> properties;
    // Custom properties on a document root; overrides of the embedded
    // document's custom properties on an embedded-file node.
    std::vector<Property> extraProperties;
    std::vector<Node> children;
};

struct CallbackKeyframe {
    float time = 0;
    std::string name;
    TargetType target = TargetType::DocumentRoot;
};

struct SoundKeyframe {
    float time = 0;
    std::string file;
    float pitch = 1, pan = 0, gain = 1;
};

struct Sequence {
    float duration = 0;
    std::string name;
    std::uint32_t id = 0;
    std::int32_t chainedId = -1;  // -1: none
    std::vector<CallbackKeyframe> callbacks;
    std::vector<SoundKeyframe> sounds;
};

struct Document {
    std::uint32_t version = kFileVersion;
    bool scriptControlled = false;
    std::vector<Sequence> sequences;
    std::int32_t autoPlaySequenceId = -1;  // -1: none
    Node root;
};

// Strings get table indices in the order they are first used.
class StringTable {
public:
    std::uint32_t intern(std::string_view text);
    const std::vector<std::string>& entries() const { return entries_; }

private:
    std::vector<std::string> entries_;
    std::unordered_map<std::string, std::uint32_t> index_;
};

// Building blocks, exposed so that each coding can be checked on its own.
void writeString(BitWriter& out, StringTable& strings, std::string_view text);
void writePropertyValue(BitWriter& out, StringTable& strings, PropertyType type, const Value& value);
void writeProperty(BitWriter& out, StringTable& strings, const Property& property);
void writeKeyframe(BitWriter& out, StringTable& strings, PropertyType type, const Keyframe& keyframe);
void writeSequence(BitWriter& out, StringTable& strings, const Sequence& sequence);
void writeNode(BitWriter& out, StringTable& strings, const Node& node, bool scriptControlled);

// A node of a class with its properties and children, nothing else: what
// most documents built by hand are made of.
Node makeNode(const std::string& className, std::vector<Property> properties = {}, std::vector<Node> children = {});

// The whole file: header, string table, sequences, auto-play id, root node.
std::vector<std::uint8_t> serialise(const Document& document);

}  // namespace scenewriter
