/*
 * Reads bitmap font descriptors, text or binary, and turns them into glyph atlases.
 * FontFNT::create gets a parsed BMFontConfiguration from a path-keyed cache and checks that its
 * pages run from 0 and that their images load; makeAtlas then maps its characters to letter
 * definitions. parseData picks the reader by the first bytes. Both readers feed the same two hash
 * tables through addCharacter and addKerning and return the set of ids, or null for a refused
 * descriptor. The cache and the tables are used without locks. Purging drops the cache, and the
 * next request parses again.
 */
#include "engine/text/FontFNT.h"

#include <uthash.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "engine/core/Data.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/core/Map.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/PurgeHooks.h"
#include "engine/text/FontAtlas.h"

namespace engine {

// uthash links entries through a field inside them. The _INT macros used here expect that field to
// be called hh and compare sizeof(int) bytes of the key, so key must stay 32 bits wide; it repeats
// character.id.
struct BMFontConfiguration::CharacterEntry {
    std::uint32_t key = 0;
    BMFontCharacter character;
    UT_hash_handle hh;
};

struct BMFontConfiguration::KerningEntry {
    std::uint32_t key = 0;
    int amount = 0;
    UT_hash_handle hh;
};

namespace {

// Descriptor path, exactly as callers give it, to its configuration.
Map<std::string, BMFontConfiguration*>* g_configurations = nullptr;

constexpr std::size_t kBlockHeaderSize = 5;
constexpr std::size_t kCharRecordSize = 20;
constexpr std::size_t kKerningRecordSize = 10;

// Assembled byte by byte, low byte first, so neither the host's byte order nor alignment matters:
// 0x2C 0x01 reads as 300.
std::uint16_t readU16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Reads the same two bytes as signed, so 0xFE 0xFF gives -2; offsets, advances and kerning amounts
// can be negative.
std::int16_t readS16(const unsigned char* p) { return static_cast<std::int16_t>(readU16(p)); }

std::uint32_t readU32(const unsigned char* p) {
    // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more shifted by
    // 24 would run into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The text after key up to the next space (or the end of the line), or
// nothing when the line lacks the key.
bool valueOf(const std::string& line, const char* key, std::string_view& out) {
    // The first match anywhere in the line counts. The = in the key keeps "x=" from matching
    // xoffset= or xadvance=.
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return false;
    const std::size_t start = at + std::strlen(key);
    std::size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    out = std::string_view(line).substr(start, end - start);
    return true;
}

// Reads the number at the start of text, the way a scanf conversion would
// (trailing characters such as a carriage return end it), but without
// depending on the C locale.
template <class T>
bool leadingNumber(std::string_view text, T& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a minus sign but no plus, so a leading plus is stepped over here.
    if (first != last && *first == '+') ++first;
    if constexpr (std::is_floating_point_v<T>) {
        auto result = std::from_chars(first, last, out, std::chars_format::general);
        return result.ec == std::errc();
    } else {
        long long value = 0;
        // Read at full width first: a value too large for long long fails here, and a fraction
        // stops at its point, so 3.7 gives 3.
        auto result = std::from_chars(first, last, value);
        if (result.ec != std::errc()) return false;
        // Narrowed the way a scanf conversion of that width stores it.
        out = static_cast<T>(value);
        return true;
    }
}

template <class T>
bool readKey(const std::string& line, const char* key, T& out) {
    std::string_view text;
    return valueOf(line, key, text) && leadingNumber(text, out);
}

bool startsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// Labels address text by UTF-16 unit: a code above that range (or a
// negative one) could never be drawn or kerned, and cut to 16 bits it would
// take the place of another character.
bool addressable(long long code) { return code >= 0 && code <= 0xffff; }

// A line of a known kind whose first field ends at a tab: the descriptor
// separates its fields with tabs, which no line reader here takes.
bool startsWithTabbedKeyword(const std::string& line) {
    static const char* const kinds[] = {"info", "common", "page", "chars", "char", "kernings", "kerning"};
    for (const char* kind : kinds) {
        const std::size_t length = std::strlen(kind);
        // The tab must come right after the keyword, so "char" does not match a "chars" line and
        // the order of kinds does not matter.
        if (line.size() > length && line.compare(0, length, kind) == 0 && line[length] == '\t') return true;
    }
    return false;
}

// A label draws page n from its n-th batch: the ids must be 0, 1, 2, ...
bool pagesRunFromZero(const std::map<int, std::string>& pages) {
    // Map keys are unique and sorted, so first 0 and last size - 1 leave no room for a gap: 0, 1,
    // 3 has three pages but ends at 3, not 2.
    return !pages.empty() && pages.begin()->first == 0 && pages.rbegin()->first == static_cast<int>(pages.size()) - 1;
}

}  // namespace

// ---------------------------------------------------------------- creation

BMFontConfiguration* BMFontConfiguration::getCached(const std::string& fntFile) {
    // Both steps happen again on the first use after a purge, which leaves the pointer null.
    if (!g_configurations) {
        g_configurations = new Map<std::string, BMFontConfiguration*>();
        addPurgeHook(&FontFNT::purgeCachedData);
    }
    if (auto* cached = g_configurations->at(fntFile)) return cached;
    auto* configuration = create(fntFile);
    // A failed parse is not remembered, so the next request for the path reads the file again.
    if (configuration) g_configurations->insert(fntFile, configuration);
    return configuration;
}

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    auto* configuration = new BMFontConfiguration();
    // The parser returns a heap-allocated set and ownership passes to _characterIds. Null means
    // refusal; an empty set still counts as success, and create and makeAtlas of FontFNT decide
    // later whether the font can be used.
    configuration->_characterIds.reset(configuration->parseFile(fntFile));
    if (!configuration->_characterIds) {
        // Gives up the creation reference, which deletes the half-filled object and its tables.
        configuration->release();
        return nullptr;
    }
    configuration->autorelease();
    return configuration;
}

// Parses bytes the caller already has and bypasses the cache; fntFile serves the messages and the
// lookup of page images relative to it.
BMFontConfiguration* BMFontConfiguration::createWithData(const unsigned char* bytes, std::size_t size,
                                                         const std::string& fntFile) {
    auto* configuration = new BMFontConfiguration();
    configuration->_characterIds.reset(configuration->parseData(bytes, size, fntFile));
    if (!configuration->_characterIds) {
        configuration->release();
        return nullptr;
    }
    configuration->autorelease();
    return configuration;
}

BMFontConfiguration::~BMFontConfiguration() {
    clearCharacters();
    clearKerning();
}

std::string BMFontConfiguration::getDescription() const {
    return "<BMFontConfiguration | Glyphs:" + std::to_string(getCharacterCount()) +
           " Kernings:" + std::to_string(getKerningCount()) + " | Image = " + getImageFile() + ">";
}

const std::string& BMFontConfiguration::getImageFile() const {
    // A static empty string lets a reference be returned when there is no page 0.
    static const std::string none;
    const auto page = _pageFiles.find(0);
    return page != _pageFiles.end() ? page->second : none;
}

// ----------------------------------------------------------------- queries

std::size_t BMFontConfiguration::getCharacterCount() const { return HASH_COUNT(_characterTable); }

// The pointer leads into the table's entry: a repeated id changes the values behind it, and
// clearCharacters ends its life.
const BMFontCharacter* BMFontConfiguration::findCharacter(std::uint32_t id) const {
    CharacterEntry* entry = nullptr;
    HASH_FIND_INT(_characterTable, &id, entry);
    return entry ? &entry->character : nullptr;
}

std::vector<BMFontCharacter> BMFontConfiguration::getCharacters() const {
    std::vector<BMFontCharacter> result;
    result.reserve(getCharacterCount());
    // hh.next follows the order of insertion, so characters come out in the order the descriptor
    // first names them.
    for (CharacterEntry* entry = _characterTable; entry; entry = static_cast<CharacterEntry*>(entry->hh.next)) {
        result.push_back(entry->character);
    }
    return result;
}

std::size_t BMFontConfiguration::getKerningCount() const { return HASH_COUNT(_kerningTable); }

int BMFontConfiguration::getKerningAmount(std::uint32_t key) const {
    KerningEntry* entry = nullptr;
    HASH_FIND_INT(_kerningTable, &key, entry);
    return entry ? entry->amount : 0;
}

std::vector<std::pair<std::uint32_t, int>> BMFontConfiguration::getKerningPairs() const {
    std::vector<std::pair<std::uint32_t, int>> result;
    for (KerningEntry* entry = _kerningTable; entry; entry = static_cast<KerningEntry*>(entry->hh.next)) {
        result.emplace_back(entry->key, entry->amount);
    }
    return result;
}

void BMFontConfiguration::clearCharacters() {
    CharacterEntry* entry = nullptr;
    CharacterEntry* tmp = nullptr;
    // HASH_ITER fetches the next entry into tmp before the body runs, which is what allows
    // deleting the current one.
    HASH_ITER(hh, _characterTable, entry, tmp) {
        HASH_DEL(_characterTable, entry);
        delete entry;
    }
}

void BMFontConfiguration::clearKerning() {
    KerningEntry* entry = nullptr;
    KerningEntry* tmp = nullptr;
    HASH_ITER(hh, _kerningTable, entry, tmp) {
        HASH_DEL(_kerningTable, entry);
        delete entry;
    }
}

// A repeated id or pair replaces the earlier values in place: one entry per
// key, at the position of its first appearance.
void BMFontConfiguration::addCharacter(const BMFontCharacter& character, std::set<std::uint32_t>& ids) {
    if (!addressable(character.id)) {
        ++_unaddressableCharacters;
        return;
    }
    CharacterEntry* entry = nullptr;
    HASH_FIND_INT(_characterTable, &character.id, entry);
    if (!entry) {
        entry = new CharacterEntry();
        // The key has to be set before HASH_ADD_INT, which hashes it at that moment.
        entry->key = character.id;
        HASH_ADD_INT(_characterTable, key, entry);
    }
    entry->character = character;
    ids.insert(character.id);
}

void BMFontConfiguration::addKerning(long long first, long long second, int amount) {
    if (!addressable(first) || !addressable(second)) {
        ++_unaddressablePairs;
        return;
    }
    // Shift binds tighter than |, so "A" (65) and "V" (86) make 65 * 65536 + 86 = 4259926. Both
    // codes fit 16 bits by now, so distinct pairs cannot share a key. getKerningForPair builds the
    // same value.
    const auto key = static_cast<std::uint32_t>(first << 16 | second);
    KerningEntry* entry = nullptr;
    HASH_FIND_INT(_kerningTable, &key, entry);
    if (!entry) {
        entry = new KerningEntry();
        entry->key = key;
        HASH_ADD_INT(_kerningTable, key, entry);
    }
    entry->amount = amount;
}

// ----------------------------------------------------------------- parsing

std::set<std::uint32_t>* BMFontConfiguration::parseFile(const std::string& fntFile) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fntFile);
    Data data = FileUtils::getInstance()->getDataFromFile(fullPath);
    if (data.isNull()) {
        logError("BMFont: %s: %s", fntFile.c_str(), fullPath.empty() ? "no such file" : "empty or unreadable");
        return nullptr;
    }
    return parseData(data.getBytes(), static_cast<std::size_t>(data.getSize()), fntFile);
}

