/*
 * Lays out a UTF-8 string as textured quads, grouped in one batch per font atlas page, and draws
 * them; the label itself is the batch of page 0. Setters such as setString store a value and raise
 * _contentDirty, and the rebuild waits until visit or a getter needs it, then runs updateContent,
 * alignText and rebuildQuads. _placements ties a letter's index to its glyph, position and quad
 * slot, and getLetter builds on it. Without an atlas the text goes through makeSystemFontContent
 * instead. Drawing is queued, and stepLetters later serves both the drawing and the frame
 * signature.
 */
#include "engine/text/Label.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "engine/core/EventCustom.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/StringUtils.h"
#include "engine/render/FrameSignature.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureAtlas.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/text/FontAtlasCache.h"
#include "engine/text/LabelLayout.h"

namespace engine {

namespace {

// The label's own batch starts with room for this many letters.
constexpr ssize_t kLabelCapacity = 30;

// Converts a float side to whole units, dropping the fraction: 12.9 gives 12. Zero, negative
// values and NaN all fail the first test and give 0, which setDimensions and setMaxLineWidth treat
// as no limit.
unsigned boxSide(float value) {
    if (!(value > 0)) return 0;
    // 4294967040 is the largest float below 2^32. Clamping to it matters because converting a
    // float outside the range of unsigned is undefined behaviour.
    if (value >= 4294967040.0f) return 4294967040u;
    return static_cast<unsigned>(value);
}

// Shared ending of the create functions. A label whose init fails is deleted directly, which is
// correct only because autorelease has not been called on it yet; a successful one is handed to
// the autorelease pool, so the caller must retain it to keep it.
template <typename Init>
Label* makeLabel(Label* label, Init init) {
    if (label == nullptr) return nullptr;
    if (!init(label)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

}  // namespace

// --- Creation ---

Label* Label::create() {
    return makeLabel(new (std::nothrow) Label(nullptr, TextHAlignment::LEFT, TextVAlignment::TOP),
                     [](Label*) { return true; });
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return makeLabel(new (std::nothrow) Label(nullptr, hAlignment, vAlignment), [&](Label* label) {
        label->setSystemFontName(fontName);
        label->setSystemFontSize(fontSize);
        label->setDimensions(boxSide(dimensions.width), boxSide(dimensions.height));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithBMFont(const std::string& bmfontFilePath, const std::string& text, TextHAlignment hAlignment,
                               int maxLineWidth, const Vec2& imageOffset) {
    return makeLabel(new (std::nothrow) Label(nullptr, hAlignment, TextVAlignment::TOP), [&](Label* label) {
        if (!label->setBMFontFilePath(bmfontFilePath, imageOffset)) return false;
        // A negative width becomes 0, meaning no wrapping. Cast directly, -1 would turn into a
        // huge unsigned limit.
        label->setMaxLineWidth(static_cast<unsigned>(std::max(0, maxLineWidth)));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth) {
    return makeLabel(new (std::nothrow) Label(nullptr, hAlignment, TextVAlignment::TOP), [&](Label* label) {
        if (!label->setTTFConfig(ttfConfig)) return false;
        label->setMaxLineWidth(static_cast<unsigned>(std::max(0, maxLineWidth)));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    return makeLabel(new (std::nothrow) Label(nullptr, TextHAlignment::LEFT, TextVAlignment::TOP),
                     [&](Label* label) { return label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap); });
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return makeLabel(new (std::nothrow) Label(nullptr, TextHAlignment::LEFT, TextVAlignment::TOP),
                     [&](Label* label) { return label->setCharMap(texture, itemWidth, itemHeight, startCharMap); });
}

Label* Label::createWithCharMap(const std::string& plistFile) {
    return makeLabel(new (std::nothrow) Label(nullptr, TextHAlignment::LEFT, TextVAlignment::TOP),
                     [&](Label* label) { return label->setCharMap(plistFile); });
}

Label::Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment, bool useDistanceField,
             bool useA8Shader)
    : _hAlignment(hAlignment), _vAlignment(vAlignment), _useDistanceField(useDistanceField), _useA8Shader(useA8Shader) {
    SpriteBatchNode::init();
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // reset clears the distance-field and A8 flags that the initialiser list has just set, so
    // setFontAtlas below has to receive them again from the parameters.
    reset();
    if (atlas != nullptr) setFontAtlas(atlas, useDistanceField, useA8Shader);

    if (_eventDispatcher != nullptr) {
        _purgeListener = EventListenerCustom::create(FontAtlas::EVENT_PURGE_TEXTURES, [this](EventCustom* event) {
            onAtlasPurged(static_cast<FontAtlas*>(event->getUserData()));
        });
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_purgeListener, this);
    }
}

Label::~Label() {
    delete[] _kerningAmounts;
    _kerningAmounts = nullptr;
    releaseFontAtlas();
    // The template names this label as its batch node: it goes first.
    _quadTemplate.reset();
}

void Label::reset() {
    _ttfConfig = TTFConfig();
    _ttfCustomText.clear();
    _systemFontDirty = false;
    _systemFontName = "Helvetica";
    _systemFontSize = 12;
    // Index in this list is the atlas page number, and entry 0 is the label itself. Resetting the
    // list before the children are removed keeps it from holding pointers to deleted page batches.
    _letterBatches.assign(1, this);
    releaseFontAtlas();
    _kind = LabelKind::SYSTEM_FONT;
    _effect = TextEffect::NONE;
    _shadowBlurRadius = 0;
    removeAllChildrenWithCleanup(true);
    // Both sprites were children and went with the call above, so these pointers must not outlive
    // it.
    _textSprite = nullptr;
    _shadowSprite = nullptr;
    _quadTemplate.reset();
    _useDistanceField = false;
    _useA8Shader = false;
    _textColor = Color4B(255, 255, 255, 255);
    _textColorF = Color4F(1, 1, 1, 1);
    setColor(Color3B::WHITE);
    _shadowEnabled = false;
    _blendFuncDirty = false;
    // Whatever text the label holds now shows in the system font.
    _contentDirty = true;
}

// Gives back the label's one reference to the atlas. Clearing the pointer makes a second call
// harmless, which the destructor relies on after a reset.
void Label::releaseFontAtlas() {
    if (_atlas == nullptr) return;
    FontAtlasCache::releaseAtlas(_atlas);
    _atlas = nullptr;
}

// Runs for a purge of any atlas, so it first checks that the atlas is this label's own. Page
// batches and letter sprites are dropped because they refer to the old page textures; alignText
// then prepares the glyphs again and creates new batches. Letter sprites obtained from getLetter
// leave the label here.
void Label::onAtlasPurged(FontAtlas* atlas) {
    if (atlas == nullptr || atlas != _atlas || _kind != LabelKind::TRUE_TYPE) return;
    removeAllChildrenWithCleanup(true);
    _letterBatches.assign(1, this);
    alignText();
}

// --- Fonts ---

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    // The configuration may be the label's own; keep a copy of its glyph
    // text, which the caller's pointer may not outlive.
    TTFConfig config = ttfConfig;
    std::string customText = config.customText != nullptr ? config.customText : "";
    // On failure this call resets the whole label, including _ttfConfig and _ttfCustomText. That
    // is why the work is done on copies: the argument may refer to those very members.
    if (!takeFontAtlas(FontAtlasCache::acquireTrueType(config), LabelKind::TRUE_TYPE, config.distanceField, true)) {
        return false;
    }
    _ttfCustomText = customText;
    _ttfConfig = config;
    // The stored pointer must aim at the label's own string, so _ttfCustomText has to be assigned
    // first. Null stays null rather than becoming an empty string.
    _ttfConfig.customText = config.customText != nullptr ? _ttfCustomText.c_str() : nullptr;
    if (config.outline >= 1) {
        // An outline wins over a distance field: the flags taken from the configuration a moment
        // ago are switched off again before the shader is chosen, since updateShaderProgram has to
        // see the final effect and flags.
        _ttfConfig.distanceField = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _effect = TextEffect::OUTLINE;
        updateShaderProgram();
    } else {
        _effect = TextEffect::NONE;
        updateShaderProgram();
        if (config.distanceField) {
            // Size 25 with a content scale factor of 2 gives 25 / 50 * 2 = 1. The factor goes
            // directly to Node::setScale, replacing any scale set before; the label's own scale
            // setters and getters then hide it from callers.
            _fontScale = static_cast<float>(config.fontSize) / 50.0f * Director::getInstance()->getContentScaleFactor();
            Node::setScale(_fontScale);
        }
    }
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset) {
    if (!takeFontAtlas(FontAtlasCache::acquireBitmapFont(bmfontFilePath, imageOffset), LabelKind::BITMAP_FONT)) {
        return false;
    }
    _bmFontFile = bmfontFilePath;
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    return takeFontAtlas(FontAtlasCache::acquireCharMap(charMapFile, itemWidth, itemHeight, startCharMap),
                         LabelKind::CHAR_MAP);
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return takeFontAtlas(FontAtlasCache::acquireCharMap(texture, itemWidth, itemHeight, startCharMap),
                         LabelKind::CHAR_MAP);
}

bool Label::setCharMap(const std::string& plistFile) {
    return takeFontAtlas(FontAtlasCache::acquireCharMap(plistFile), LabelKind::CHAR_MAP);
}

// Common path for the atlas-based fonts; it takes over the reference that the caller acquired. A
// null atlas means loading failed, and the label falls back to its default system font state.
// _kind is set before setFontAtlas because that method reads it to decide about the effect and
// shader.
bool Label::takeFontAtlas(FontAtlas* atlas, LabelKind kind, bool distanceFieldEnabled, bool useA8Shader) {
    if (atlas == nullptr) {
        reset();
        return false;
    }
    _systemFontDirty = false;
    _kind = kind;
    setFontAtlas(atlas, distanceFieldEnabled, useA8Shader);
    return true;
}

void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    // The label already holds a reference to this atlas, so the newly acquired one is surplus and
    // is returned to keep the count balanced. Nothing else changes, and the existing layout stays
    // as it is.
    if (atlas == _atlas) {
        FontAtlasCache::releaseAtlas(atlas);
        return;
    }
    releaseFontAtlas();
    _atlas = atlas;
    if (atlas == nullptr) return;

    // Batches of another font's pages have nothing left to show.
    for (std::size_t i = 1; i < _letterBatches.size(); ++i) Node::removeChild(_letterBatches[i], true);
    _letterBatches.assign(1, this);

    Texture2D* firstPage = atlas->getPageTexture(0);
    // An existing texture atlas is reused: its quads are emptied first, since their texture
    // coordinates belong to the old page, and then the texture is swapped. Only a label without
    // one sets up its batch storage.
    if (_textureAtlas != nullptr) {
        _textureAtlas->removeAllQuads();
        setTexture(firstPage);
    } else {
        SpriteBatchNode::initWithTexture(firstPage, kLabelCapacity);
    }
    // The blend function follows the page's alpha format, so that premultiplied texels are not
    // multiplied by alpha twice. When _blendFuncDirty is set, the current blend function is kept.
    if (!_blendFuncDirty && firstPage != nullptr) {
        _blendFunc =
            firstPage->hasPremultipliedAlpha() ? BlendFactors::PREMULTIPLIED_ALPHA : BlendFactors::STRAIGHT_ALPHA;
    }

    if (_quadTemplate == nullptr) {
        _quadTemplate = Sprite::create();
        if (_quadTemplate != nullptr) {
            _quadTemplate->setOpacityModifyRGB(_opacityModifiesRGB);
            // The anchor is the top left corner, so a placement's position can be used directly as
            // the position of the template. getLetter has to convert from this corner to the
            // sprite's centre.
            _quadTemplate->setAnchorPoint(Vec2(0, 1));
        }
    }
    if (_quadTemplate != nullptr) _quadTemplate->setBatchNode(this);

    _lineHeight = atlas->getLineHeight();
    _contentDirty = true;
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
    // TrueType labels are left out because setTTFConfig picks their effect and shader after this
    // method returns.
    if (_kind != LabelKind::TRUE_TYPE) {
        _effect = TextEffect::NONE;
        updateShaderProgram();
    }
}

// --- Text and box ---

void Label::setString(const std::string& text) {
    if (text == _utf8Text) return;
    _utf8Text = text;
    _contentDirty = true;
    std::u16string utf16;
    // If the text is not valid UTF-8 the previous UTF-16 text stays in place, while _utf8Text
    // already holds the new string.
    if (StringUtils::UTF8ToUTF16(text, utf16)) _utf16Text = utf16;
}

void Label::setDimensions(unsigned int width, unsigned int height) {
    if (width == _boxWidth && height == _boxHeight) return;
    _boxWidth = width;
    _boxHeight = height;
    _dimensions = Size(static_cast<float>(width), static_cast<float>(height));
    // A box width doubles as the wrapping limit. While it is not 0, setMaxLineWidth is ignored, so
    // the two cannot disagree.
    _maxLineWidth = width;
    _contentDirty = true;
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment == _hAlignment && vAlignment == _vAlignment) return;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    _contentDirty = true;
}

void Label::setMaxLineWidth(unsigned int maxLineWidth) {
    if (_boxWidth != 0 || maxLineWidth == _maxLineWidth) return;
    _maxLineWidth = maxLineWidth;
    _contentDirty = true;
}

int Label::getStringNumLines() const {
    // The count is computed during the rebuild, so pending changes are applied first, even from
    // this const getter.
    if (_contentDirty) const_cast<Label*>(this)->updateContent();
    return _lineCount;
}

void Label::countLines() {
    if (_utf16Text.empty()) {
        _lineCount = 0;
        return;
    }
    // The last character is left out of the count, so a trailing newline opens no further line:
    // "a\nb\n" gives 2, as does "a\nb". The empty check above is needed because end() - 1 is
    // invalid on an empty string.
    _lineCount = 1 + static_cast<int>(std::count(_utf16Text.begin(), _utf16Text.end() - 1, u'\n'));
}

// Fetches the kerning for the current UTF-16 text. The label owns the returned array and frees it
// with delete[]; pointer and count are cleared first, so that a missing font leaves no stale
// values behind.
void Label::loadKerningAmounts() {
    delete[] _kerningAmounts;
    _kerningAmounts = nullptr;
    _kerningCount = 0;
    if (_atlas == nullptr || _atlas->getFont() == nullptr) return;
    int count = 0;
    _kerningAmounts = _atlas->getFont()->getKerningAmounts(_utf16Text, count);
    _kerningCount = _kerningAmounts != nullptr ? count : 0;
}

// --- Layout ---

void Label::updateContent() {
    // While this flag is set, getContentSize skips its lazy update. Without it, a size query made
    // during layout would start the rebuild again from inside itself.
    _updatingContent = true;
    std::u16string utf16;
    // The UTF-16 text is made afresh from the source string on each rebuild, so nothing that an
    // earlier layout did to it carries over. Lines and kerning are derived from it and must come
    // after.
    if (StringUtils::UTF8ToUTF16(_utf8Text, utf16)) _utf16Text = utf16;
    countLines();
    if (_atlas != nullptr) loadKerningAmounts();

    // Sprites left from a system font rendering are removed in both cases: with an atlas they are
    // no longer wanted, and otherwise makeSystemFontContent starts from null pointers.
    if (_textSprite != nullptr) {
        removeChild(_textSprite, true);
        _textSprite = nullptr;
    }
    if (_shadowSprite != nullptr) {
        removeChild(_shadowSprite, true);
        _shadowSprite = nullptr;
    }

    if (_atlas != nullptr) {
        alignText();
    } else {
        makeSystemFontContent();
    }
    _contentDirty = false;
    _updatingContent = false;
}

// Rebuilds all quads from _utf16Text. The order is fixed: empty the batches, prepare the glyphs,
// match batches to pages, place the letters, then write quads, update the letter sprites and
// colour the result.
void Label::alignText() {
    if (_atlas == nullptr || _utf16Text.empty()) return;

    for (SpriteBatchNode* batch : _letterBatches) {
        if (batch->getTextureAtlas() != nullptr) batch->getTextureAtlas()->removeAllQuads();
    }
    _atlas->prepareLetters(_utf16Text);

    const int pages = _atlas->getPageCount();
    // The page count is read after prepareLetters, as new glyphs may have opened new pages. With 1
    // batch and 3 pages, batches for pages 1 and 2 are created. If creation fails the loop stops,
    // so that list index and page number still match; rebuildQuads skips letters on pages without
    // a batch.
    for (int page = static_cast<int>(_letterBatches.size()); page < pages; ++page) {
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(_atlas->getPageTexture(page));
        if (batch == nullptr) break;
        batch->setAnchorPoint(Vec2(0, 1));
        batch->setPosition(Vec2::ZERO);
        // Node::addChild is named explicitly because the label's own addChild does nothing. The
        // tag of -1 marks the child as a page batch: letter sprites use their letter index, 0 or
        // more, as tag.
        Node::addChild(batch, 0, -1);
        _letterBatches.push_back(batch);
    }

    LabelLayout::placeLetters(this);
    // The first placement is needed to learn the width. Only when it exceeds the limit and
    // breakLines reports a change are the letters placed a second time, because the new breaks
    // move them.
    if (_maxLineWidth != 0 && _contentSize.width > static_cast<float>(_maxLineWidth) && LabelLayout::breakLines(this)) {
        LabelLayout::placeLetters(this);
    }
    // Without a box width, a single line or left-aligned text already sits where it should, so the
    // pass is skipped.
    if (_boxWidth != 0 || (_lineCount >= 2 && _hAlignment != TextHAlignment::LEFT)) LabelLayout::alignLines(this);

    rebuildQuads();
    refreshLetterSprites();
    updateColor();
}

// Writes one quad per valid placement, using a single template sprite that is moved from letter to
// letter. Invalid placements and letters on pages without a batch get no quad.
void Label::rebuildQuads() {
    if (_quadTemplate == nullptr || _atlas == nullptr) return;
    const int count = std::min<int>(_letterCount, static_cast<int>(_placements.size()));
    for (int i = 0; i < count; ++i) {
        LetterPlacement& placement = _placements[static_cast<std::size_t>(i)];
        if (!placement.definition.valid) continue;
        const int page = placement.definition.textureIndex;
        if (page < 0 || page >= static_cast<int>(_letterBatches.size())) continue;
        SpriteBatchNode* batch = _letterBatches[static_cast<std::size_t>(page)];
        TextureAtlas* atlas = batch->getTextureAtlas();
        if (atlas == nullptr) continue;

        const LetterDefinition& letter = placement.definition;
        _quadRect = Rect(letter.u, letter.v, letter.width, letter.height);
        _quadTemplate->setBatchNode(batch);
        _quadTemplate->setTextureRect(_quadRect, false, _quadRect.size);
        _quadTemplate->setPosition(placement.position);
        // The next free slot in that page's atlas, so slots are counted per page: letters on pages
        // 0, 1, 0 get slots 0, 0, 1. The value is kept because letter sprites write to the same
        // slot.
        placement.atlasIndex = static_cast<int>(atlas->getTotalQuads());
        batch->insertQuadFromSprite(_quadTemplate.get(), placement.atlasIndex);
    }
}

// Letter sprites handed out by getLetter follow the new layout: those whose
// letter is gone (or moved to another page) leave, the others take the new
// glyph and slot, so that they never write over another letter's quad.
void Label::refreshLetterSprites() {
    for (SpriteBatchNode* batch : _letterBatches) {
        const Vector<Node*> children = batch->getChildren();  // a copy: removal below
        for (Node* child : children) {
            const int tag = child->getTag();
            // Batch 0 is the label, whose children include the other page batches; their negative
            // tag keeps them from being taken for letters and removed.
            if (tag < 0) continue;
            auto* letter = dynamic_cast<Sprite*>(child);
            const bool placed = tag < _letterCount && tag < static_cast<int>(_placements.size()) &&
                                _placements[static_cast<std::size_t>(tag)].definition.valid;
            if (letter == nullptr || !placed ||
                _placements[static_cast<std::size_t>(tag)].definition.textureIndex >=
                    static_cast<int>(_letterBatches.size()) ||
                _letterBatches[static_cast<std::size_t>(
                    _placements[static_cast<std::size_t>(tag)].definition.textureIndex)] != batch) {
                batch->removeChild(child, true);
                continue;
            }
            const LetterPlacement& placement = _placements[static_cast<std::size_t>(tag)];
            const LetterDefinition& definition = placement.definition;
            letter->setAtlasIndex(placement.atlasIndex);
            letter->setTextureRect(Rect(definition.u, definition.v, definition.width, definition.height));
            letter->setDirty(true);
        }
    }
}

// Records one laid-out letter. The list grows on demand and is not shortened here, so entries past
// _letterCount may be left from a longer text; readers must check both _letterCount and the list's
// size.
bool Label::storeLetterInfo(const Vec2& position, const LetterDefinition& definition, int letterIndex) {
    if (letterIndex < 0) return false;
    if (static_cast<std::size_t>(letterIndex) >= _placements.size()) _placements.resize(letterIndex + 1u);
    LetterPlacement& placement = _placements[static_cast<std::size_t>(letterIndex)];
    placement.definition = definition;
    placement.position = position;
    placement.contentSize = Size(definition.width, definition.height);
    // Counts calls, not the highest index. Storing the same index twice in one pass would push the
    // count past the letters that were really laid out.
    ++_letterCount;
    return definition.valid;
}

// Stores a letter that has nothing to draw, but still counts it, so that later letters keep the
// same index as in the text. The entry's old position and size remain and must not be read.
void Label::storeEmptyLetterInfo(int letterIndex) {
    if (letterIndex < 0) return;
    if (static_cast<std::size_t>(letterIndex) >= _placements.size()) _placements.resize(letterIndex + 1u);
    _placements[static_cast<std::size_t>(letterIndex)].definition.valid = false;
    ++_letterCount;
}

// Returns a sprite standing for one letter, creating it on first request, or null for system font
// text, an index out of range or a letter without a glyph. Pending changes are laid out first, so
// that the index refers to the current text.
Sprite* Label::getLetter(int letterIndex) {
    if (_systemFontDirty || _kind == LabelKind::SYSTEM_FONT) return nullptr;
    if (_contentDirty) updateContent();
    if (_textSprite != nullptr || _atlas == nullptr || letterIndex < 0 || letterIndex >= _letterCount ||
        letterIndex >= static_cast<int>(_placements.size())) {
        return nullptr;
    }
    const LetterPlacement& placement = _placements[static_cast<std::size_t>(letterIndex)];
    const LetterDefinition& definition = placement.definition;
    if (!definition.valid) return nullptr;
    const int page = definition.textureIndex;
    if (page < 0 || page >= static_cast<int>(_letterBatches.size())) return nullptr;
    SpriteBatchNode* batch = _letterBatches[static_cast<std::size_t>(page)];

    // The letter index is the tag, so asking twice for the same letter gives the same sprite
    // instead of two competing for one quad.
    if (auto* existing = dynamic_cast<Sprite*>(batch->getChildByTag(letterIndex))) return existing;

    Sprite* letter = Sprite::createWithTexture(_atlas->getPageTexture(page),
                                               Rect(definition.u, definition.v, definition.width, definition.height));
    if (letter == nullptr) return nullptr;
    letter->setBatchNode(batch);
    // Placements hold the top left corner with y pointing up, while the sprite is positioned by
    // its centre. A 10 by 20 glyph placed at (100, 50) gets its sprite at (105, 40).
    letter->setPosition(
        Vec2(placement.position.x + definition.width / 2, placement.position.y - definition.height / 2));
    letter->setOpacity(_realOpacity);
    // The letter's quad is already in the atlas, so the sprite is attached to that slot rather
    // than inserting a second quad.
    batch->addSpriteWithoutQuad(letter, placement.atlasIndex, letterIndex);
    return letter;
}

// --- Node operations ---

std::string Label::getDescription() const {
    std::string text;
    StringUtils::UTF16ToUTF8(_utf16Text, text);
    char head[64];
    std::snprintf(head, sizeof(head), "<Label | Tag = %d, Label = '", _tag);
    return head + text + "'>";
}

// Distance-field labels carry an extra _fontScale in the node's scale. With a factor of 0.5,
// setScaleX(2) stores 1 and getScaleX returns 2 again, so callers see just the scale they set.
void Label::setScaleX(float scaleX) { Node::setScaleX(_useDistanceField ? scaleX * _fontScale : scaleX); }

float Label::getScaleX() const { return _useDistanceField ? Node::getScaleX() / _fontScale : Node::getScaleX(); }

void Label::setScaleY(float scaleY) { Node::setScaleY(_useDistanceField ? scaleY * _fontScale : scaleY); }

float Label::getScaleY() const { return _useDistanceField ? Node::getScaleY() / _fontScale : Node::getScaleY(); }

void Label::setScale(float scale) { Node::setScale(_useDistanceField ? scale * _fontScale : scale); }

// The size depends on the layout, so pending font and text changes are applied before it is
// returned. This makes a const getter do a full rebuild when the label is dirty.
const Size& Label::getContentSize() const {
    if (!_updatingContent) {
        auto* self = const_cast<Label*>(this);
        if (_systemFontDirty) self->switchToSystemFont();
        if (_contentDirty) self->updateContent();
    }
    return Node::getContentSize();
}

Rect Label::getBoundingBox() const {
    // Called for its effect: it brings the content size up to date before Node computes the box
    // from it.
    getContentSize();
    return Node::getBoundingBox();
}

// Children from outside are dropped. The child list is reserved for page batches, letter sprites
// and the system font sprites, which the label looks up by tag and removes on its own.
void Label::addChild(Node* /*child*/, int /*localZOrder*/, int /*tag*/) {}

void Label::sortAllChildren() {}

void Label::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    // A hidden or empty label returns before the rebuild, so its changes stay pending until it is
    // shown with text or a getter asks for the result.
    if (!_visible || _utf8Text.empty()) return;
    if (_systemFontDirty) switchToSystemFont();
    if (_contentDirty) updateContent();

    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);

    // The transform of an unblurred shadow is found by moving the label by the offset for a
    // moment. The first markTransformDirty makes transform() use the moved position; the second,
    // after the position is restored, keeps the moved matrix from staying cached.
    if (_shadowEnabled && _shadowBlurRadius <= 0 && (_shadowDirty || (flags & FLAGS_DIRTY_MASK) != 0)) {
        const Vec2 position = _position;
        _position = Vec2(position.x + _shadowOffset.width, position.y + _shadowOffset.height);
        markTransformDirty();
        _shadowTransform = transform(parentTransform);
        _position = position;
        markTransformDirty();
        _shadowDirty = false;
    }

    Director* director = Director::getInstance();
    director->pushMatrix(Director::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (_textSprite != nullptr) {
        visitSystemFontSprites(renderer, flags);
    } else {
        draw(renderer, _modelViewTransform, flags);
    }
    director->popMatrix(Director::MATRIX_STACK_MODELVIEW);
}

void Label::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    // The bounds test is repeated only when the transform changed; in other frames the last answer
    // is used.
    if ((flags & FLAGS_TRANSFORM_DIRTY) != 0) _insideBounds = renderer->checkVisibility(transform, _contentSize);
    if (!_insideBounds) return;
    _drawCommand.init(_globalZOrder);
    // The callbacks run later, so the matrix is captured by value. They also hold a plain pointer
    // to the label, which must still exist when the renderer gets to the command.
    _drawCommand.func = [this, transform] { drawLetters(transform); };
    _drawCommand.describe = [this, transform](FrameSignature& signature) { describeLetters(transform, signature); };
    renderer->addCommand(&_drawCommand);
}

namespace {

// Brings letter sprites up to date before their quads are drawn. Page batches among the children
// have a tag of -1 and are skipped.
void updateLetterTransforms(SpriteBatchNode* batch) {
    const Vector<Node*>& children = batch->getChildren();
    for (std::size_t i = 0; i < children.size(); ++i) {
        Node* child = children.at(i);
        if (child->getTag() >= 0) child->updateTransform();
    }
}

}  // namespace

// Walks the draw steps in order and reports each to steps. drawLetters and describeLetters share
// this walk so that the signature covers the same steps as the drawing; a new uniform or pass
// belongs here, not in one of the two.
void Label::stepLetters(const Mat4& transform, LetterSteps& steps) {
    if (_letterBatches.size() <= 1 && (_textureAtlas == nullptr || _textureAtlas->getTotalQuads() == 0)) return;
    GLProgram* program = getGLProgram();
    if (program == nullptr) return;
    steps.begin(program, _blendFunc);

    if (_kind == LabelKind::TRUE_TYPE && _textColorLocation >= 0) {
        steps.uniform(program, _textColorLocation, _textColorF);
    }
    if ((_effect == TextEffect::OUTLINE || _effect == TextEffect::GLOW) && _effectColorLocation >= 0) {
        steps.uniform(program, _effectColorLocation, _effectColorF);
    }
    if (_shadowEnabled && _shadowBlurRadius <= 0) {
        // The shadow is the letters again, in the shadow's colour and at its
        // offset; the letters' own colour is put back after.
        const Color3B ownColor = _realColor;
        const std::uint8_t ownOpacity = _displayedOpacity;
        // Set before setColor, because updateColor writes _displayedOpacity into the quads. A
        // shadow opacity of 0.5 on a label at 200 gives 100. The restoring lines below follow the
        // same order for the same reason.
        _displayedOpacity = static_cast<std::uint8_t>(_shadowOpacity * static_cast<float>(ownOpacity));
        setColor(_shadowColor);
        for (SpriteBatchNode* batch : _letterBatches) updateLetterTransforms(batch);
        for (SpriteBatchNode* batch : _letterBatches) {
            if (batch->getTextureAtlas() != nullptr) steps.letters(program, _shadowTransform, batch->getTextureAtlas());
        }
        _displayedOpacity = ownOpacity;
        setColor(ownColor);
    }

    // Needed again after a shadow pass, which updated the same sprites while the shadow's colour
    // was set.
    for (SpriteBatchNode* batch : _letterBatches) updateLetterTransforms(batch);
    for (SpriteBatchNode* batch : _letterBatches) {
        if (batch->getTextureAtlas() != nullptr) steps.letters(program, transform, batch->getTextureAtlas());
    }
}

void Label::drawLetters(const Mat4& transform) {
    class Draw : public LetterSteps {
    public:
        void begin(GLProgram* program, const BlendFactors& blend) override {
            program->use();
            GLStateCache::blendFunc(blend.src, blend.dst);
        }
        void uniform(GLProgram* program, GLint location, const Color4F& value) override {
            program->setUniformFloat4(location, value.r, value.g, value.b, value.a);
        }
        void letters(GLProgram* program, const Mat4& at, TextureAtlas* atlas) override {
            program->setUniformsForBuiltins(at);
            atlas->drawQuads();
        }
    } draw;
    stepLetters(transform, draw);
}

// Feeds the signature what drawLetters would send to the GPU: program, blend function, uniforms,
// matrices and quads. Like drawing, it recolours the quads for the shadow and puts them back.
void Label::describeLetters(const Mat4& transform, FrameSignature& signature) {
    class Describe : public LetterSteps {
    public:
        explicit Describe(FrameSignature& signature) : _signature(signature) {}
        void begin(GLProgram* program, const BlendFactors& blend) override {
            _signature.addProgram(program);
            _signature.add(blend);
        }
        void uniform(GLProgram*, GLint location, const Color4F& value) override {
            _signature.add(location);
            _signature.add(value);
        }
        void letters(GLProgram* program, const Mat4& at, TextureAtlas* atlas) override {
            _signature.add(at);
            atlas->describe(_signature);
            // Where these letters draw, from the quads and transform drawn.
            Rect area;
            if (quadBounds(atlas->getQuads(), static_cast<std::size_t>(std::max<ssize_t>(atlas->getTotalQuads(), 0)),
                           placement(program, at), area)) {
                _signature.addArea(area);
            } else {
                // When no bounds can be worked out, the whole window is named, so that the area is
                // never reported too small.
                _signature.addWholeWindow();
            }
        }

    private:
        FrameSignature& _signature;
    } describe(signature);
    stepLetters(transform, describe);
}

// --- Colour ---

void Label::updateColor() {
    if (_textureAtlas == nullptr) return;
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // For premultiplied colours the channels are scaled by the opacity: red 200 at opacity 128
    // becomes 200 * 128 / 255 = 100. The products are computed as int, so they do not overflow a
    // byte.
    if (_opacityModifiesRGB) {
        color.r = static_cast<std::uint8_t>(color.r * _displayedOpacity / 255);
        color.g = static_cast<std::uint8_t>(color.g * _displayedOpacity / 255);
        color.b = static_cast<std::uint8_t>(color.b * _displayedOpacity / 255);
    }
    // Covers the quads of all pages, since a text may spread over several. alignText calls this
    // last because freshly inserted quads do not yet carry the label's colour.
    for (SpriteBatchNode* batch : _letterBatches) {
        TextureAtlas* atlas = batch->getTextureAtlas();
        if (atlas == nullptr) continue;
        Quad* quads = atlas->getQuads();
        const ssize_t count = atlas->getTotalQuads();
        for (ssize_t i = 0; i < count; ++i) {
            Quad quad = quads[i];
            quad.bl.color = color;
            quad.br.color = color;
            quad.tl.color = color;
            quad.tr.color = color;
            atlas->updateQuad(quad, i);
        }
    }
}

void Label::updateDisplayedColor(const Color3B& parentColor) {
    // The label's own colour is scaled by the parent's: 128 under a parent of 128 gives 64. The
    // quads must be recoloured after this, as updateColor reads the displayed values.
    _displayedColor.r = static_cast<std::uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<std::uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<std::uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_textSprite != nullptr) {
        _textSprite->updateDisplayedColor(_displayedColor);
        if (_shadowSprite != nullptr) _shadowSprite->updateDisplayedColor(_displayedColor);
    }
}

void Label::updateDisplayedOpacity(std::uint8_t parentOpacity) {
    _displayedOpacity = static_cast<std::uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    // System font text is drawn by sprites rather than quads, so they receive the result
    // separately. The shadow sprite is considered only together with a text sprite.
    if (_textSprite != nullptr) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowSprite != nullptr) _shadowSprite->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Label::setOpacityModifyRGB(bool value) {
    _opacityModifiesRGB = value;
    const Vector<Node*>& children = getChildren();
    for (std::size_t i = 0; i < children.size(); ++i) children.at(i)->setOpacityModifyRGB(value);
    if (_quadTemplate != nullptr) _quadTemplate->setOpacityModifyRGB(true);
}

bool Label::isOpacityModifyRGB() const { return _opacityModifiesRGB; }

}  // namespace engine
