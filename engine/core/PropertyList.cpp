#include "engine/core/PropertyList.h"

#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/core/Base64.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"

namespace engine {

namespace {

using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && isXmlSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isXmlSpace(text.back())) text.remove_suffix(1);
    return text;
}

// YYYY-MM-DDTHH:MM:SSZ, or with a fraction of a second before the Z
// (YYYY-MM-DDTHH:MM:SS.5Z), as other writers put one; kept as it is.
bool isDate(std::string_view text) {
    static constexpr std::string_view shape = "dddd-dd-ddTdd:dd:dd";
    if (text.size() <= shape.size() || text.back() != 'Z') return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != shape[i]) return false;
    }
    const std::string_view rest = text.substr(shape.size(), text.size() - shape.size() - 1);
    if (rest.empty()) return true;
    return rest.size() >= 2 && rest.front() == '.' &&
           std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An optional "-" and at least one digit.
bool isWideInteger(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Text taken from the file for a message, cut short when it is long.
std::string shown(std::string_view text) {
    constexpr std::size_t kLongest = 40;
    if (text.size() <= kLongest) return std::string(text);
    return std::string(text.substr(0, kLongest)) + "...";
}

// -------------------------------------------------------------- encodings --

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

bool isAnyOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view known) { return sameName(name, known); });
}

// The names under which each encoding that is read goes.
bool isUtf8(std::string_view name) { return isAnyOf(name, {"UTF-8", "UTF8"}); }
bool isLatin1(std::string_view name) {
    return isAnyOf(name, {"ISO-8859-1", "ISO_8859-1", "ISO8859-1", "ISO_8859-1:1987", "ISO-IR-100", "LATIN1", "LATIN-1",
                          "L1", "CP819", "IBM819", "CSISOLATIN1"});
}
bool isAscii(std::string_view name) {
    return isAnyOf(name, {"US-ASCII", "ASCII", "ANSI_X3.4-1968", "ISO646-US", "CSASCII"});
}
bool isUtf16(std::string_view name) { return isAnyOf(name, {"UTF-16", "UTF-16LE", "UTF-16BE", "UTF16"}); }

// The encoding that the XML declaration at the start of the text names,
// empty when there is no declaration or it names none. False when the
// declaration is malformed: its encoding could not be told.
bool declaredEncoding(std::string_view text, std::string_view* name) {
    *name = {};
    // Out of place after white space, but the XML reader takes it there.
    while (!text.empty() && isXmlSpace(text.front())) text.remove_prefix(1);
    if (text.size() < 6 || !text.starts_with("<?xml") || !isXmlSpace(text[5])) return true;
    const std::size_t end = text.find("?>");
    if (end == std::string_view::npos) return false;
    std::string_view rest = text.substr(5, end - 5);
    const auto skipSpace = [&rest] {
        const std::size_t before = rest.size();
        while (!rest.empty() && isXmlSpace(rest.front())) rest.remove_prefix(1);
        return rest.size() != before;
    };
    // Pseudo-attributes, each after white space: name = "value" or 'value'.
    while (skipSpace() && !rest.empty()) {
        std::size_t length = 0;
        while (length < rest.size() && ((rest[length] >= 'a' && rest[length] <= 'z'))) ++length;
        if (length == 0) return false;
        const std::string_view attribute = rest.substr(0, length);
        rest.remove_prefix(length);
        skipSpace();
        if (rest.empty() || rest.front() != '=') return false;
        rest.remove_prefix(1);
        skipSpace();
        if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) return false;
        const std::size_t close = rest.find(rest.front(), 1);
        if (close == std::string_view::npos) return false;
        const std::string_view value = rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
        if (attribute != "encoding") continue;
        // [A-Za-z] ([A-Za-z0-9._] | '-')*
        const auto isNameChar = [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                   c == '-';
        };
        if (value.empty() || !std::all_of(value.begin(), value.end(), isNameChar)) return false;
        *name = value;
    }
    return rest.empty();
}