std::set<std::uint32_t>* BMFontConfiguration::parseData(const unsigned char* bytes, std::size_t size,
                                                        const std::string& fntFile) {
    _descriptorFile = fntFile;
    if (!bytes || size == 0) return nullptr;
    _unaddressableCharacters = 0;
    _unaddressablePairs = 0;
    // "BMF" at the start marks the binary form; whatever else is tried as text. The size test
    // comes first so that memcmp stays inside short input.
    std::set<std::uint32_t>* ids = size >= 3 && std::memcmp(bytes, "BMF", 3) == 0 ? parseBinary(bytes, size, fntFile)
                                                                                  : parseText(bytes, size, fntFile);
    // One warning covers the whole descriptor rather than one per entry; the counters were reset
    // above for this parse.
    if (ids && (_unaddressableCharacters > 0 || _unaddressablePairs > 0)) {
        logWarning(
            "BMFont: %s: %zu characters and %zu kerning pairs outside U+0000 to U+FFFF skipped: labels "
            "address UTF-16 units and could never draw them",
            fntFile.c_str(), _unaddressableCharacters, _unaddressablePairs);
    }
    return ids;
}

std::set<std::uint32_t>* BMFontConfiguration::parseText(const unsigned char* bytes, std::size_t size,
                                                        const std::string& fntFile) {
    // The XML form would read as text without a single known line: an
    // empty font, refused later without a word. Say what it is instead.
    auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::size_t first = size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    while (first < size && blank(bytes[first])) ++first;
    if (first < size && bytes[first] == '<') {
        logError("BMFont: %s: an XML descriptor; only the text and the binary forms are read", fntFile.c_str());
        return nullptr;
    }

    // Held by a unique_ptr so that the early return in the loop frees it; release at the end hands
    // it to the caller.
    auto ids = std::make_unique<std::set<std::uint32_t>>();
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;

        // Fields separated by tabs would leave every line unread and the
        // font without a page, refused later for that: say what it is.
        if (startsWithTabbedKeyword(line)) {
            logError(
                "BMFont: %s: a text descriptor whose fields are separated by tabs; only the form with spaces "
                "and the binary form are read",
                fntFile.c_str());
            return nullptr;
        }
        // Order matters: "chars count" also begins with "char", so its test comes first, or the
        // count line would be parsed as a character and logged as bad. Lines of other kinds, such
        // as "kernings count", fall through unread.
        if (startsWith(line, "info face")) {
            parseInfoLine(line);
        } else if (startsWith(line, "common lineHeight")) {
            parseCommonLine(line);
        } else if (startsWith(line, "page id")) {
            parsePageLine(line, fntFile);
        } else if (startsWith(line, "chars c")) {
            // The character count: entries are counted as they come.
        } else if (startsWith(line, "char")) {
            BMFontCharacter character;
            if (parseCharLine(line, character)) addCharacter(character, *ids);
        } else if (startsWith(line, "kerning first")) {
            parseKerningLine(line);
        }
    }
    return ids.release();
}

