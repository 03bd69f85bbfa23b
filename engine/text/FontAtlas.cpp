/*
 * Packs rendered glyphs into texture pages and records where each one lies. For TrueType fonts,
 * prepareLetters draws missing glyphs into one page-sized memory buffer, moving a pen left to
 * right and row by row, and uploads the changed rows to the page texture being filled. When a page
 * is full the buffer is uploaded, cleared and reused for the next, so it mirrors only the current
 * page. Pen, row and page number persist between calls, and later text continues where earlier
 * text stopped. Other fonts skip all this and are filled through addLetter and setPageTexture.
 */
#include "engine/text/FontAtlas.h"

#include <cstring>

#include "engine/core/Geometry.h"
#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/text/Font.h"
#include "engine/text/FontFreeType.h"

namespace engine {

namespace {
constexpr std::size_t kPagePixels = static_cast<std::size_t>(FontAtlas::PAGE_WIDTH) * FontAtlas::PAGE_HEIGHT;
}  // namespace

FontAtlas::FontAtlas(Font& font) : _font(&font) {
    // Stays valid as long as the atlas does, because _font holds a reference to the same object.
    _trueType = dynamic_cast<FontFreeType*>(_font.get());
    if (!_trueType) return;

    _lineHeight = static_cast<float>(_trueType->getMaxHeight());
    _ascender = _trueType->getAscender();
    _cellPadding = _trueType->isDistanceFieldEnabled() ? FontFreeType::DISTANCE_MAP_SPREAD * 2.0f : 0.0f;
    // Outlined glyphs take two bytes per pixel, which doubles the buffer from 262144 to 524288
    // bytes.
    _bytesPerPixel = _trueType->getOutlineWidth() > 0 ? 2 : 1;
    _pageBufferSize = kPagePixels * static_cast<std::size_t>(_bytesPerPixel);
    _pageBuffer = new unsigned char[_pageBufferSize]();
    addPage();
}

FontAtlas::~FontAtlas() {
    for (auto& page : _pageTextures) page.second->release();
    delete[] _pageBuffer;
}

// A new page texture from the (zeroed) page buffer, stored at _fillPage.
bool FontAtlas::addPage() {
    const auto texture = RefPtr<Texture2D>::adopt(new Texture2D());
    // The first page is made in the constructor, before anyone can have chosen a filter; later
    // pages take over the current choice.
    if (_fillPage > 0) {
        if (_linearFiltering) {
            texture->setAntiAliasTexParameters();
        } else {
            texture->setAliasTexParameters();
        }
    }
    const PixelFormat format = _bytesPerPixel == 2 ? PixelFormat::AI88 : PixelFormat::A8;
    const bool ok = texture->initWithData(_pageBuffer, static_cast<ssize_t>(_pageBufferSize), format, PAGE_WIDTH,
                                          PAGE_HEIGHT, Size(PAGE_WIDTH, PAGE_HEIGHT));
    // The map takes its own reference; the local one ends with this method. After a failure no
    // page is stored, and uploadRows then finds none and does nothing.
    if (ok) setPageTexture(texture.get(), _fillPage);
    return ok;
}

// Uploads rows [startRow, startRow + rowCount) of the buffer into the page
// being filled, never beyond the page.
void FontAtlas::uploadRows(int startRow, int rowCount) {
    if (startRow < 0) startRow = 0;
    if (rowCount > PAGE_HEIGHT - startRow) rowCount = PAGE_HEIGHT - startRow;
    if (rowCount <= 0) return;
    Texture2D* page = getPageTexture(_fillPage);
    if (!page) return;
    // Row 40 with two bytes per pixel starts at byte 40 * 512 * 2 = 40960.
    const std::size_t offset =
        static_cast<std::size_t>(startRow) * PAGE_WIDTH * static_cast<std::size_t>(_bytesPerPixel);
    page->updateWithData(_pageBuffer + offset, 0, startRow, PAGE_WIDTH, rowCount);
}

void FontAtlas::addLetter(const LetterDefinition& definition) { _letterTable[definition.character] = definition; }

// True means only that a definition is on record; its valid flag may still be false for a glyph
// that cannot be shown. On a miss the other fields of outDefinition are left untouched.
bool FontAtlas::findLetter(char16_t character, LetterDefinition& outDefinition) const {
    auto it = _letterTable.find(character);
    if (it == _letterTable.end()) {
        outDefinition.valid = false;
        return false;
    }
    outDefinition = it->second;
    return true;
}

bool FontAtlas::prepareLetters(const std::u16string& text) {
    if (!_font || !_trueType || !_pageBuffer) return false;
    if (text.empty()) return true;
    // Rows are one line tall: a line taller than a page could never be
    // packed, and its uploads would run past the page buffer.
    if (!(_lineHeight > 0.0f) || _lineHeight > static_cast<float>(PAGE_HEIGHT)) {
        log("FontAtlas: line height %g does not fit a %d-pixel page; no glyphs rendered", _lineHeight, PAGE_HEIGHT);
        return false;
    }

    const float halfPadding = _cellPadding / 2.0f;
    const float scale = Director::getInstance()->getContentScaleFactor();
    const float descent = static_cast<float>(static_cast<int>(_lineHeight - static_cast<float>(_ascender)));
    float startRow = _rowTop;
    bool added = false;

    for (char16_t unit : text) {
        // Glyphs found unshowable are on record as well, so they are neither rendered nor logged
        // again.
        if (_letterTable.count(unit)) continue;

        LetterDefinition definition;
        definition.character = unit;
        int bitmapWidth = 0, bitmapHeight = 0, xAdvance = 0;
        Rect rect;
        const unsigned char* bitmap = _trueType->renderGlyph(unit, bitmapWidth, bitmapHeight, rect, xAdvance);

        if (!bitmap) {
            // A blank glyph, such as a space: no cell, but an advance.
            definition.valid = xAdvance != 0;
            definition.xAdvance = xAdvance;
            _penX += 1;
        } else {
            const float paddedWidth = rect.size.width + _cellPadding;
            const float paddedHeight = rect.size.height + _cellPadding;
            if (paddedWidth > static_cast<float>(PAGE_WIDTH) || paddedHeight > static_cast<float>(PAGE_HEIGHT)) {
                log("FontAtlas: glyph U+%04X of %gx%g pixels does not fit a page; not shown", unsigned(unit),
                    paddedWidth, paddedHeight);
                definition.valid = false;
                addLetter(definition);
                added = true;
                continue;
            }
            definition.valid = true;
            definition.width = paddedWidth;
            definition.height = paddedHeight;
            // The glyph sits half a padding in from the cell's left and top.
            definition.offsetX = rect.origin.x - halfPadding;
            definition.offsetY = static_cast<float>(_ascender) + rect.origin.y - halfPadding;
            // With line height 20, ascender 15, no padding, and a glyph 12 high at y -12, offsetY
            // is 3 and the bottom margin 5: 3 + 12 + 5 fills the line.
            definition.bottomMargin = static_cast<int>(descent - (halfPadding + paddedHeight + rect.origin.y));
            definition.xAdvance = xAdvance;

            if (_penX + paddedWidth > static_cast<float>(PAGE_WIDTH)) {
                _rowTop += _lineHeight;
                _penX = 0;
                // With a line height of 100, rows start at 0 to 400; a row at 500 would end at
                // 600, so a new page begins.
                if (_rowTop + _lineHeight >= static_cast<float>(PAGE_HEIGHT)) {
                    // Must precede the clearing below, which wipes the only copy of rows not yet
                    // uploaded, and the page step, since uploadRows writes to _fillPage.
                    uploadRows(static_cast<int>(startRow), PAGE_HEIGHT - static_cast<int>(startRow));
                    _rowTop = 0;
                    std::memset(_pageBuffer, 0, _pageBufferSize);
                    _fillPage += 1;
                    addPage();
                    startRow = 0;
                }
            }

            _trueType->blitGlyph(_pageBuffer, static_cast<int>(_penX), static_cast<int>(_rowTop), bitmap, bitmapWidth,
                                 bitmapHeight);
            definition.textureIndex = _fillPage;
            // Position and size are divided to become points: at scale 2, pen 100 gives u 50. The
            // pen itself stays in pixels.
            definition.u = _penX / scale;
            definition.v = _rowTop / scale;
            definition.width /= scale;
            definition.height /= scale;
            // The extra pixel keeps linear filtering from picking up the neighbouring glyph.
            _penX += paddedWidth + 1;
        }
        addLetter(definition);
        added = true;
    }

    if (added) {
        // Starts at the row where this call began on the page. That row may hold older glyphs, but
        // the buffer still has them, so sending it again loses nothing. From row 0 to a row top of
        // 40 with line height 20, 60 rows go up.
        uploadRows(static_cast<int>(startRow), static_cast<int>(_rowTop - startRow + _lineHeight));
    }
    return true;
}

void FontAtlas::setPageTexture(Texture2D* texture, int pageIndex) {
    // An index already taken keeps its texture, and the new one is not retained.
    if (!texture || _pageTextures.count(pageIndex)) return;
    texture->retain();
    _pageTextures[pageIndex] = texture;
}

Texture2D* FontAtlas::getPageTexture(int pageIndex) const {
    auto it = _pageTextures.find(pageIndex);
    return it == _pageTextures.end() ? nullptr : it->second;
}

void FontAtlas::setAliasTexParameters() {
    _linearFiltering = false;
    for (auto& page : _pageTextures) page.second->setAliasTexParameters();
}

void FontAtlas::setAntiAliasTexParameters() {
    // Remembered as well as applied, so that pages added later by packing match the existing ones.
    _linearFiltering = true;
    for (auto& page : _pageTextures) page.second->setAntiAliasTexParameters();
}

}  // namespace engine