// UTF-16 in the given byte order, a byte-order mark included, to UTF-8.
bool utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string* out, std::string* error) {
    if (bytes.size() % 2 != 0) {
        *error = "UTF-16 text cut inside a character (an odd number of bytes)";
        return false;
    }
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        units[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    // The converter skips a leading mark, and a leading FFFE would make it
    // swap: that is no XML either way, and the XML reader refuses it.
    if (!StringUtils::UTF16ToUTF8(units, *out)) {
        *error = "UTF-16 text with an unpaired surrogate";
        return false;
    }
    return true;
}

// Each byte is the code point of its character.
std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

int lineOf(std::string_view text, std::size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

enum class Decoded { AS_IS, CONVERTED, REFUSED };

// Brings the text to UTF-8 by its byte-order mark and declared encoding:
// AS_IS when it is UTF-8 already, CONVERTED with the UTF-8 in *out, REFUSED
// with *error.
Decoded decodeText(std::string_view bytes, std::string* out, std::string* error) {
    const auto startsWith = [&bytes](std::string_view prefix) { return bytes.starts_with(prefix); };
    using namespace std::string_view_literals;
    // Without a mark, the first character tells: a document starts with
    // "<" or white space, and UTF-8 has no NUL bytes.
    const auto startsXml = [](char c) { return c == '<' || isXmlSpace(c); };
    const auto zeros = [&bytes](std::size_t from, std::size_t count) {
        return bytes.size() >= from + count &&
               bytes.substr(from, count).find_first_not_of('\0') == std::string_view::npos;
    };
    if (startsWith("\x00\x00\xFE\xFF"sv) || startsWith("\xFF\xFE\x00\x00"sv) ||
        (zeros(0, 3) && bytes.size() >= 4 && startsXml(bytes[3])) ||
        (!bytes.empty() && startsXml(bytes[0]) && zeros(1, 3))) {
        *error = "encoding UTF-32 is not read";
        return Decoded::REFUSED;
    }
    const bool bigEndian = startsWith("\xFE\xFF"sv) || (bytes.size() >= 2 && bytes[0] == '\0' && startsXml(bytes[1]));
    const bool littleEndian =
        startsWith("\xFF\xFE"sv) || (bytes.size() >= 2 && startsXml(bytes[0]) && bytes[1] == '\0');
    std::string_view name;
    if (bigEndian || littleEndian) {
        if (!utf16ToUtf8(bytes, bigEndian, out, error)) return Decoded::REFUSED;
        if (!declaredEncoding(*out, &name)) {
            *error = "malformed XML declaration";
            return Decoded::REFUSED;
        }
        // With or without the byte order in the name; the bytes tell it.
        if (!name.empty() && !isUtf16(name)) {
            *error = "UTF-16 text that declares encoding " + shown(name);
            return Decoded::REFUSED;
        }
        return Decoded::CONVERTED;
    }

    const bool utf8Mark = startsWith("\xEF\xBB\xBF"sv);
    const std::string_view text = utf8Mark ? bytes.substr(3) : bytes;
    if (!declaredEncoding(text, &name)) {
        *error = "malformed XML declaration";
        return Decoded::REFUSED;
    }
    if (name.empty() || isUtf8(name)) return Decoded::AS_IS;
    if (utf8Mark) {
        *error = "UTF-8 byte-order mark on text that declares encoding " + shown(name);
        return Decoded::REFUSED;
    }
    if (isLatin1(name)) {
        *out = latin1ToUtf8(text);
        return Decoded::CONVERTED;
    }
    if (isAscii(name)) {
        const auto high = std::find_if(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
        if (high == text.end()) return Decoded::AS_IS;
        const auto offset = static_cast<std::size_t>(high - text.begin());
        char byte[8];
        std::snprintf(byte, sizeof(byte), "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(*high)));
        *error = std::string("byte ") + byte + " in text that declares encoding " + std::string(name) + " (line " +
                 std::to_string(lineOf(text, offset)) + ")";
        return Decoded::REFUSED;
    }
    if (isUtf16(name)) {
        *error = "text that declares encoding " + std::string(name) + " is not in UTF-16";
        return Decoded::REFUSED;
    }
    *error = "encoding " + shown(name) + " is not read";
    return Decoded::REFUSED;
}

// ---------------------------------------------------------------- reading --

// The XML reader drops text that is white space alone, so <string> </string>
// would read as an empty string. Our writer puts such text as character
// references; other writers put it as it is, and then the white space is the
// value. Before parsing, the white space of such a <string> or <key> becomes
// references too (line ends read as XML reads them), and the line feeds move
// into the end tag, so that line numbers stay true. Comments, CDATA sections,
// processing instructions and declarations are passed over. False, with
// *out untouched, when there is nothing to rewrite.
bool protectBlankText(std::string_view text, std::string* out) {
    constexpr auto npos = std::string_view::npos;
    std::size_t copied = 0;
    std::size_t i = 0;
    auto skipPast = [&](std::string_view close) {
        const std::size_t end = text.find(close, i);
        i = end == npos ? text.size() : end + close.size();
    };
    while ((i = text.find('<', i)) != npos) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            skipPast("-->");
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            skipPast("]]>");
            continue;
        }
        if (rest.starts_with("<?")) {
            skipPast("?>");
            continue;
        }
        const std::size_t tagEnd = text.find('>', i);
        if (tagEnd == npos) break;
        std::size_t nameEnd = i + 1;
        while (nameEnd < tagEnd && !isXmlSpace(text[nameEnd]) && text[nameEnd] != '/') ++nameEnd;
        const std::string_view name = text.substr(i + 1, nameEnd - i - 1);
        const bool selfClosing = text[tagEnd - 1] == '/';
        i = tagEnd + 1;
        if ((name != "string" && name != "key") || selfClosing) continue;

        std::size_t blankEnd = i;
        while (blankEnd < text.size() && isXmlSpace(text[blankEnd])) ++blankEnd;
        if (blankEnd == i) continue;
        // Only white space up to the element's own end tag.
        const std::size_t closeEnd = blankEnd + 2 + name.size();
        if (!text.substr(blankEnd).starts_with("</") || !text.substr(blankEnd + 2).starts_with(name) ||
            closeEnd >= text.size() || (text[closeEnd] != '>' && !isXmlSpace(text[closeEnd]))) {
            continue;
        }
        std::size_t lineFeeds = 0;
        out->append(text.substr(copied, i - copied));
        for (std::size_t k = i; k < blankEnd; ++k) {
            char c = text[k];
            if (c == '\n') ++lineFeeds;
            if (c == '\r') {
                if (k + 1 < blankEnd && text[k + 1] == '\n') continue;
                c = '\n';
            }
            *out += "&#" + std::to_string(static_cast<int>(c)) + ";";
        }
        out->append(text.substr(blankEnd, closeEnd - blankEnd));
        out->append(lineFeeds, '\n');
        copied = i = closeEnd;
    }
    if (copied == 0) return false;
    out->append(text.substr(copied));
    return true;
}

class Reader {
public:
    // With `leftOut`, an entry whose value cannot be read is left out and
    // described there; without, it fails the whole list.
    Reader(PropertyList::Reading reading, std::vector<std::string>* leftOut) : _reading(reading), _leftOut(leftOut) {}

    bool fail(const XMLNode* node, const std::string& why) {
        _error = why;
        if (node != nullptr) _error += " (line " + std::to_string(node->GetLineNum()) + ")";
        return false;
    }
    // A value that cannot be read where the structure around it is sound:
    // the entry that holds it is left out, not the whole file.
    bool failEntry(const XMLNode* node, const std::string& why) {
        _entryFailed = true;
        return fail(node, why);
    }
    bool failedEntry() {
        _entryFailed = true;
        return false;
    }
    const std::string& error() const { return _error; }

    // The text of a leaf element: its text children joined, comments
    // skipped. Child elements make the element malformed.
    bool textOf(const XMLElement* element, std::string* text) {
        text->clear();
        for (const XMLNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling()) {
            if (const auto* t = child->ToText()) {
                *text += t->Value();
            } else if (child->ToComment() == nullptr) {
                return fail(child, std::string("unexpected content inside <") + element->Name() + ">");
            }
        }
        return true;
    }

    // The element children of a container; stray text is malformed.
    bool nextElement(const XMLNode* from, const XMLElement* parent, const XMLElement** next) {
        for (const XMLNode* node = from; node != nullptr; node = node->NextSibling()) {
            if (const auto* element = node->ToElement()) {
                *next = element;
                return true;
            }
            if (const auto* t = node->ToText()) {
                if (!trim(t->Value()).empty())
                    return fail(node, std::string("stray text inside <") + parent->Name() + ">");
            } else if (node->ToComment() == nullptr) {
                return fail(node, std::string("unexpected node inside <") + parent->Name() + ">");
            }
        }
        *next = nullptr;
        return true;
    }

    // Converts one value element. *keep is false for elements that the
    // reading leaves out (data and date when FLAT): they are checked first.
    bool convert(const XMLElement* element, int depth, Value* out, bool* keep) {
        *keep = true;
        const std::string_view name = element->Name();
        if (name == "dict" || name == "array") {
            if (depth >= PropertyList::kMaxDepth) return fail(element, "containers nested too deeply");
            return name == "dict" ? convertDict(element, depth + 1, out) : convertArray(element, depth + 1, out);
        }
        if (name == "true" || name == "false") {
            std::string text;
            if (!textOf(element, &text)) return failedEntry();
            if (!trim(text).empty()) return failEntry(element, "text inside <" + std::string(name) + ">");
            if (_reading == PropertyList::Reading::EXACT) {
                *out = Value(name == "true");
            } else {
                // Callers of the flat reading test them with asBool or asInt
                // alike.
                *out = Value(name == "true" ? 1 : 0);
            }
            return true;
        }
        std::string text;
        if (!textOf(element, &text)) return failedEntry();
        if (name == "string") {
            *out = Value(std::move(text));
            return true;
        }
        if (name == "integer") {
            int number = 0;
            bool outOfRange = false;
            std::string digits;
            if (!parseInteger(trim(text), &number, &outOfRange, &digits)) {
                return failEntry(element, "bad <integer> \"" + shown(trim(text)) + "\"");
            }
            // Kept as its digits, so that it is written back as it was read;
            // read as a number, it gives its low 32 bits.
            *out = outOfRange ? Value::makeWideInteger(std::move(digits)) : Value(number);
            return true;
        }
        if (name == "real") {
            double number = 0;
            if (!parseReal(trim(text), &number)) return failEntry(element, "bad <real> \"" + shown(trim(text)) + "\"");
            *out = Value(number);
            return true;
        }
        if (name == "data") {
            if (!isBase64(text)) return failEntry(element, "bad base64 in <data>");
            *keep = _reading == PropertyList::Reading::EXACT;
            if (*keep) *out = Value::makeData(base64::decode(text).bytes);
            return true;
        }
        if (name == "date") {
            if (!isDate(trim(text))) return failEntry(element, "bad <date> \"" + shown(trim(text)) + "\"");
            *keep = _reading == PropertyList::Reading::EXACT;
            if (*keep) *out = Value::makeDate(std::string(trim(text)));
            return true;
        }
        return failEntry(element, "unknown element <" + std::string(name) + ">");
    }

private:
    bool convertDict(const XMLElement* dict, int depth, Value* out) {
        ValueMap map;
        const XMLElement* keyElement = nullptr;
        if (!nextElement(dict->FirstChild(), dict, &keyElement)) return false;
        while (keyElement != nullptr) {
            if (std::strcmp(keyElement->Name(), "key") != 0)
                return fail(keyElement, std::string("<") + keyElement->Name() + "> where a <key> belongs");
            std::string key;
            if (!textOf(keyElement, &key)) return false;
            const XMLElement* valueElement = nullptr;
            if (!nextElement(keyElement->NextSibling(), dict, &valueElement)) return false;
            if (valueElement == nullptr) return fail(keyElement, "<key> without a value");
            if (std::strcmp(valueElement->Name(), "key") == 0) return fail(valueElement, "two <key>s in a row");
            Value value;
            bool keep = true;
            _where.push_back("entry \"" + shown(key) + "\"");
            if (!convert(valueElement, depth, &value, &keep)) {
                if (!leaveOut()) return false;
                keep = false;
            }
            _where.pop_back();
            // A repeated key: the later entry wins.
            if (keep) map[key] = std::move(value);
            if (!nextElement(valueElement->NextSibling(), dict, &keyElement)) return false;
        }
        *out = Value(std::move(map));
        return true;
    }

    bool convertArray(const XMLElement* array, int depth, Value* out) {
        ValueVector vector;
        const XMLElement* element = nullptr;
        if (!nextElement(array->FirstChild(), array, &element)) return false;
        for (std::size_t index = 0; element != nullptr; ++index) {
            if (std::strcmp(element->Name(), "key") == 0) return fail(element, "<key> inside <array>");
            Value value;
            bool keep = true;
            _where.push_back("element " + std::to_string(index));
            if (!convert(element, depth, &value, &keep)) {
                if (!leaveOut()) return false;
                keep = false;
            }
            _where.pop_back();
            if (keep) vector.push_back(std::move(value));
            if (!nextElement(element->NextSibling(), array, &element)) return false;
        }
        *out = Value(std::move(vector));
        return true;
    }

    // The entry whose value failed is left out with a line, when the failure
    // was the value's own; false for a failure of the structure, which
    // costs the whole file.
    bool leaveOut() {
        if (!_entryFailed || _leftOut == nullptr) return false;
        _entryFailed = false;
        std::string entry;
        for (const std::string& step : _where) entry += (entry.empty() ? "" : ", ") + step;
        _leftOut->push_back(entry + ": " + _error);
        _error.clear();
        return true;
    }

    // Decimal with an optional sign. A number outside the 32-bit range reads
    // as its low 32 bits, the int value that a wider number gives on the
    // platform; *outOfRange says so and *digits holds it as text, without a
    // plus sign or leading zeros.
    static bool parseInteger(std::string_view text, int* number, bool* outOfRange, std::string* digits) {
        bool negative = false;
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            negative = text.front() == '-';
            text.remove_prefix(1);
        }
        if (text.empty()) return false;
        std::uint32_t low = 0;
        std::uint64_t magnitude = 0;  // stops growing once it is out of range
        constexpr std::uint64_t kBeyondRange = std::uint64_t{1} << 32;
        for (char c : text) {
            if (c < '0' || c > '9') return false;
            const auto digit = static_cast<std::uint32_t>(c - '0');
            low = low * 10u + digit;
            if (magnitude < kBeyondRange) magnitude = magnitude * 10u + digit;
        }
        const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
        *outOfRange = magnitude > limit;
        *number = static_cast<int>(negative ? 0u - low : low);
        if (*outOfRange) {
            const std::size_t first = std::min(text.find_first_not_of('0'), text.size() - 1);
            *digits = (negative ? "-" : "") + std::string(text.substr(first));
        }
        return true;
    }

    // A decimal number as the common readers take it: a number too large
    // for a double is an infinity and one too small a zero, both with its
    // sign, rather than an error.
    static bool parseReal(std::string_view text, double* number) {
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        if (text.empty() || text.front() == '+') return false;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *number);
        if (end != text.data() + text.size()) return false;
        if (ec == std::errc::result_out_of_range) {
            // Whether the exponent, with the digits before the point, makes
            // it large or small: the text is a well-formed decimal here.
            *number = realOutOfRange(text);
            return true;
        }
        return ec == std::errc();
    }

    static double realOutOfRange(std::string_view text) {
        const bool negative = !text.empty() && text.front() == '-';
        if (negative) text.remove_prefix(1);
        long exponent = 0;
        const std::size_t e = text.find_first_of("eE");
        if (e != std::string_view::npos) {
            std::string_view digits = text.substr(e + 1);
            const bool down = !digits.empty() && digits.front() == '-';
            if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
            for (const char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 100000L);
            if (down) exponent = -exponent;
            text = text.substr(0, e);
        }
        // The position of the first significant digit against the point.
        const std::size_t point = std::min(text.find('.'), text.size());
        const std::size_t first = text.find_first_of("123456789");
        long magnitude = exponent;
        if (first != std::string_view::npos) {
            magnitude += first < point ? static_cast<long>(point - first) : -static_cast<long>(first - point) + 1;
        }
        const double result = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -result : result;
    }

    // Standard alphabet with padding; white space may appear anywhere.
    static bool isBase64(std::string_view text) {
        std::size_t count = 0;
        std::size_t padding = 0;
        for (char c : text) {
            if (isXmlSpace(c)) continue;
            if (c == '=') {
                ++padding;
            } else if (padding > 0) {
                return false;
            } else if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                         c == '/')) {
                return false;
            }
            ++count;
        }
        return padding <= 2 && count % 4 == 0;
    }

    PropertyList::Reading _reading;
    std::string _error;
    std::vector<std::string>* _leftOut;
    // The entries that hold the value being read, outermost first.
    std::vector<std::string> _where;
    bool _entryFailed = false;
};