void BMFontConfiguration::parseInfoLine(const std::string& line) {
    std::string_view text;
    int top = 0, right = 0, bottom = 0, left = 0;
    if (!valueOf(line, "padding=", text)) return;
    // "padding=top,right,bottom,left"; all four or none.
    int* targets[] = {&top, &right, &bottom, &left};
    // From "1,2,3,4" the first round reads 1 and cuts the text to "2,3,4"; the fourth number needs
    // no comma after it. Values go to locals first, so a bad entry leaves _padding untouched. A
    // space after a comma ends the text early and rejects the line.
    for (std::size_t i = 0; i < 4; ++i) {
        if (!leadingNumber(text, *targets[i])) {
            log("BMFont: ignoring an info line with a bad padding");
            return;
        }
        const std::size_t comma = text.find(',');
        if (i < 3) {
            if (comma == std::string_view::npos) {
                log("BMFont: ignoring an info line with a bad padding");
                return;
            }
            text.remove_prefix(comma + 1);
        }
    }
    _padding.top = top;
    _padding.right = right;
    _padding.bottom = bottom;
    _padding.left = left;
}

void BMFontConfiguration::parseCommonLine(const std::string& line) {
    int lineHeight = 0;
    if (!readKey(line, "lineHeight=", lineHeight)) {
        log("BMFont: ignoring a common line without a line height");
        return;
    }
    _lineHeight = lineHeight;
}

