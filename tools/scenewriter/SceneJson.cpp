/*
 * Turns the text of a scene description into a Document and checks it on the way. The text is
 * first parsed into a JSON tree, with a watch for repeated keys, and a Converter then walks that
 * tree from the root object down. Each step sees its value through an At, which pairs the JSON
 * value with its path, so that a failed check can name the exact place. The names of sequences are
 * gathered before chains, the autoplay entry and nodes are read, because those refer to sequences
 * by name. Enumerations are read by looking a name up in a list and using its position as the
 * number, so the order of those lists is part of the format.
 */
#include "tools/scenewriter/SceneJson.h"

#include <nlohmann/json.hpp>

#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace scenewriter {

using nlohmann::json;

// The base class is built before the members, so path and message are still whole when the text
// for what() is joined; the moves into the members come after. An empty path is shown as "/" in
// that text, while path() still returns "".
JsonError::JsonError(std::string path, std::string message)
    : std::runtime_error((path.empty() ? std::string("/") : path) + ": " + message),
      path_(std::move(path)),
      message_(std::move(message)) {}

namespace {

// Makes a key usable as one part of a JSON pointer, where "/" separates parts and "~" starts an
// escape. Going through the key once, character by character, keeps the "~" of a new escape from
// being escaped again: "a/b~c" becomes "a~1b~0c".
std::string escapeSegment(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

// The results carry their article because callers put them straight after "found ". Signed and
// unsigned integers read the same, since the parser's choice between the two depends only on the
// sign of the number.
const char* kindOfJson(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::object: return "an object";
        case json::value_t::array: return "an array";
        case json::value_t::string: return "a string";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "an integer";
        case json::value_t::number_float: return "a number";
        default: return "an unusable value";
    }
}

// A value with its place in the description.
struct At {
    // Held by reference, so the parsed tree has to outlive each At made from it, including those
    // reached through operator[].
    const json& j;
    std::string path;

    // Being noreturn lets value-returning functions such as choice() end in a call to fail()
    // without a return statement.
    [[noreturn]] void fail(const std::string& message) const { throw JsonError(path, message); }

    // The library's at() throws its own exception for an absent key, not a JsonError. Callers
    // therefore first list the key as required in object() or ask has().
    At operator[](std::string_view key) const { return At{j.at(std::string(key)), path + "/" + escapeSegment(key)}; }
    At operator[](std::size_t index) const { return At{j.at(index), path + "/" + std::to_string(index)}; }

    // Also false when the value is not an object, so it can be asked before the kind is known.
    bool has(std::string_view key) const { return j.contains(std::string(key)); }

    // Checks that this is an object whose keys are all listed and that the
    // required ones are there.
    const At& object(std::initializer_list<std::string_view> required,
                     std::initializer_list<std::string_view> optional = {}) const {
        if (!j.is_object()) fail(std::string("expected an object, found ") + kindOfJson(j));
        // Unknown keys are looked for before missing ones, so a misspelt required key is reported
        // under the spelling that was given.
        for (const auto& [key, value] : j.items()) {
            bool known = false;
            for (auto k : required) known = known || k == key;
            for (auto k : optional) known = known || k == key;
            // Thrown directly instead of through fail(), so that the path points at the stray key
            // and not at the object around it.
            if (!known) throw JsonError(path + "/" + escapeSegment(key), "unknown key \"" + key + "\"");
        }
        // A missing key has no place of its own, so this error carries the path of the object that
        // lacks it.
        for (auto k : required)
            if (!has(k)) fail("missing key \"" + std::string(k) + "\"");
        return *this;
    }

    // Gives the length back, so that a caller checks the kind and gets its loop bound in one call.
    std::size_t array() const {
        if (!j.is_array()) fail(std::string("expected an array, found ") + kindOfJson(j));
        return j.size();
    }

    // The length and NUL limits are those of BitWriter::writeStringEntry. Testing them here lets
    // the error name the place in the description, which the writer no longer knows. The length
    // counts UTF-8 bytes, not characters.
    std::string string(bool allowEmpty = true) const {
        if (!j.is_string()) fail(std::string("expected a string, found ") + kindOfJson(j));
        auto s = j.get<std::string>();
        if (!allowEmpty && s.empty()) fail("must not be empty");
        if (s.size() > 0xFFFF) fail("string is longer than 65535 bytes");
        if (s.find('\0') != std::string::npos) fail("string holds a NUL character");
        return s;
    }