// ---------------------------------------------------------------- writing --

// Escapes text for element content. A text of white space alone is written
// as character references: the reader drops white space that stands alone
// between tags. Carriage returns always are, so they survive end-of-line
// normalisation.
void appendText(std::string* out, std::string_view text) {
    const bool allSpace = !text.empty() && std::all_of(text.begin(), text.end(),
                                                       [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
    for (char c : text) {
        if (allSpace || c == '\r') {
            *out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
            continue;
        }
        switch (c) {
            case '&': *out += "&amp;"; break;
            case '<': *out += "&lt;"; break;
            case '>': *out += "&gt;"; break;
            default: *out += c; break;
        }
    }
}

template <typename T>
std::string formatReal(T number) {
    if (std::isnan(number)) return "nan";
    if (std::isinf(number)) return number > 0 ? "+infinity" : "-infinity";
    // Shortest text that reads back as the same number.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), number);
    return std::string(buffer, result.ptr);
}

bool isWritten(const Value& value) {
    switch (value.getType()) {
        case Value::Type::NONE:
        case Value::Type::BYTE:
        case Value::Type::INT_KEY_MAP: return false;
        default: return true;
    }
}

class Writer {
public:
    explicit Writer(std::string* out) : _out(out) {}

    bool write(const Value& value, int depth) {
        switch (value.getType()) {
            case Value::Type::STRING: return textLeaf(depth, "string", value.asString());
            case Value::Type::INTEGER: leaf(depth, "integer", std::to_string(value.asInt())); return true;
            case Value::Type::WIDE_INTEGER: {
                const std::string text = value.asString();
                if (!isWideInteger(text)) {
                    _error = "an integer \"" + shown(text) + "\" that is not a decimal number";
                    return false;
                }
                leaf(depth, "integer", text);
                return true;
            }
            case Value::Type::FLOAT: leaf(depth, "real", formatReal(value.asFloat())); return true;
            case Value::Type::DOUBLE: leaf(depth, "real", formatReal(value.asDouble())); return true;
            case Value::Type::BOOLEAN: line(depth, value.asBool() ? "<true/>" : "<false/>"); return true;
            case Value::Type::DATA:
                leaf(depth, "data", base64::encode(value.asString(), base64::Lines::UNBROKEN));
                return true;
            case Value::Type::DATE: {
                const std::string text = value.asString();
                if (!isDate(text)) {
                    _error = "a date \"" + shown(text) + "\" that is not YYYY-MM-DDTHH:MM:SS[.fraction]Z";
                    return false;
                }
                leaf(depth, "date", text);
                return true;
            }
            case Value::Type::MAP: return writeMap(value.asValueMap(), depth);
            case Value::Type::VECTOR: return writeVector(value.asValueVector(), depth);
            default: return true;  // no property-list form
        }
    }

    const std::string& error() const { return _error; }

    bool writeMap(const ValueMap& map, int depth) {
        if (depth >= PropertyList::kMaxDepth) return tooDeep();
        std::vector<const ValueMap::value_type*> entries;
        entries.reserve(map.size());
        for (const auto& entry : map) {
            if (isWritten(entry.second)) entries.push_back(&entry);
        }
        if (entries.empty()) {
            line(depth, "<dict/>");
            return true;
        }
        std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first < b->first; });
        line(depth, "<dict>");
        for (const auto* entry : entries) {
            if (!textLeaf(depth + 1, "key", entry->first)) return false;
            if (!write(entry->second, depth + 1)) return false;
        }
        line(depth, "</dict>");
        return true;
    }

    bool writeVector(const ValueVector& vector, int depth) {
        if (depth >= PropertyList::kMaxDepth) return tooDeep();
        if (std::none_of(vector.begin(), vector.end(), isWritten)) {
            line(depth, "<array/>");
            return true;
        }
        line(depth, "<array>");
        for (const Value& element : vector) {
            if (!write(element, depth + 1)) return false;
        }
        line(depth, "</array>");
        return true;
    }

private:
    // A <string> or <key>. XML has no form for a NUL, not even a character
    // reference: written, it would make the whole file unreadable, so it is
    // refused here instead.
    bool textLeaf(int depth, const char* tag, std::string_view text) {
        if (text.find('\0') != std::string_view::npos) {
            _error = std::string("a <") + tag + "> with a NUL byte, which a property list cannot hold";
            return false;
        }
        leaf(depth, tag, text);
        return true;
    }

    void leaf(int depth, const char* tag, std::string_view text) {
        _out->append(static_cast<std::size_t>(depth), '\t');
        *_out += '<';
        *_out += tag;
        *_out += '>';
        appendText(_out, text);
        *_out += "</";
        *_out += tag;
        *_out += ">\n";
    }

    void line(int depth, const char* text) {
        _out->append(static_cast<std::size_t>(depth), '\t');
        *_out += text;
        *_out += '\n';
    }

    bool tooDeep() {
        _error = "containers nested too deeply";
        return false;
    }

    std::string* _out;
    std::string _error;
};

}  // namespace