void BMFontConfiguration::parsePageLine(const std::string& line, const std::string& fntFile) {
    int id = 0;
    if (!readKey(line, "id=", id) || id < 0) {
        log("BMFont: ignoring a page line without a page id");
        return;
    }
    // The name is taken between quotes, since valueOf would stop at the first space in it.
    const std::size_t open = line.find('"');
    const std::size_t close = open == std::string::npos ? std::string::npos : line.find('"', open + 1);
    if (close == std::string::npos) {
        log("BMFont: ignoring a page line without a quoted file name");
        return;
    }
    const std::string name = line.substr(open + 1, close - open - 1);
    _pageFiles[id] = FileUtils::getInstance()->fullPathFromRelativeFile(name, fntFile);
}

bool BMFontConfiguration::parseCharLine(const std::string& line, BMFontCharacter& outCharacter) {
    BMFontCharacter character;
    long long id = 0;
    float x = 0, y = 0, width = 0, height = 0;
    // The chain stops at the first missing or unreadable key; outCharacter is written once
    // everything has passed.
    const bool complete = readKey(line, "id=", id) && readKey(line, "x=", x) && readKey(line, "y=", y) &&
                          readKey(line, "width=", width) && readKey(line, "height=", height) &&
                          readKey(line, "xoffset=", character.xOffset) &&
                          readKey(line, "yoffset=", character.yOffset) &&
                          readKey(line, "xadvance=", character.xAdvance);
    // Descriptors of one page may leave the page out.
    std::string_view page;
    // An absent page keeps the default; a page that is there but unreadable rejects the line.
    if (!complete || (valueOf(line, "page=", page) && !leadingNumber(page, character.page))) {
        log("BMFont: ignoring a char line with a missing or bad value");
        return false;
    }
    // Tested while id is still 64 bits wide: 4294967361 cut to 32 bits would be 65 and pass for
    // "A" in addCharacter. Returning false also keeps addCharacter from counting the character
    // twice.
    if (!addressable(id)) {
        ++_unaddressableCharacters;
        return false;
    }
    character.id = static_cast<std::uint32_t>(id);
    character.rect = Rect(x, y, width, height);
    outCharacter = character;
    return true;
}

