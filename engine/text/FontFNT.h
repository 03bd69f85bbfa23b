#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Vec2.h"
#include "engine/text/Font.h"

namespace engine {

// One character of a bitmap-font descriptor.
struct BMFontCharacter {
    std::uint32_t id = 0;
    Rect rect;  // in the page image, pixels, top-left origin
    std::int16_t xOffset = 0;
    std::int16_t yOffset = 0;
    std::int16_t xAdvance = 0;
    int page = 0;  // the page image the glyph lies in
};

struct BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A parsed bitmap-font descriptor (text or binary form): character
// rectangles and their pages, kerning amounts, line height and the page
// image paths. The XML form and text with tab-separated fields are refused
// with a log line; characters and kerning pairs above U+FFFF are skipped
// with one warning a descriptor.
// Parsed configurations are cached per descriptor path until
// FontFNT::purgeCachedData.
class BMFontConfiguration : public Ref {
public:
    // The cached configuration for exactly this path, parsing it on a miss.
    static BMFontConfiguration* getCached(const std::string& fntFile);
    // Autoreleased, or null when the descriptor gives nothing.
    static BMFontConfiguration* create(const std::string& fntFile);
    // Parses descriptor bytes as if read from fntFile (which only places the
    // page image). Null when they give nothing.
    static BMFontConfiguration* createWithData(const unsigned char* bytes, std::size_t size,
                                               const std::string& fntFile);

    ~BMFontConfiguration() override;
    std::string getDescription() const;

    int getLineHeight() const { return _lineHeight; }
    const BMFontPadding& getPadding() const { return _padding; }
    // The image of page 0; empty when the descriptor names none.
    const std::string& getImageFile() const;
    // Every page's image (full path) by page id.
    const std::map<int, std::string>& getPageFiles() const { return _pageFiles; }
    // The descriptor path the configuration was read for.
    const std::string& getDescriptorFile() const { return _descriptorFile; }
    const std::set<std::uint32_t>* getCharacterIds() const { return _characterIds.get(); }

    std::size_t getCharacterCount() const;
    const BMFontCharacter* findCharacter(std::uint32_t id) const;
    // Every character entry, in the order the descriptor gave them.
    std::vector<BMFontCharacter> getCharacters() const;

    bool hasKerning() const { return _kerningTable != nullptr; }
    std::size_t getKerningCount() const;
    // The amount for the pair key (first << 16) | second; 0 when absent.
    int getKerningAmount(std::uint32_t key) const;
    // (pair key, amount) for every kerning entry, in descriptor order.
    std::vector<std::pair<std::uint32_t, int>> getKerningPairs() const;

    void clearCharacters();
    void clearKerning();

protected:
    BMFontConfiguration() = default;

    // A new id set, or null when nothing could be read.
    std::set<std::uint32_t>* parseFile(const std::string& fntFile);
    std::set<std::uint32_t>* parseData(const unsigned char* bytes, std::size_t size, const std::string& fntFile);
    std::set<std::uint32_t>* parseText(const unsigned char* bytes, std::size_t size, const std::string& fntFile);
    std::set<std::uint32_t>* parseBinary(const unsigned char* bytes, std::size_t size, const std::string& fntFile);
    void parseInfoLine(const std::string& line);
    void parseCommonLine(const std::string& line);
    void parsePageLine(const std::string& line, const std::string& fntFile);
    bool parseCharLine(const std::string& line, BMFontCharacter& outCharacter);
    void parseKerningLine(const std::string& line);

private:
    struct CharacterEntry;
    struct KerningEntry;

    // Both skip (and count) codes a label cannot address: above U+FFFF, or
    // negative.
    void addCharacter(const BMFontCharacter& character, std::set<std::uint32_t>& ids);
    void addKerning(long long first, long long second, int amount);

    CharacterEntry* _characterTable = nullptr;  // uthash, insertion order
    int _lineHeight = 0;
    BMFontPadding _padding;
    std::map<int, std::string> _pageFiles;
    std::string _descriptorFile;
    KerningEntry* _kerningTable = nullptr;  // uthash
    std::unique_ptr<std::set<std::uint32_t>> _characterIds;
    std::size_t _unaddressableCharacters = 0;
    std::size_t _unaddressablePairs = 0;
};

// A font over a bitmap-font descriptor: its atlas has the descriptor's page
// images as its pages and one definition per descriptor character, on the
// character's own page.
class FontFNT : public Font {
public:
    // Autoreleased, or null when the descriptor or one of its page images
    // cannot be loaded, or its page ids do not run from 0 without a gap.
    // imageOffset is in pixels.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    // Drops every cached configuration (the director's purge).
    static void purgeCachedData();

    ~FontFNT() override;

    FontAtlas* makeAtlas() override;
    int* getKerningAmounts(const std::u16string& text, int& outLetterCount) const override;
    int getKerningForPair(char16_t first, char16_t second) const;

    BMFontConfiguration* getConfiguration() const { return _configuration.get(); }
    // In points.
    const Vec2& getImageOffset() const { return _imageOffset; }

protected:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);

private:
    RefPtr<BMFontConfiguration> _configuration;
    Vec2 _imageOffset;
};

}  // namespace engine