bool PropertyList::parse(const char* bytes, std::size_t size, Value* out, std::string* error, Reading reading,
                         std::vector<std::string>* entriesLeftOut) {
    std::string ignored;
    if (error == nullptr) error = &ignored;
    out->clear();
    if (entriesLeftOut != nullptr) entriesLeftOut->clear();
    // The XML parser reads its input as a C string; an empty buffer or one
    // with a NUL in it is no document.
    if (bytes == nullptr || size == 0) {
        *error = "empty file";
        return false;
    }
    if (size >= 6 && std::memcmp(bytes, "bplist", 6) == 0) {
        *error = "binary property lists are not read";
        return false;
    }
    std::string decoded;
    switch (decodeText(std::string_view(bytes, size), &decoded, error)) {
        case Decoded::AS_IS: break;
        case Decoded::CONVERTED:
            bytes = decoded.data();
            size = decoded.size();
            break;
        case Decoded::REFUSED: return false;
    }
    if (std::memchr(bytes, '\0', size) != nullptr) {
        *error = "NUL byte in the text";
        return false;
    }

    std::string rewritten;
    if (protectBlankText(std::string_view(bytes, size), &rewritten)) {
        bytes = rewritten.data();
        size = rewritten.size();
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(bytes, size) != tinyxml2::XML_SUCCESS) {
        *error = std::string("malformed XML: ") + document.ErrorStr();
        return false;
    }
    const XMLElement* root = document.RootElement();
    if (root == nullptr) {
        *error = "no root element";
        return false;
    }
    if (root->NextSiblingElement() != nullptr) {
        *error = "more than one root element";
        return false;
    }

    Reader reader(reading, entriesLeftOut);
    const XMLElement* top = root;
    if (std::strcmp(root->Name(), "plist") == 0) {
        const char* version = root->Attribute("version");
        if (version != nullptr && std::strcmp(version, "1.0") != 0) {
            *error = "property list version \"" + shown(version) + "\" is not read";
            return false;
        }
        const XMLElement* extra = nullptr;
        if (!reader.nextElement(root->FirstChild(), root, &top) ||
            (top != nullptr && !reader.nextElement(top->NextSibling(), root, &extra))) {
            *error = reader.error();
            return false;
        }
        if (top == nullptr || extra != nullptr) {
            *error = top == nullptr ? "empty <plist>" : "more than one value in <plist>";
            return false;
        }
    }
    if (std::strcmp(top->Name(), "key") == 0) {
        *error = "<key> outside a <dict>";
        return false;
    }
    bool keep = true;
    Value value;
    if (!reader.convert(top, 0, &value, &keep)) {
        *error = reader.error();
        return false;
    }
    *out = std::move(value);
    return true;
}

namespace {

template <typename Body>
bool serializeWith(std::string* out, std::string* error, Body body) {
    std::string ignored;
    if (error == nullptr) error = &ignored;
    out->clear();
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    Writer writer(&text);
    if (!body(writer)) {
        *error = writer.error();
        return false;
    }
    text += "</plist>\n";
    *out = std::move(text);
    return true;
}

}  // namespace

bool PropertyList::serialize(const Value& root, std::string* out, std::string* error) {
    if (root.getType() != Value::Type::MAP && root.getType() != Value::Type::VECTOR) {
        out->clear();
        if (error != nullptr) *error = "the root must be a map or a vector";
        return false;
    }
    return serializeWith(out, error, [&](Writer& writer) { return writer.write(root, 0); });
}

bool PropertyList::serialize(const ValueMap& root, std::string* out, std::string* error) {
    return serializeWith(out, error, [&](Writer& writer) { return writer.writeMap(root, 0); });
}

}  // namespace engine