void BMFontConfiguration::parseKerningLine(const std::string& line) {
    long long first = 0, second = 0;
    int amount = 0;
    if (!readKey(line, "first=", first) || !readKey(line, "second=", second) || !readKey(line, "amount=", amount)) {
        log("BMFont: ignoring a kerning line with a missing or bad value");
        return;
    }
    addKerning(first, second, amount);
}

std::set<std::uint32_t>* BMFontConfiguration::parseBinary(const unsigned char* bytes, std::size_t size,
                                                          const std::string& fntFile) {
    // A damaged block refuses the whole descriptor: half a font is worse
    // than none, and nothing may be read beyond the data.
    if (size < 4) {
        logError("BMFont: %s: binary descriptor cut off after its magic", fntFile.c_str());
        return nullptr;
    }
    auto ids = std::make_unique<std::set<std::uint32_t>>();
    std::size_t offset = 4;
    while (offset < size) {
        if (size - offset < kBlockHeaderSize) {
            logError("BMFont: %s: binary block header cut off at byte %zu", fntFile.c_str(), offset);
            return nullptr;
        }
        const unsigned type = bytes[offset];
        const std::uint32_t blockSize = readU32(bytes + offset + 1);
        offset += kBlockHeaderSize;
        // Written as a subtraction because offset does not exceed size here, while adding a
        // damaged length to offset could wrap where size_t has 32 bits.
        if (blockSize > size - offset) {
            logError("BMFont: %s: binary block of type %u (%u bytes) runs past the end of the data", fntFile.c_str(),
                     type, blockSize);
            return nullptr;
        }
        const unsigned char* block = bytes + offset;

        switch (type) {
            case 1:  // info: the padding bytes
                // The four padding bytes sit at 7 to 10, hence at least 11 bytes.
                if (blockSize < 11) {
                    logError("BMFont: %s: info block of %u bytes is too short", fntFile.c_str(), blockSize);
                    return nullptr;
                }
                _padding.top = block[7];
                _padding.right = block[8];
                _padding.bottom = block[9];
                _padding.left = block[10];
                break;
            case 2:  // common: the line height
                if (blockSize < 2) {
                    logError("BMFont: %s: common block of %u bytes is too short", fntFile.c_str(), blockSize);
                    return nullptr;
                }
                _lineHeight = readU16(block);
                break;
            case 3: {  // pages: one terminated name after another, page 0 first
                // A zero as last byte guarantees that the string constructor below stops inside
                // the block.
                if (blockSize == 0 || block[blockSize - 1] != 0) {
                    logError("BMFont: %s: page name is not terminated inside its block", fntFile.c_str());
                    return nullptr;
                }
                int id = 0;
                // "a.png" and "b.png" with their terminators take 12 bytes: at goes from 0 to 6 to
                // 12 and the pages get ids 0 and 1. An empty name still moves at on by one, so the
                // loop ends.
                for (std::size_t at = 0; at < blockSize; ++id) {
                    const std::string name(reinterpret_cast<const char*>(block + at));
                    _pageFiles[id] = FileUtils::getInstance()->fullPathFromRelativeFile(name, fntFile);
                    at += name.size() + 1;
                }
                break;
            }
            case 4:  // chars
                // Record layout: id at 0, rectangle at 4 to 11, signed offsets and advance at 12
                // to 17, page at 18. The last byte is not used. A block of 40 bytes holds two
                // records.
                for (std::size_t i = 0; i + kCharRecordSize <= blockSize; i += kCharRecordSize) {
                    const unsigned char* record = block + i;
                    BMFontCharacter character;
                    character.id = readU32(record);
                    character.rect =
                        Rect(readU16(record + 4), readU16(record + 6), readU16(record + 8), readU16(record + 10));
                    character.xOffset = readS16(record + 12);
                    character.yOffset = readS16(record + 14);
                    character.xAdvance = readS16(record + 16);
                    character.page = record[18];
                    addCharacter(character, *ids);
                }
                break;
            case 5:  // kerning pairs
                for (std::size_t i = 0; i + kKerningRecordSize <= blockSize; i += kKerningRecordSize) {
                    const unsigned char* record = block + i;
                    addKerning(readU32(record), readU32(record + 4), readS16(record + 8));
                }
                break;
            default: break;
        }
        offset += blockSize;
    }
    return ids.release();
}

