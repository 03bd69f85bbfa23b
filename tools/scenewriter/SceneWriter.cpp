/*
 * Writes a Document as the bytes of a scene file. serialise() drives the work: it writes sequences
 * and the node tree into one BitWriter while a StringTable collects each text they use, then puts
 * the header and the finished table in front of that body. The smaller functions each append one
 * part to the writer they are given, and write texts as indexes into the shared table. Before a
 * value is written, its kind is checked against the one its property type calls for, and data that
 * the format has no room for raises WriteError instead of being dropped.
 */
#include "tools/scenewriter/SceneWriter.h"

#include <utility>

namespace scenewriter {

namespace {

// Gets the variant index of T by building a default T and asking for its index, so the numbers
// follow the order of alternatives in Value by themselves. T must occur exactly once in Value and
// be default-constructible, or this does not compile.
template <class T>
std::size_t kindOf() {
    return Value(std::in_place_type<T>).index();
}

// Used for error messages. The entries stand in the order of the alternatives in Value, so a new
// alternative needs its name at the same position. Index 0 is the empty value, and an index past
// the end, such as that of a valueless variant, gives "?".
const char* kindName(std::size_t kind) {
    static const char* const names[] = {
        "no value",       "x/y pair",  "typed x/y pair", "float", "integer", "float variance",  "bool",
        "sprite frame",   "animation", "string",         "byte",  "colour",  "colour variance", "flip",
        "blend function", "callback",  "scaled float",
    };
    return kind < std::size(names) ? names[kind] : "?";
}

// Run before each std::get on a property or keyframe value, so that a mismatch gives a readable
// WriteError and not std::bad_variant_access. A message reads, for example, "property type 7 needs
// a float value, not a string".
void checkKind(const Value& value, std::size_t expected, std::string_view what) {
    if (value.index() != expected)
        throw WriteError(std::string(what) + " needs a " + kindName(expected) + " value, not a " +
                         kindName(value.index()));
}

std::uint32_t raw(PropertyType type) { return static_cast<std::uint32_t>(type); }

}  // namespace

// Numbers 2 to 7, both included, are followed by an option in the file. The JSON conversion uses
// the same function to decide whether an option is required, so both sides change together.
bool easingHasOption(Easing easing) {
    const auto e = static_cast<std::uint32_t>(easing);
    return e >= 2 && e <= 7;
}

// The single source for which alternative of Value a property type carries. The std::get calls in
// writePropertyValue() and the values built in the JSON conversion have to match it.
std::size_t valueKindFor(PropertyType type) {
    switch (type) {
        case PropertyType::Position:
        case PropertyType::Size:
        case PropertyType::Scale: return kindOf<TypedVec2>();
        case PropertyType::Point:
        case PropertyType::PlainPoint:
        case PropertyType::FloatPair: return kindOf<Vec2>();
        case PropertyType::Degrees:
        case PropertyType::Float: return kindOf<float>();
        case PropertyType::Integer:
        case PropertyType::Choice: return kindOf<std::int32_t>();
        case PropertyType::FloatVariance: return kindOf<FloatVariance>();
        case PropertyType::Bool: return kindOf<bool>();
        case PropertyType::SpriteFrame: return kindOf<SpriteFrameRef>();
        case PropertyType::Texture:
        case PropertyType::FontFile:
        case PropertyType::Text:
        case PropertyType::FontName:
        case PropertyType::SubFile:
        case PropertyType::String: return kindOf<std::string>();
        case PropertyType::Byte: return kindOf<std::uint8_t>();
        case PropertyType::Color: return kindOf<Color3>();
        case PropertyType::ColorVariance: return kindOf<ColorVariance>();
        case PropertyType::Flip: return kindOf<Flip>();
        case PropertyType::BlendFunc: return kindOf<BlendFunc>();
        case PropertyType::MenuCallback:
        case PropertyType::ControlCallback: return kindOf<Callback>();
        case PropertyType::Animation: return kindOf<AnimationRef>();
        case PropertyType::ScaledFloat: return kindOf<ScaledFloat>();
    }
    return kindOf<std::monostate>();  // a type outside the range carries nothing
}

// Narrower than valueKindFor(): types that cannot be animated give the empty kind, whose index is
// 0, and callers test for that. Position and Scale differ from their property form, as a keyframe
// holds a plain pair with no type number.
std::size_t keyframeValueKindFor(PropertyType type) {
    switch (type) {
        case PropertyType::Position:
        case PropertyType::Scale:
        case PropertyType::FloatPair: return kindOf<Vec2>();
        case PropertyType::Degrees: return kindOf<float>();
        case PropertyType::Bool: return kindOf<bool>();
        case PropertyType::SpriteFrame: return kindOf<SpriteFrameRef>();
        case PropertyType::Byte: return kindOf<std::uint8_t>();
        case PropertyType::Color: return kindOf<Color3>();
        default: return kindOf<std::monostate>();
    }
}

// Gives equal texts the same index, counted from 0 in order of first use: "a", "b", "a" yield 0,
// 1, 0. That order is also the order of entries() and so of the table in the file, which means an
// index handed out earlier stays valid as the table grows.
std::uint32_t StringTable::intern(std::string_view text) {
    std::string key(text);
    if (auto it = index_.find(key); it != index_.end()) return it->second;
    // Taken before the push, when the size is still the index the new entry will get.
    const auto index = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back(key);
    // The key can be moved only here, after the vector has received its own copy.
    index_.emplace(std::move(key), index);
    return index;
}

// Puts just the packed index into the output; the text itself reaches the file once, through the
// table.
void writeString(BitWriter& out, StringTable& strings, std::string_view text) { out.writeUInt(strings.intern(text)); }

// The bytes written do not say what kind of value they hold, so the layout follows from the type
// number alone. The kind is checked before anything is written.
void writePropertyValue(BitWriter& out, StringTable& strings, PropertyType type, const Value& value) {
    checkKind(value, valueKindFor(type), "property type " + std::to_string(raw(type)));
    switch (type) {
        case PropertyType::Position:
        case PropertyType::Size:
        case PropertyType::Scale: {
            const auto& v = std::get<TypedVec2>(value);
            out.writeFloat(v.x);
            out.writeFloat(v.y);
            // The type number follows the two coordinates as a packed unsigned integer.
            out.writeUInt(v.type);
            break;
        }
        case PropertyType::Point:
        case PropertyType::PlainPoint:
        case PropertyType::FloatPair: {
            const auto& v = std::get<Vec2>(value);
            out.writeFloat(v.x);
            out.writeFloat(v.y);
            break;
        }
        case PropertyType::Degrees:
        case PropertyType::Float: out.writeFloat(std::get<float>(value)); break;
        case PropertyType::Integer:
        // Signed coding, as both types may be negative: 3 is sent as 7 and -1 as 2 before the
        // gamma step.
        case PropertyType::Choice: out.writeSInt(std::get<std::int32_t>(value)); break;
        case PropertyType::FloatVariance: {
            const auto& v = std::get<FloatVariance>(value);
            out.writeFloat(v.value);
            out.writeFloat(v.variance);
            break;
        }
        case PropertyType::Bool: out.writeBool(std::get<bool>(value)); break;
        case PropertyType::SpriteFrame: {
            const auto& v = std::get<SpriteFrameRef>(value);
            writeString(out, strings, v.sheet);
            writeString(out, strings, v.frame);
            break;
        }
        case PropertyType::Texture:
        case PropertyType::FontFile:
        case PropertyType::Text:
        case PropertyType::FontName:
        case PropertyType::SubFile:
        case PropertyType::String: writeString(out, strings, std::get<std::string>(value)); break;
        // One raw byte, as for colour components below, and not a packed integer.
        case PropertyType::Byte: out.writeByte(std::get<std::uint8_t>(value)); break;
        case PropertyType::Color: {
            const auto& v = std::get<Color3>(value);
            out.writeByte(v.r);
            out.writeByte(v.g);
            out.writeByte(v.b);
            break;
        }
        case PropertyType::ColorVariance: {
            const auto& v = std::get<ColorVariance>(value);
            // Eight floats in all: four for the colour, then four for its variance.
            for (float f : v.color) out.writeFloat(f);
            for (float f : v.variance) out.writeFloat(f);
            break;
        }
        case PropertyType::Flip: {
            const auto& v = std::get<Flip>(value);
            out.writeBool(v.x);
            out.writeBool(v.y);
            break;
        }
        case PropertyType::BlendFunc: {
            const auto& v = std::get<BlendFunc>(value);
            out.writeUInt(v.source);
            out.writeUInt(v.destination);
            break;
        }
        case PropertyType::MenuCallback:
        case PropertyType::ControlCallback: {
            const auto& v = std::get<Callback>(value);
            writeString(out, strings, v.selector);
            out.writeUInt(static_cast<std::uint32_t>(v.target));
            // Both callback types share one struct, but only a control callback has room for the
            // mask. A mask on a menu callback would be lost without notice, hence the error.
            if (type == PropertyType::ControlCallback) out.writeUInt(v.controlEvents);
            else if (v.controlEvents != 0)
                throw WriteError("a menu callback carries no control-event mask");
            break;
        }
        case PropertyType::Animation: {
            const auto& v = std::get<AnimationRef>(value);
            writeString(out, strings, v.file);
            writeString(out, strings, v.name);
            break;
        }
        case PropertyType::ScaledFloat: {
            const auto& v = std::get<ScaledFloat>(value);
            out.writeFloat(v.value);
            out.writeUInt(v.type);
            break;
        }
    }
}

// The type goes first and the value last, so the type number that fixes the value's layout is
// known before the value comes.
void writeProperty(BitWriter& out, StringTable& strings, const Property& property) {
    out.writeUInt(raw(property.type));
    writeString(out, strings, property.name);
    out.writeByte(property.platform);
    writePropertyValue(out, strings, property.type, property.value);
}

// The type is not repeated for each keyframe; writeNode() writes it once for the whole animated
// property, and it must be the same one that is passed here.
void writeKeyframe(BitWriter& out, StringTable& strings, PropertyType type, const Keyframe& keyframe) {
    checkKind(keyframe.value, keyframeValueKindFor(type), "a keyframe of property type " + std::to_string(raw(type)));
    out.writeFloat(keyframe.time);
    out.writeUInt(static_cast<std::uint32_t>(keyframe.easing));
    // The option takes up space only for easings that have one. For the others a value other than
    // 0 has nowhere to go and raises an error, while 0 counts as not set.
    if (easingHasOption(keyframe.easing)) out.writeFloat(keyframe.easingOption);
    else if (keyframe.easingOption != 0.0f)
        throw WriteError("easing type " + std::to_string(static_cast<std::uint32_t>(keyframe.easing)) +
                         " carries no option");
    switch (type) {
        case PropertyType::Position:
        case PropertyType::Scale:
        case PropertyType::FloatPair: {
            const auto& v = std::get<Vec2>(keyframe.value);
            out.writeFloat(v.x);
            out.writeFloat(v.y);
            break;
        }
        case PropertyType::Degrees: out.writeFloat(std::get<float>(keyframe.value)); break;
        case PropertyType::Bool: out.writeBool(std::get<bool>(keyframe.value)); break;
        case PropertyType::SpriteFrame: {
            const auto& v = std::get<SpriteFrameRef>(keyframe.value);
            writeString(out, strings, v.sheet);
            writeString(out, strings, v.frame);
            break;
        }
        case PropertyType::Byte: out.writeByte(std::get<std::uint8_t>(keyframe.value)); break;
        case PropertyType::Color: {
            const auto& v = std::get<Color3>(keyframe.value);
            out.writeByte(v.r);
            out.writeByte(v.g);
            out.writeByte(v.b);
            break;
        }
        // Types without a keyframe form pass the check above only with an empty value, so there is
        // nothing more to write after time and easing.
        default: break;
    }
}

// Each list is preceded by its length, since nothing marks its end. Callbacks come before sounds.
void writeSequence(BitWriter& out, StringTable& strings, const Sequence& sequence) {
    out.writeFloat(sequence.duration);
    writeString(out, strings, sequence.name);
    out.writeUInt(sequence.id);
    // Signed, unlike the sequence's own id above, so the field can also hold a negative number.
    out.writeSInt(sequence.chainedId);
    out.writeUInt(static_cast<std::uint32_t>(sequence.callbacks.size()));
    for (const auto& k : sequence.callbacks) {
        out.writeFloat(k.time);
        writeString(out, strings, k.name);
        out.writeUInt(static_cast<std::uint32_t>(k.target));
    }
    out.writeUInt(static_cast<std::uint32_t>(sequence.sounds.size()));
    for (const auto& k : sequence.sounds) {
        out.writeFloat(k.time);
        writeString(out, strings, k.file);
        out.writeFloat(k.pitch);
        out.writeFloat(k.pan);
        out.writeFloat(k.gain);
    }
}

// Writes a node and then its children, depth first, so a parent comes before everything beneath
// it. Two fields are present only under a condition: the controller name depends on a flag for the
// whole document, and the member name on the target written just before it.
void writeNode(BitWriter& out, StringTable& strings, const Node& node, bool scriptControlled) {
    writeString(out, strings, node.className);
    // In a script-controlled document the name is written for each node, even when empty, because
    // the header flag alone says whether the field exists.
    if (scriptControlled) writeString(out, strings, node.scriptControllerName);
    else if (!node.scriptControllerName.empty())
        throw WriteError("node \"" + node.className +
                         "\" has a script controller name in a document that is not script-controlled");
    out.writeUInt(static_cast<std::uint32_t>(node.memberTarget));
    // A target of None means that no name follows. A name set without a target could not be
    // stored, so it is an error.
    if (node.memberTarget != TargetType::None) writeString(out, strings, node.memberName);
    else if (!node.memberName.empty())
        throw WriteError("node \"" + node.className + "\" has a member name but no member target");

    out.writeUInt(static_cast<std::uint32_t>(node.animations.size()));
    for (const auto& animation : node.animations) {
        out.writeUInt(animation.sequenceId);
        out.writeUInt(static_cast<std::uint32_t>(animation.properties.size()));
        for (const auto& property : animation.properties) {
            // In an animated property the name comes before the type, the reverse of the order in
            // writeProperty().
            writeString(out, strings, property.name);
            out.writeUInt(raw(property.type));
            out.writeUInt(static_cast<std::uint32_t>(property.keyframes.size()));
            for (const auto& keyframe : property.keyframes) writeKeyframe(out, strings, property.type, keyframe);
        }
    }

    // Both counts come before either list. With 3 properties and 2 extra ones the file holds 3, 2
    // and then five properties in a row, and the counts alone show where the extra ones begin.
    out.writeUInt(static_cast<std::uint32_t>(node.properties.size()));
    out.writeUInt(static_cast<std::uint32_t>(node.extraProperties.size()));
    for (const auto& property : node.properties) writeProperty(out, strings, property);
    for (const auto& property : node.extraProperties) writeProperty(out, strings, property);

    out.writeUInt(static_cast<std::uint32_t>(node.children.size()));
    // The script flag is passed down unchanged, so the whole tree uses the same node layout.
    for (const auto& child : node.children) writeNode(out, strings, child, scriptControlled);
}

// Takes both lists by value and moves them in, so a caller that passes temporaries or moved lists
// avoids copying the subtree.
Node makeNode(const std::string& className, std::vector<Property> properties, std::vector<Node> children) {
    Node node;
    node.className = className;
    node.properties = std::move(properties);
    node.children = std::move(children);
    return node;
}

std::vector<std::uint8_t> serialise(const Document& document) {
    // The table comes before everything that indexes it, so the body is
    // written first and the table collected on the way. Every part of the
    // body ends on a byte boundary, so it can be appended as it is.
    StringTable strings;
    BitWriter body;
    // The order within the body is fixed: sequence count, sequences, autoplay id, root node. It
    // also decides the string indexes, so the names used by sequences come first in the table.
    body.writeUInt(static_cast<std::uint32_t>(document.sequences.size()));
    for (const auto& sequence : document.sequences) writeSequence(body, strings, sequence);
    // Written signed, like the chained id of a sequence.
    body.writeSInt(document.autoPlaySequenceId);
    writeNode(body, strings, document.root, document.scriptControlled);

    BitWriter out;
    // The four marker bytes go out as they are, with no length in front and no table entry.
    out.writeBytes("ibcc");
    out.writeUInt(document.version);
    out.writeBool(document.scriptControlled);
    // By now the body is finished, so the table is complete; a text interned after this point
    // would be missing from the file.
    out.writeUInt(static_cast<std::uint32_t>(strings.entries().size()));
    // A text that is too long or holds a NUL raises WriteError here, after the body was built, so
    // a failed call returns no partial file.
    for (const auto& entry : strings.entries()) out.writeStringEntry(entry);
    // The view points into the body's own buffer, which stays unchanged during the call because
    // the bytes are appended to a different writer.
    out.writeBytes(std::string_view(reinterpret_cast<const char*>(body.bytes().data()), body.bytes().size()));
    return out.take();
}

}  // namespace scenewriter