    bool boolean() const {
        if (!j.is_boolean()) fail(std::string("expected true or false, found ") + kindOfJson(j));
        return j.get<bool>();
    }

    // Integers are accepted as well, so 3 reads as 3.0f. The value is narrowed from double, so one
    // that a float cannot hold exactly is rounded.
    float number(bool nonNegative = false) const {
        if (!j.is_number()) fail(std::string("expected a number, found ") + kindOfJson(j));
        const double d = j.get<double>();
        // The test is negated so that NaN would fail too, as each comparison with NaN is false.
        // Passing it also keeps the cast below within the range of float.
        if (!(std::fabs(d) <= FLT_MAX)) fail("number does not fit a 32-bit float");
        // Negative zero is not below zero and passes.
        if (nonNegative && d < 0) fail("must not be negative");
        return static_cast<float>(d);
    }

    // Takes whole numbers from lo to hi, both included; hi must not be negative, as it is also
    // compared as an unsigned number. A number written with a fraction or an exponent, such as
    // 3.0, is stored by the parser as floating point and is refused.
    std::int64_t integer(std::int64_t lo, std::int64_t hi) const {
        if (!j.is_number_integer()) fail(std::string("expected an integer, found ") + kindOfJson(j));
        // Large unsigned values have to be caught before the signed read below, where
        // 18446744073709551615 would turn into -1 and the message would no longer rest on the real
        // value.
        if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(hi))
            fail("must be between " + std::to_string(lo) + " and " + std::to_string(hi));
        const auto v = j.get<std::int64_t>();
        if (v < lo || v > hi) fail("must be between " + std::to_string(lo) + " and " + std::to_string(hi));
        return v;
    }

    // The range check comes first, so the narrowing casts here and in byte() lose nothing.
    std::uint32_t uint() const { return static_cast<std::uint32_t>(integer(0, 0xFFFFFFFFll)); }
    std::uint8_t byte() const { return static_cast<std::uint8_t>(integer(0, 255)); }

    // One of a list of names; the result is the name's position.
    std::uint32_t choice(std::initializer_list<std::string_view> names) const {
        // Reading through string() means a value of the wrong kind is reported as such, not as an
        // unknown name.
        const auto s = string();
        std::uint32_t i = 0;
        std::string list;
        for (auto n : names) {
            if (n == s) return i;
            // The list of names is built during the search and is complete only once no name has
            // matched, which is when the message needs it.
            list += (i ? ", \"" : "\"") + std::string(n) + "\"";
            ++i;
        }
        fail("unknown value \"" + s + "\" (expected one of " + list + ")");
    }
};

// The position of a name is cast to PropertyType and later written to the file as the type number,
// so entries must stay in the order of the enumeration: "Position" is 0, "Degrees" is 5 and
// "FloatPair" is 27. Inserting a name in the middle would shift the number of each one after it.
const std::initializer_list<std::string_view> kPropertyTypeNames = {
    "Position",      "Size",
    "Point",         "PlainPoint",
    "Scale",         "Degrees",
    "Integer",       "Float",
    "FloatVariance", "Bool",
    "SpriteFrame",   "Texture",
    "Byte",          "Color",
    "ColorVariance", "Flip",
    "BlendFunc",     "FontFile",
    "Text",          "FontName",
    "Choice",        "MenuCallback",
    "Animation",     "SubFile",
    "String",        "ControlCallback",
    "ScaledFloat",   "FloatPair",
};
// The position becomes the type number stored beside the two coordinates, so "topRight" gives 2.
// Leaving the type out means the first entry.
const std::initializer_list<std::string_view> kPositionTypes = {"bottomLeft",  "topLeft", "topRight",
                                                                "bottomRight", "percent", "scaled"};
// Numbered separately from the position types: "percent" is 1 here but 4 there, so the two lists
// cannot stand in for each other.
const std::initializer_list<std::string_view> kSizeTypes = {"absolute",     "percent",       "parentMinus",
                                                            "percentWidth", "percentHeight", "scaled"};
