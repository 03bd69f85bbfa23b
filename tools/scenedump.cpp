// scenedump FILE.ccbi: prints the structure of a scene file: its sequences
// with their callback and sound keyframes, then the node tree with each
// node's class, member binding, timelines and properties (tags, callbacks
// and custom properties among them). Decoding goes through the engine
// reader's own bounds-checked primitives, so a broken file is reported with
// the byte offset where it stops making sense.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Data.h"
#include "engine/scenefile/CCBReader.h"
#include "tools/scenecheck/SceneFileCheck.h"

namespace {

using engine::scenefile::CCBReader;

// Walks the file front to back: a read from the shared CCBReader takes the next bytes, so the
// order of the reads is the file's layout and must not change. Dumper::run takes the sequences
// first, because the names they leave in _sequenceNames label the auto-play entry and the
// timelines printed later; node then recurses through the tree. A failed read is remembered by the
// reader, which the loops check, and main turns it into the final message and exit status.
const char* const kPropertyTypeNames[] = {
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
// Indexed by the easing number stored in a keyframe.
const char* const kEasingNames[] = {
    "instant",      "linear",   "cubicIn",   "cubicOut",    "cubicInOut", "elasticIn", "elasticOut",
    "elasticInOut", "bounceIn", "bounceOut", "bounceInOut", "backIn",     "backOut",   "backInOut",
};
const char* const kPositionTypes[] = {"bottomLeft", "topLeft", "topRight", "bottomRight", "percent", "scaled"};
const char* const kSizeTypes[] = {"absolute", "percent", "parentMinus", "percentWidth", "percentHeight", "scaled"};

// N is taken from the array, so the bound follows the table when names are added. A number past
// the end is shown raw: property type 28 gives "#28".
template <std::size_t N>
std::string nameOf(const char* const (&names)[N], std::uint32_t value) {
    return value < N ? names[value] : "#" + std::to_string(value);
}

// The shortest decimal text that reads back as the same float. strtof, not
// stof: stof throws on the subnormal values a file may hold (strtof reports
// their underflow but reads them all the same).
std::string number(float value) {
    // Nine significant digits are enough to tell all floats apart, so the loop can end there; that
    // also stops it for NaN, which does not equal itself. 0.1f passes at 6 digits, while 16777216
    // needs 8, since 6 and 7 digits read back as 16777200 and 16777220.
    for (int digits = 6;; ++digits) {
        std::ostringstream out;
        // Pins the decimal point and keeps out digit grouping, whatever the global C++ locale is.
        out.imbue(std::locale::classic());
        out << std::setprecision(digits) << value;
        if (digits >= 9 || std::strtof(out.str().c_str(), nullptr) == value) return out.str();
    }
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string target(std::uint32_t type) {
    switch (type) {
        case 0: return "none";
        case 1: return "root";
        case 2: return "owner";
        default: return "#" + std::to_string(type);
    }
}

class Dumper {
public:
    explicit Dumper(CCBReader& reader) : _r(reader) {}

    bool run() {
        sequences();
        if (_r.hasFailed()) return false;
        // Read as signed because -1 stands for no sequence; chained in sequences() uses the same
        // convention.
        const int autoPlay = _r.readInt(true);
        std::printf("auto-play: %s\n", autoPlay == -1 ? "none" : sequenceName(autoPlay).c_str());
        std::printf("nodes:\n");
        node(1);
        // Leftover bytes are mentioned but do not make the run fail.
        if (!_r.hasFailed() && !_r.isAtEnd()) std::printf("(%zu bytes after the root node)\n", _r.getBytesLeft());
        return !_r.hasFailed();
    }

private:
    void sequences() {
        const std::uint32_t count = _r.readCount();
        std::printf("sequences: %u\n", count);
        // The count comes from the file, so hasFailed is tested on each round: once a read fails,
        // a huge count cannot keep the loop going. The other loops over counts from the file
        // follow the same rule.
        for (std::uint32_t i = 0; i < count && !_r.hasFailed(); ++i) {
            const float duration = _r.readFloat();
            const std::string name = _r.readCachedString();
            const std::uint32_t id = _r.readUInt();
            const int chained = _r.readInt(true);
            // emplace keeps the first name if two sequences share an id.
            _sequenceNames.emplace(static_cast<int>(id), name);
            std::printf("  %s: id %u, %s s, chained %s\n", quoted(name).c_str(), id, number(duration).c_str(),
                        chained == -1 ? "none" : std::to_string(chained).c_str());
            const std::uint32_t callbacks = _r.readCount();
            for (std::uint32_t k = 0; k < callbacks && !_r.hasFailed(); ++k) {
                const float time = _r.readFloat();
                const std::string callback = _r.readCachedString();
                const std::uint32_t type = _r.readUInt();
                std::printf("    callback at %s s: %s -> %s\n", number(time).c_str(), quoted(callback).c_str(),
                            target(type).c_str());
            }
            const std::uint32_t sounds = _r.readCount();
            for (std::uint32_t k = 0; k < sounds && !_r.hasFailed(); ++k) {
                const float time = _r.readFloat();
                const std::string file = _r.readCachedString();
                const float pitch = _r.readFloat();
                const float pan = _r.readFloat();
                const float gain = _r.readFloat();
                std::printf("    sound at %s s: %s pitch %s pan %s gain %s\n", number(time).c_str(),
                            quoted(file).c_str(), number(pitch).c_str(), number(pan).c_str(), number(gain).c_str());
            }
        }
    }

    // The two reads are separate statements because C++ leaves the evaluation order of the
    // operands of + open; inside one expression y could be read before x. color and spriteFrame
    // name their values first for the same reason.
    std::string pair() {
        const float x = _r.readFloat();
        const float y = _r.readFloat();
        return "(" + number(x) + ", " + number(y) + ")";
    }

    std::string color() {
        const int r = _r.readByte();
        const int g = _r.readByte();
        const int b = _r.readByte();
        return "rgb(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ")";
    }

    std::string spriteFrame() {
        const std::string sheet = _r.readCachedString();
        const std::string frame = _r.readCachedString();
        return sheet.empty() ? "image " + quoted(frame) : quoted(sheet) + " frame " + quoted(frame);
    }

    // Reads what one keyframe stores, which can be less than a property of the same type: types 0
    // and 4 are a bare pair here, without the number that propertyValue reads after it. For a type
    // not listed it reads nothing and gives "-".
    std::string keyframeValue(std::uint32_t type) {
        switch (type) {
            case 0:
            case 4:
            case 27: return pair();
            case 5: return number(_r.readFloat());
            case 9: return _r.readBool() ? "true" : "false";
            case 10: return spriteFrame();
            case 12: return std::to_string(_r.readByte());
            case 13: return color();
            default: return "-";
        }
    }

    // False for a type whose coding is unknown: the rest cannot be read.
    bool propertyValue(std::uint32_t type, std::string* out) {
        // The case numbers are indexes into kPropertyTypeNames. A case must read the full length
        // of its type, because the next property begins right after it; one read too few or too
        // many garbles everything that follows.
        switch (type) {
            case 0: {
                const std::string p = pair();
                *out = p + " " + nameOf(kPositionTypes, _r.readUInt());
                return true;
            }
            case 1: {
                const std::string p = pair();
                *out = p + " " + nameOf(kSizeTypes, _r.readUInt());
                return true;
            }
            case 4: {
                const std::string p = pair();
                *out = p + (_r.readUInt() == 1 ? " scaled" : "");
                return true;
            }
            case 2:
            case 3:
            case 8:
            case 27: *out = pair(); return true;
            case 5:
            case 7: *out = number(_r.readFloat()); return true;
            case 26: {
                const float value = _r.readFloat();
                *out = number(value) + (_r.readUInt() == 1 ? " scaled" : "");
                return true;
            }
            case 6:
            case 20: *out = std::to_string(_r.readInt(true)); return true;
            case 9: *out = _r.readBool() ? "true" : "false"; return true;
            case 10: *out = spriteFrame(); return true;
            case 12: *out = std::to_string(_r.readByte()); return true;
            case 13: *out = color(); return true;
            case 14: {
                std::string text = "[";
                // Eight floats in two groups: the separator before index 4 closes the first
                // bracket and opens the second, giving [a, b, c, d] +- [e, f, g, h].
                for (int i = 0; i < 8; ++i) text += (i ? (i == 4 ? "] +- [" : ", ") : "") + number(_r.readFloat());
                *out = text + "]";
                return true;
            }
            case 15: {
                const bool x = _r.readBool();
                const bool y = _r.readBool();
                *out = std::string("x ") + (x ? "yes" : "no") + ", y " + (y ? "yes" : "no");
                return true;
            }
            case 16: {
                const std::uint32_t source = _r.readUInt();
                const std::uint32_t destination = _r.readUInt();
                *out = std::to_string(source) + ", " + std::to_string(destination);
                return true;
            }
            case 11:
            case 17:
            case 18:
            case 19:
            case 23:
            case 24: *out = quoted(_r.readCachedString()); return true;
            case 21: {
                const std::string selector = _r.readCachedString();
                *out = quoted(selector) + " -> " + target(_r.readUInt());
                return true;
            }
            case 25: {
                const std::string selector = _r.readCachedString();
                // The target gets its own variable so that it is read before the events number in
                // the expression below.
                const std::string to = target(_r.readUInt());
                *out = quoted(selector) + " -> " + to + ", events " + std::to_string(_r.readUInt());
                return true;
            }
            case 22: {
                const std::string file = _r.readCachedString();
                *out = quoted(file) + " animation " + quoted(_r.readCachedString());
                return true;
            }
            default: return false;
        }
    }

    void node(int depth) {
        // Checked before anything is read, so the recursion, and the stack it uses, stays bounded
        // however deeply the file nests its nodes. The root is at depth 1, so kMaxNodeDepth levels
        // pass. fail marks the shared reader, which ends the loops of the calling levels too.
        if (depth > CCBReader::kMaxNodeDepth) {
            _r.fail("nodes nested more than " + std::to_string(CCBReader::kMaxNodeDepth) + " deep");
            return;
        }
        const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
        const std::string className = _r.readCachedString();
        std::string line = indent + className;
        // This string exists only in script-controlled files; reading it in another file would
        // swallow the member type that follows.
        if (_r.isScriptControlled()) line += " controller " + quoted(_r.readCachedString());
        const std::uint32_t memberType = _r.readUInt();
        // Member type 0 has no name behind it, so none may be read.
        if (memberType != 0) line += " member " + quoted(_r.readCachedString()) + " -> " + target(memberType);
        // The line is held back until its reads are done, so a node cut off within its heading
        // prints nothing.
        if (_r.hasFailed()) return;
        std::printf("%s\n", line.c_str());

        // Timelines are nested: a sequence id with its animated properties, then for a property
        // its name, type and keyframes. They come before the node's plain properties in the file.
        const std::uint32_t animated = _r.readCount();
        for (std::uint32_t s = 0; s < animated && !_r.hasFailed(); ++s) {
            const std::uint32_t sequenceId = _r.readUInt();
            const std::uint32_t properties = _r.readCount();
            for (std::uint32_t p = 0; p < properties && !_r.hasFailed(); ++p) {
                const std::string name = _r.readCachedString();
                const std::uint32_t type = _r.readUInt();
                const std::uint32_t keyframes = _r.readCount();
                std::string text = indent + "  timeline " + sequenceName(static_cast<int>(sequenceId)) + ": " + name +
                                   " (" + nameOf(kPropertyTypeNames, type) + ")";
                for (std::uint32_t k = 0; k < keyframes && !_r.hasFailed(); ++k) {
                    const float time = _r.readFloat();
                    const std::uint32_t easing = _r.readUInt();
                    std::string ease = nameOf(kEasingNames, easing);
                    // Easings 2 to 7, cubicIn to elasticInOut, carry one float between the easing
                    // number and the value. Reading it for another easing, or leaving it out for
                    // these, would shift the value and all after it.
                    if (easing >= 2 && easing <= 7) ease += "(" + number(_r.readFloat()) + ")";
                    text += "\n" + indent + "    at " + number(time) + " s " + ease + ": " + keyframeValue(type);
                }
                // A timeline is collected in text and printed whole, so one that breaks off among
                // its keyframes leaves no partial output.
                if (!_r.hasFailed()) std::printf("%s\n", text.c_str());
            }
        }

        const std::uint32_t regular = _r.readCount();
        const std::uint32_t extra = _r.readCount();
        // The sum is taken in 64 bits because two 32-bit counts can wrap: 4294967295 + 1 would
        // give 0 and skip the properties.
        for (std::uint64_t i = 0; i < std::uint64_t{regular} + extra && !_r.hasFailed(); ++i) {
            const std::uint32_t type = _r.readUInt();
            const std::string name = _r.readCachedString();
            const int platform = _r.readByte();
            // After a failed read the type means nothing, so stop before it is used to choose a
            // decoding.
            if (_r.hasFailed()) return;
            std::string value;
            if (!propertyValue(type, &value)) {
                // The length of an unknown type's value is unknown as well, so there is no way to
                // step over it to the next property. Failing the reader stops the callers and lets
                // main report the place.
                _r.fail("property type " + std::to_string(type) + " out of range");
                return;
            }
            if (_r.hasFailed()) return;
            // Regular properties come first in the file, so the position alone marks the custom
            // ones: with 5 regular and 2 extra, entries 5 and 6 are custom.
            std::printf("%s  %s%s (%s) = %s%s\n", indent.c_str(), i >= regular ? "custom " : "", name.c_str(),
                        nameOf(kPropertyTypeNames, type).c_str(), value.c_str(),
                        platform > 1 ? (" [platform " + std::to_string(platform) + ", not applied]").c_str() : "");
        }

        const std::uint32_t children = _r.readCount();
        // Children follow the node's own data directly, so the tree is read and printed depth
        // first, with a parent above its children.
        for (std::uint32_t i = 0; i < children && !_r.hasFailed(); ++i) node(depth + 1);
    }

    // A sequence by its name when the file has one with that id.
    std::string sequenceName(int id) const {
        auto it = _sequenceNames.find(id);
        return it == _sequenceNames.end() ? "#" + std::to_string(id) : quoted(it->second);
    }

    // Borrowed, not owned: main keeps the reader alive until the dump is over and then releases
    // it.
    CCBReader& _r;
    std::map<int, std::string> _sequenceNames;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scenedump FILE.ccbi\n");
        return 2;
    }
    const std::string path = argv[1];
    // The dump reads primitives and builds no nodes, so it passes no loader library.
    auto* reader = new CCBReader(static_cast<engine::scenefile::NodeLoaderLibrary*>(nullptr));
    engine::Data data;
    std::string error;
    int status = 0;
    if (!scenecheck::beginSceneFile(path, reader, &data, &error)) {
        std::fprintf(stderr, "scenedump: %s\n", error.c_str());
        status = 1;
    } else {
        std::printf("file: %s\nversion %u, script-controlled: %s\n", path.c_str(), CCBReader::kFileVersion,
                    reader->isScriptControlled() ? "yes" : "no");
        Dumper dumper(*reader);
        if (!dumper.run()) {
            // Pushes out the buffered dump first, so that the error appears after it when both
            // streams go to the same terminal or log.
            std::fflush(stdout);
            std::fprintf(stderr, "scenedump: %s: unreadable at byte %zu: %s\n", path.c_str(), reader->getFailOffset(),
                         reader->getFailReason().c_str());
            status = 1;
        }
    }
    // Reached on success and on failure alike, which is why the branches above set status and do
    // not return.
    reader->release();
    return status;
}