// -------------------------------------------------------------------- font

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset) {
    BMFontConfiguration* configuration = BMFontConfiguration::getCached(fntFilePath);
    if (!configuration) return nullptr;
    const std::map<int, std::string>& pages = configuration->getPageFiles();
    if (pages.empty()) {
        logError("BMFont: %s: names no page image", fntFilePath.c_str());
        return nullptr;
    }
    if (!pagesRunFromZero(pages)) {
        logError("BMFont: %s: page ids must run from 0 without a gap (%zu pages, the last numbered %d)",
                 fntFilePath.c_str(), pages.size(), pages.rbegin()->first);
        return nullptr;
    }
    Director* director = Director::getInstance();
    // Loads each image now, so a missing one fails the font here and not first in makeAtlas, which
    // asks the texture cache for them again.
    for (const auto& page : pages) {
        if (!director->getTextureCache()->addImage(page.second)) return nullptr;
    }
    const float scale = director->getContentScaleFactor();
    // The offset is divided here, once; makeAtlas adds it to coordinates that it has divided by
    // the scale factor itself.
    auto* font = new FontFNT(configuration, Vec2(imageOffset.x / scale, imageOffset.y / scale));
    font->autorelease();
    return font;
}

void FontFNT::purgeCachedData() {
    delete g_configurations;
    g_configurations = nullptr;
}

FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration), _imageOffset(imageOffset) {}

FontFNT::~FontFNT() = default;

FontAtlas* FontFNT::makeAtlas() {
    const std::set<std::uint32_t>* ids = _configuration->getCharacterIds();
    // No characters or no positive line height means no atlas, and FontAtlasCache then stores
    // nothing.
    if (_configuration->getCharacterCount() == 0 || !ids || ids->empty() || _configuration->getLineHeight() <= 0) {
        return nullptr;
    }
    Director* director = Director::getInstance();
    const std::map<int, std::string>& pages = _configuration->getPageFiles();
    if (!pagesRunFromZero(pages)) return nullptr;
    // Textures are gathered before the atlas is created, so a failed image returns with no atlas
    // to free. The map is sorted and gapless, so index n in textures is page n.
    std::vector<Texture2D*> textures;
    for (const auto& page : pages) {
        Texture2D* texture = director->getTextureCache()->addImage(page.second);
        if (!texture) return nullptr;
        textures.push_back(texture);
    }

    auto* atlas = new FontAtlas(*this);
    atlas->setLineHeight(static_cast<float>(_configuration->getLineHeight()));
    const float scale = director->getContentScaleFactor();
    std::size_t homeless = 0;
    for (const BMFontCharacter& character : _configuration->getCharacters()) {
        // A descriptor can name a page beyond its images, and the text form even a negative one;
        // textureIndex would then point to no texture.
        if (character.page < 0 || character.page >= static_cast<int>(textures.size())) {
            ++homeless;
            continue;
        }
        LetterDefinition definition;
        definition.character = static_cast<char16_t>(character.id);  // addressable: at most U+FFFF
        // At a scale factor of 2 and an image offset of 8, create stored 4, so x 64 becomes 64 / 2
        // + 4 = 36.
        definition.u = character.rect.origin.x / scale + _imageOffset.x;
        definition.v = character.rect.origin.y / scale + _imageOffset.y;
        definition.width = character.rect.size.width / scale;
        definition.height = character.rect.size.height / scale;
        // Offsets and advance are passed on undivided, unlike the cell above.
        definition.offsetX = character.xOffset;
        definition.offsetY = character.yOffset;
        definition.textureIndex = character.page;
        definition.valid = true;
        definition.xAdvance = character.xAdvance;
        definition.bottomMargin = 0;
        atlas->addLetter(definition);
    }
    if (homeless > 0) {
        log("BMFont: %s: %zu characters on pages without an image are left out",
            _configuration->getDescriptorFile().c_str(), homeless);
    }
    // The page numbers set here must match the textureIndex values above.
    for (std::size_t page = 0; page < textures.size(); ++page) {
        atlas->setPageTexture(textures[page], static_cast<int>(page));
    }
    return atlas;
}

int* FontFNT::getKerningAmounts(const std::u16string& text, int& outLetterCount) const {
    outLetterCount = static_cast<int>(text.size());
    if (text.empty()) return nullptr;
    // The loop and the line after it fill the whole array, so it needs no zeroing; it has to be
    // freed with delete[].
    int* amounts = new int[text.size()];
    // Entry i is the kerning between unit i and the next: "AVA" gives A-V, V-A and a final 0, as
    // the last unit has no successor. A single unit skips the loop and gets just that 0.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) amounts[i] = getKerningForPair(text[i], text[i + 1]);
    amounts[text.size() - 1] = 0;
    return amounts;
}

int FontFNT::getKerningForPair(char16_t first, char16_t second) const {
    if (!_configuration->hasKerning()) return 0;
    // Has to match the key addKerning builds: first unit in the upper half.
    const std::uint32_t key = (static_cast<std::uint32_t>(first) << 16) | second;
    return _configuration->getKerningAmount(key);
}

}  // namespace engine