// Serves both Scale and ScaledFloat properties.
const std::initializer_list<std::string_view> kScaleTypes = {"absolute", "scaled"};
// Cast to TargetType by target(), so the order has to follow that enumeration.
const std::initializer_list<std::string_view> kTargets = {"none", "root", "owner"};
// Cast to Easing. The order also ties in with easingHasOption(), which takes numbers 2 to 7, here
// "cubicIn" through "elasticInOut", as the easings that carry an option.
const std::initializer_list<std::string_view> kEasings = {
    "instant",      "linear",   "cubicIn",   "cubicOut",    "cubicInOut", "elasticIn", "elasticOut",
    "elasticInOut", "bounceIn", "bounceOut", "bounceInOut", "backIn",     "backOut",   "backInOut"};
// Here the position is a bit number: "touchDown" is bit 0 (value 1), "touchUpInside" bit 5 (32)
// and "touchCancel" bit 7 (128).
const std::initializer_list<std::string_view> kControlEvents = {"touchDown",      "dragInside", "dragOutside",
                                                                "dragEnter",      "dragExit",   "touchUpInside",
                                                                "touchUpOutside", "touchCancel"};

// With allowNone false, "none" is refused although it is a known name. Member bindings and
// sequence callbacks ask for that; menu and control callbacks accept "none".
TargetType target(const At& at, bool allowNone) {
    const auto t = static_cast<TargetType>(at.choice(kTargets));
    if (t == TargetType::None && !allowNone) at.fail("a binding needs the target \"root\" or \"owner\"");
    return t;
}

Vec2 vec2(const At& at) {
    at.object({"x", "y"});
    return {at["x"].number(), at["y"].number()};
}

// The two coordinate keys are passed in because sizes use "width" and "height" where positions and
// scales use "x" and "y". A missing "type" gives 0, the first name of the list.
TypedVec2 typedVec2(const At& at, const char* a, const char* b, std::initializer_list<std::string_view> types) {
    at.object({a, b}, {"type"});
    return {at[a].number(), at[b].number(), at.has("type") ? at["type"].choice(types) : 0u};
}

// The sheet may be left out or empty, and both give an empty sheet name; the frame must be a
// non-empty name.
SpriteFrameRef spriteFrame(const At& at) {
    at.object({"frame"}, {"sheet"});
    return {at.has("sheet") ? at["sheet"].string() : "", at["frame"].string(false)};
}

Color3 color(const At& at) {
    at.object({"r", "g", "b"});
    return {at["r"].byte(), at["g"].byte(), at["b"].byte()};
}

// Components are plain floats and are not held to the range 0 to 1. The count is checked first, so
// the four indexed reads below cannot run past the end.
std::array<float, 4> rgba(const At& at) {
    if (at.array() != 4) at.fail("expected 4 numbers (r, g, b, a)");
    return {at[0].number(), at[1].number(), at[2].number(), at[3].number()};
}

// Accepts either a finished mask as a number or a list of event names. With names, each one sets
// the bit of its position: ["touchDown", "touchUpInside"] gives 1 | 32 = 33. Naming an event twice
// changes nothing, since the bits are joined with OR.
std::uint32_t controlEvents(const At& at) {
    if (at.j.is_number()) return at.uint();
    const auto n = at.array();
    if (n == 0) at.fail("expected at least one control event");
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < n; ++i) mask |= 1u << at[i].choice(kControlEvents);
    return mask;
}

// Reads the value in the shape its type calls for. The alternative stored in the Value must be the
// one valueKindFor() names for that type, because writePropertyValue() refuses any other; a new
// type therefore needs a matching case in both places.
Value propertyValue(const At& at, PropertyType type) {
    switch (type) {
        case PropertyType::Position: return typedVec2(at, "x", "y", kPositionTypes);
        case PropertyType::Size: return typedVec2(at, "width", "height", kSizeTypes);
        case PropertyType::Scale: return typedVec2(at, "x", "y", kScaleTypes);
        case PropertyType::Point:
        case PropertyType::PlainPoint:
        case PropertyType::FloatPair: return vec2(at);
        case PropertyType::Degrees:
        case PropertyType::Float: return at.number();
        case PropertyType::Integer:
        case PropertyType::Choice:
            // integer() returns 64 bits, and the cast selects the 32-bit alternative of Value that
            // the writer expects. The limits passed in keep the cast exact.
            return static_cast<std::int32_t>(
                at.integer(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        case PropertyType::FloatVariance:
            at.object({"value", "variance"});
            return FloatVariance{at["value"].number(), at["variance"].number()};
        case PropertyType::Bool: return at.boolean();
        case PropertyType::SpriteFrame: return spriteFrame(at);
        case PropertyType::Texture:
        case PropertyType::FontFile:
        case PropertyType::Text:
        case PropertyType::FontName:
        case PropertyType::String: return at.string();
        // A sub-file needs a name, unlike the string types above, which may be empty.
        case PropertyType::SubFile: return at.string(false);
        case PropertyType::Byte: return at.byte();
        case PropertyType::Color: return color(at);
        case PropertyType::ColorVariance:
            at.object({"color", "variance"});
            return ColorVariance{rgba(at["color"]), rgba(at["variance"])};
        case PropertyType::Flip:
            at.object({}, {"x", "y"});
            // Each axis may be left out and then counts as false, so an empty object is a valid
            // value with no flip at all.
            return Flip{at.has("x") && at["x"].boolean(), at.has("y") && at["y"].boolean()};
        case PropertyType::BlendFunc:
            at.object({"source", "destination"});
            return BlendFunc{at["source"].uint(), at["destination"].uint()};
        case PropertyType::MenuCallback:
            at.object({"selector"}, {"target"});
            // The event mask stays 0 because the writer rejects a menu callback with any other
            // mask. A target that is left out means the document root.
            return Callback{at["selector"].string(false),
                            at.has("target") ? target(at["target"], true) : TargetType::DocumentRoot, 0};
        case PropertyType::ControlCallback:
            at.object({"selector", "events"}, {"target"});
            // Unlike for a menu callback, "events" is required here.
            return Callback{at["selector"].string(false),
                            at.has("target") ? target(at["target"], true) : TargetType::DocumentRoot,
                            controlEvents(at["events"])};
        case PropertyType::Animation:
            at.object({"file", "name"});
            return AnimationRef{at["file"].string(), at["name"].string()};
        case PropertyType::ScaledFloat:
            at.object({"value"}, {"type"});
            return ScaledFloat{at["value"].number(), at.has("type") ? at["type"].choice(kScaleTypes) : 0u};
    }
    // Reached only for a type that has no case above. It also ends the function, as fail() never
    // returns.
    at.fail("unsupported property type");
}

// Keyframes support fewer types than properties do, and in a simpler shape: a position or scale is
// a bare x/y pair here, so a "type" key, allowed in the property itself, is refused as unknown.
// The cases must agree with keyframeValueKindFor().
Value keyframeValue(const At& at, PropertyType type) {
    switch (type) {
        case PropertyType::Position:
        case PropertyType::Scale:
        case PropertyType::FloatPair: return vec2(at);
        case PropertyType::Degrees: return at.number();
        case PropertyType::Bool: return at.boolean();
        case PropertyType::SpriteFrame: return spriteFrame(at);
        case PropertyType::Byte: return at.byte();
        case PropertyType::Color: return color(at);
        // animation() turns down types without a keyframe form before it reads any keyframe, so
        // this is a second guard.
        default: at.fail("unsupported property type");
    }
}

// Reads both "properties" and "customProperties". Names must be unique within one list, but each
// call has its own set, so the same name may appear once in each of the two.
std::vector<Property> properties(const At& at) {
    std::vector<Property> out;
    std::set<std::string> seen;
    const auto n = at.array();
    for (std::size_t i = 0; i < n; ++i) {
        const At p = at[i];
        p.object({"name", "type", "value"}, {"platform"});
        Property property;
        property.name = p["name"].string(false);
        if (!seen.insert(property.name).second) p["name"].fail("property \"" + property.name + "\" is given twice");
        // The type has to be known before the value, since it decides which shape propertyValue()
        // accepts.
        property.type = static_cast<PropertyType>(p["type"].choice(kPropertyTypeNames));
        // 0 when no platform is given.
        property.platform = p.has("platform") ? p["platform"].byte() : 0;
        property.value = propertyValue(p["value"], property.type);
        out.push_back(std::move(property));
    }
    return out;
}

// Kind 0 is the empty alternative of Value, which keyframeValueKindFor() returns for types that
// have no keyframe form.
bool animatable(PropertyType type) { return keyframeValueKindFor(type) != 0; }

// Carries what nodes need to know about the document as a whole. document() fills both fields
// before it calls node(). Sequence names stay in the map afterwards, so each document needs a
// fresh Converter.
struct Converter {
    bool scriptControlled = false;
    std::map<std::string, std::uint32_t> sequenceIds;

    // Resolves a reference by name. On failure the path is that of the reference, as there is no
    // sequence to point at.
    std::uint32_t sequenceId(const At& at) const {
        const auto name = at.string(false);
        auto it = sequenceIds.find(name);
        if (it == sequenceIds.end()) at.fail("no sequence is named \"" + name + "\"");
        return it->second;
    }

    // An option has to be present exactly when the easing takes one. writeKeyframe() would reject
    // a stray non-zero option as well, but without a path to it.
    Keyframe keyframe(const At& at, PropertyType type) const {
        at.object({"time", "value"}, {"easing", "option"});
        Keyframe k;
        k.time = at["time"].number(true);
        k.easing = at.has("easing") ? static_cast<Easing>(at["easing"].choice(kEasings)) : Easing::Linear;
        if (easingHasOption(k.easing)) {
            // The default, Linear, takes no option, so "easing" is certain to be present when this
            // message reads it.
            if (!at.has("option")) at.fail("easing \"" + at["easing"].string() + "\" needs an \"option\"");
            k.easingOption = at["option"].number();
        } else if (at.has("option")) {
            at["option"].fail("this easing takes no option");
        }
        k.value = keyframeValue(at["value"], type);
        return k;
    }

    NodeAnimation animation(const At& at) const {
        at.object({"sequence", "properties"});
        NodeAnimation a;
        a.sequenceId = sequenceId(at["sequence"]);
        const At props = at["properties"];
        std::set<std::string> seen;
        for (std::size_t i = 0, n = props.array(); i < n; ++i) {
            const At p = props[i];
            p.object({"name", "type", "keyframes"});
            AnimatedProperty ap;
            ap.name = p["name"].string(false);
            // Unique within this sequence only; another sequence may animate the same property,
            // since each call starts with an empty set.
            if (!seen.insert(ap.name).second) p["name"].fail("property \"" + ap.name + "\" is animated twice");
            ap.type = static_cast<PropertyType>(p["type"].choice(kPropertyTypeNames));
            if (!animatable(ap.type)) p["type"].fail("properties of this type cannot be animated");
            const At keys = p["keyframes"];
            const auto count = keys.array();
            if (count == 0) keys.fail("expected at least one keyframe");
            for (std::size_t k = 0; k < count; ++k) {
                ap.keyframes.push_back(keyframe(keys[k], ap.type));
                // Equal times are allowed, so 0, 0.5, 0.5 passes while 0, 0.5, 0.4 fails at the
                // third keyframe. Times are compared after rounding to float, as they will be
                // written.
                if (k > 0 && ap.keyframes[k].time < ap.keyframes[k - 1].time)
                    keys[k]["time"].fail("keyframe times must not go backwards");
            }
            a.properties.push_back(std::move(ap));
        }
        return a;
    }

    // Converts one node and, by recursion, the tree below it. Children keep their order. It relies
    // on scriptControlled and sequenceIds being set already.
    Node node(const At& at) const {
        at.object({"class"}, {"controller", "member", "animations", "properties", "customProperties", "children"});
        Node n;
        n.className = at["class"].string(false);
        if (at.has("controller")) {
            // writeNode() refuses such a name too. Failing here gives the place in the description
            // instead of just the class name.
            if (!scriptControlled) at["controller"].fail("only a script-controlled document names controllers");
            n.scriptControllerName = at["controller"].string();
        }
        if (at.has("member")) {
            const At m = at["member"];
            m.object({"name"}, {"target"});
            n.memberName = m["name"].string(false);
            // A binding without a target goes to the document root, and "none" is refused, because
            // writeNode() throws for a member name that has no target.
            n.memberTarget = m.has("target") ? target(m["target"], false) : TargetType::DocumentRoot;
        }
        if (at.has("animations")) {
            const At list = at["animations"];
            std::set<std::uint32_t> seen;
            for (std::size_t i = 0, count = list.array(); i < count; ++i) {
                n.animations.push_back(animation(list[i]));
                // Compares the numeric ids. Names and ids are both unique within a document, so a
                // repeat means the same sequence was named twice.
                if (!seen.insert(n.animations.back().sequenceId).second)
                    list[i]["sequence"].fail("this sequence already animates the node");
            }
        }
        if (at.has("properties")) n.properties = properties(at["properties"]);
        if (at.has("customProperties")) n.extraProperties = properties(at["customProperties"]);
        if (at.has("children")) {
            const At list = at["children"];
            for (std::size_t i = 0, count = list.array(); i < count; ++i) n.children.push_back(node(list[i]));
        }
        return n;
    }

    // The order of steps matters: the script flag and the sequence names must be in place before
    // the root node is read, and the names before the autoplay entry.
    Document document(const At& at) {
        at.object({"root"}, {"scriptControlled", "sequences", "autoPlay"});
        Document doc;
        doc.scriptControlled = at.has("scriptControlled") && at["scriptControlled"].boolean();
        scriptControlled = doc.scriptControlled;
        if (at.has("sequences")) {
            const At list = at["sequences"];
            const auto count = list.array();
            std::set<std::uint32_t> ids;
            // Names first, so that a sequence can chain to a later one.
            for (std::size_t i = 0; i < count; ++i) {
                const At s = list[i];
                s.object({"name", "duration"}, {"id", "chain", "callbacks", "sounds"});
                const auto name = s["name"].string(false);
                // Without an "id" the place in the array is used. Such ids can clash with given
                // ones: if the first sequence has id 1 and the second has none, both come to 1 and
                // the second is refused. The upper limit is that of a signed 32-bit number because
                // chains and autoplay store ids as signed.
                const auto id = s.has("id") ? s["id"].integer(0, std::numeric_limits<std::int32_t>::max())
                                            : static_cast<std::int64_t>(i);
                // A clash is reported at "id" when there is one, otherwise at the sequence itself.
                if (!ids.insert(static_cast<std::uint32_t>(id)).second)
                    (s.has("id") ? s["id"] : s).fail("sequence id " + std::to_string(id) + " is used twice");
                if (!sequenceIds.emplace(name, static_cast<std::uint32_t>(id)).second)
                    s["name"].fail("sequence name \"" + name + "\" is used twice");
                Sequence seq;
                seq.name = name;
                seq.id = static_cast<std::uint32_t>(id);
                doc.sequences.push_back(std::move(seq));
            }
            // The first loop added one sequence per entry and in the same order, so index i names
            // the same sequence in both the JSON list and doc.sequences.
            for (std::size_t i = 0; i < count; ++i) {
                const At s = list[i];
                Sequence& seq = doc.sequences[i];
                seq.duration = s["duration"].number(true);
                // Without a "chain" the field keeps the default that Sequence gives it.
                if (s.has("chain")) seq.chainedId = static_cast<std::int32_t>(sequenceId(s["chain"]));
                if (s.has("callbacks")) {
                    const At keys = s["callbacks"];
                    for (std::size_t k = 0, n = keys.array(); k < n; ++k) {
                        const At c = keys[k];
                        c.object({"time", "name"}, {"target"});
                        seq.callbacks.push_back(
                            {c["time"].number(true), c["name"].string(false),
                             c.has("target") ? target(c["target"], false) : TargetType::DocumentRoot});
                    }
                }
                if (s.has("sounds")) {
                    const At keys = s["sounds"];
                    for (std::size_t k = 0, n = keys.array(); k < n; ++k) {
                        const At c = keys[k];
                        c.object({"time", "file"}, {"pitch", "pan", "gain"});
                        // Sounds without their own settings get pitch 1, pan 0 and gain 1.
                        seq.sounds.push_back({c["time"].number(true), c["file"].string(false),
                                              c.has("pitch") ? c["pitch"].number() : 1.0f,
                                              c.has("pan") ? c["pan"].number() : 0.0f,
                                              c.has("gain") ? c["gain"].number() : 1.0f});
                    }
                }
            }
        }
        // Runs outside the block above, so in a description with no sequences any name given here
        // is reported as unknown.
        if (at.has("autoPlay")) doc.autoPlaySequenceId = static_cast<std::int32_t>(sequenceId(at["autoPlay"]));
        doc.root = node(at["root"]);
        return doc;
    }
};

// Parses while watching for a key given twice in one object, which the
// parser itself would resolve silently by keeping the last.
json parseStrict(std::string_view text) {
    // One open object or array while parsing. An array uses index and an object uses key, to say
    // which child is being read. The index starts at -1 so that the first element moves it to 0.
    struct Frame {
        bool array;
        long index = -1;
        std::string key;
    };
    std::vector<Frame> frames;
    // Kept in step with frames: one set of keys seen so far for each open container. Arrays get a
    // set too, which stays empty, so that both stacks are pushed and popped alike.
    std::vector<std::set<std::string>> keys;
    std::string duplicatePath, duplicateKey;
    bool duplicate = false;

    // Joins the current child of each open container into a pointer. With an object at "root",
    // inside it an object at "children", then an array at index 2 and an object at "class", the
    // result is "/root/children/2/class".
    auto pathOf = [&](std::size_t depth) {
        std::string path;
        for (std::size_t i = 0; i < depth; ++i)
            path += "/" + (frames[i].array ? std::to_string(frames[i].index) : escapeSegment(frames[i].key));
        return path;
    };
    // Moves an enclosing array on to its next element. It has to run before a new frame is pushed,
    // or the new container would be counted instead of its parent. Inside an object it does
    // nothing, since the key event has already recorded the position.
    auto element = [&] {
        if (!frames.empty() && frames.back().array) ++frames.back().index;
    };

    json::parser_callback_t callback = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
                element();
                frames.push_back({false, -1, {}});
                keys.emplace_back();
                break;
            case json::parse_event_t::array_start:
                element();
                frames.push_back({true, -1, {}});
                keys.emplace_back();
                break;
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                frames.pop_back();
                keys.pop_back();
                break;
            case json::parse_event_t::key: {
                auto key = parsed.get<std::string>();
                // Stored before pathOf() runs below, so that the path ends in the repeated key.
                frames.back().key = key;
                // Only the first repeat is kept for the report. The insert stands first in the
                // condition, so keys are still recorded after a repeat has been found.
                if (!keys.back().insert(key).second && !duplicate) {
                    duplicate = true;
                    duplicatePath = pathOf(frames.size());
                    duplicateKey = key;
                }
                break;
            }
            case json::parse_event_t::value: element(); break;
        }
        // True keeps each value in the tree. Parsing goes on after a repeated key, so a syntax
        // error later in the text is reported in preference to it.
        return true;
    };

    json j;
    try {
        j = json::parse(text.begin(), text.end(), callback);
    } catch (const json::parse_error& e) {
        // The parser's message names the line and column.
        std::string what = e.what();
        // Drops the library's bracketed exception name and number at the front and keeps the
        // readable part after "] ". If there is no such prefix, the message is used whole.
        if (auto pos = what.find("] "); pos != std::string::npos) what = what.substr(pos + 2);
        throw JsonError("", "not valid JSON: " + what);
    }
    // Raised after the parser has returned, from what the callback recorded.
    if (duplicate) throw JsonError(duplicatePath, "duplicate key \"" + duplicateKey + "\"");
    return j;
}

}  // namespace

Document documentFromJson(std::string_view text) {
    // Has to be a named local: the At passed on below and those derived from it refer into this
    // tree until the conversion ends.
    const json j = parseStrict(text);
    Converter converter;
    return converter.document(At{j, ""});
}

}  // namespace scenewriter
