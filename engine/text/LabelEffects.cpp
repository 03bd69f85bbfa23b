// Label effects (outline, glow, shadow), the shader each effect draws with,
// the text colour, and the system-font path, where the platform renders the
// whole text into one texture shown by a child sprite.
#include <cstdint>

#include "engine/core/RefPtr.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLProgramState.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureAtlas.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/text/FontAtlasCache.h"
#include "engine/text/Label.h"

namespace engine {

namespace {

// Maps each byte channel to the 0 to 1 range: 255 becomes 1 and 51 becomes 0.2.
Color4F toColor4F(const Color4B& color) {
    return Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

}  // namespace

// Chooses the program from _effect, _useDistanceField and _useA8Shader, then looks up the uniform
// locations in it. Locations belong to one program, so this has to run again after any of those
// three changes.
void Label::updateShaderProgram() {
    const char* name = nullptr;
    switch (_effect) {
        case TextEffect::NONE:
            // The distance field takes precedence: the A8 flag counts only when no distance field
            // is in use.
            name = _useDistanceField ? GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL
                   : _useA8Shader    ? GLProgram::SHADER_NAME_LABEL_NORMAL
                                     : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
            break;
        case TextEffect::OUTLINE: name = GLProgram::SHADER_NAME_LABEL_OUTLINE; break;
        case TextEffect::GLOW:
            // Without a distance field there is nothing to glow from: the
            // program stays as it is.
            if (_useDistanceField) name = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
            break;
        default: return;
    }
    if (name != nullptr) setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(name));
    GLProgram* program = getGLProgram();
    if (program == nullptr) return;
    // Only the outline and glow programs are asked for the effect colour; under other effects the
    // stored location keeps its earlier value and must not be relied on.
    if (_effect == TextEffect::OUTLINE || (_effect == TextEffect::GLOW && _useDistanceField)) {
        _effectColorLocation = program->getUniformLocation("u_effectColor");
    }
    _textColorLocation = program->getUniformLocation("u_textColor");
}

// Both forms are kept in step: the bytes feed the system-font definition and the colour check in
// visitSystemFontSprites, the floats are the same colour in 0 to 1.
void Label::setTextColor(const Color4B& color) {
    _textColor = color;
    _textColorF = toColor4F(color);
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    _effectColor = outlineColor;
    _effectColorF = toColor4F(outlineColor);
    // A size below 1, such as the default -1, only replaces the stored effect colour; the effect,
    // the size and the layout stay as they were.
    if (outlineSize < 1) return;
    _outlineSize = outlineSize;
    // A TrueType outline is part of the font configuration, so a new size means a new font setup.
    // A copy is edited, leaving _ttfConfig with the old settings when setTTFConfig is called.
    if (_kind == LabelKind::TRUE_TYPE && _ttfConfig.outline != outlineSize) {
        TTFConfig config = _ttfConfig;
        config.outline = outlineSize;
        setTTFConfig(config);
        updateShaderProgram();
    }
    _effect = TextEffect::OUTLINE;
    _contentDirty = true;
}

void Label::enableGlow(const Color4B& glowColor) {
    if (_kind != LabelKind::TRUE_TYPE) return;
    // A font already using a distance field is kept. Otherwise the switch also clears the font's
    // outline.
    if (!_ttfConfig.distanceField) {
        TTFConfig config = _ttfConfig;
        config.distanceField = true;
        config.outline = 0;
        setTTFConfig(config);
        _contentDirty = true;
    }
    _effect = TextEffect::GLOW;
    _effectColor = glowColor;
    _effectColorF = toColor4F(glowColor);
    // Comes last because the choice of program reads the effect set just above.
    updateShaderProgram();
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int /*blurRadius*/) {
    _shadowDirty = true;
    _shadowEnabled = true;
    _shadowColor = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a / 255.0f;
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The offset is stored already multiplied by the content scale: (2, -2) at scale 2 becomes (4,
    // -4). Later uses must not scale it again.
    _shadowOffset = Size(offset.width * scale, offset.height * scale);
    _shadowBlurRadius = 0;
    // Sprites already on screen are updated in place; otherwise visitSystemFontSprites applies the
    // stored values when it creates the shadow. The opacities multiply: an alpha of 128 under a
    // displayed opacity of 200 gives 100.
    if (_textSprite != nullptr && _shadowSprite != nullptr) {
        _shadowSprite->setColor(_shadowColor);
        _shadowSprite->setOpacity(static_cast<std::uint8_t>(_shadowOpacity * _displayedOpacity));
        _shadowSprite->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
    }
}

// Ends the shadow as well as the outline or glow. The effect is cleared before the shader is
// chosen, so the plain program for the current font is picked.
void Label::disableEffect() {
    // Only a TrueType font carries the outline in its glyphs; any other
    // label keeps its font and simply stops drawing the effect.
    if (_effect == TextEffect::OUTLINE && _kind == LabelKind::TRUE_TYPE) {
        TTFConfig config = _ttfConfig;
        config.outline = 0;
        setTTFConfig(config);
    }
    _effect = TextEffect::NONE;
    updateShaderProgram();
    _contentDirty = true;
    _shadowEnabled = false;
    if (_shadowSprite != nullptr) {
        removeChild(_shadowSprite, true);
        // The pointer is cleared along with the child, so no later visit or setter reaches the
        // removed sprite, and enabling the shadow again builds a new one.
        _shadowSprite = nullptr;
    }
}

void Label::setSystemFontName(const std::string& systemFont) {
    if (systemFont == _systemFontName) return;
    _systemFontName = systemFont;
    // From here drawsWithSystemFont answers true even while a font atlas is still held, for as
    // long as the flag stays set.
    _systemFontDirty = true;
}

void Label::setSystemFontSize(float fontSize) {
    if (fontSize == _systemFontSize) return;
    _systemFontSize = fontSize;
    _systemFontDirty = true;
}

// Once a definition is set, systemFontDefinition returns it whole, and the label's own font name,
// size, alignment and box no longer enter into it.
void Label::setFontDefinition(const FontDefinition& fontDefinition) {
    _fontDefinition = fontDefinition;
    if (fontDefinition.shadow.enabled) {
        // The shadow is taken out of the stored definition and handed to the label, which draws it
        // as a separate sprite; left in, it would also be requested as part of the text's texture.
        // An opacity of 0.5 is passed on as alpha 127.
        _fontDefinition.shadow.enabled = false;
        enableShadow(Color4B(0, 0, 0, static_cast<std::uint8_t>(fontDefinition.shadow.opacity * 255)),
                     fontDefinition.shadow.offset, static_cast<int>(fontDefinition.shadow.blur));
    }
    _fontDefinitionSet = true;
}

void Label::setBlendFunc(const BlendFactors& blendFunc) {
    SpriteBatchNode::setBlendFunc(blendFunc);
    // Remembered so that text and shadow sprites created later also receive the blend function.
    _blendFuncDirty = true;
    if (_textSprite != nullptr) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowSprite != nullptr) _shadowSprite->setBlendFunc(blendFunc);
    }
}

// --- System font ---

void Label::switchToSystemFont() {
    if (_atlas != nullptr) {
        // Starts at 1 because entry 0 is the label itself; only the batches of further pages are
        // children to remove.
        for (std::size_t i = 1; i < _letterBatches.size(); ++i) Node::removeChild(_letterBatches[i], true);
        _letterBatches.assign(1, this);
        if (_textureAtlas != nullptr) _textureAtlas->removeAllQuads();
        releaseFontAtlas();
    }
    _contentDirty = true;
    _systemFontDirty = false;
}

FontDefinition Label::systemFontDefinition() const {
    // The flag decides, not the contents of _fontDefinition, since makeSystemFontContent also
    // stores derived definitions there.
    if (_fontDefinitionSet) return _fontDefinition;
    FontDefinition definition;
    definition.fontName = _systemFontName;
    // The cast drops the fraction: a size of 12.7 is requested as 12.
    definition.fontSize = static_cast<int>(_systemFontSize);
    definition.hAlignment = _hAlignment;
    definition.vAlignment = _vAlignment;
    definition.dimensions = Size(static_cast<float>(_boxWidth), static_cast<float>(_boxHeight));
    definition.fillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
    definition.shadow.enabled = false;
    // An outline on system-font text becomes the definition's stroke, so the platform draws it
    // into the texture.
    if (_effect == TextEffect::OUTLINE && _outlineSize >= 1) {
        definition.stroke.enabled = true;
        definition.stroke.size = static_cast<float>(_outlineSize);
        definition.stroke.color = Color3B(_effectColor.r, _effectColor.g, _effectColor.b);
    }
    return definition;
}

bool Label::drawsWithSystemFont() const { return _systemFontDirty || _atlas == nullptr; }

void Label::makeSystemFontContent() {
    // The definition is stored first: makeSystemFontSprite renders with it, and
    // visitSystemFontSprites later compares its fill colour with the text colour.
    _fontDefinition = systemFontDefinition();
    makeSystemFontSprite();
}

// Assigns _textSprite without removing an earlier one, so any previous text sprite has to be
// detached before the call.
void Label::makeSystemFontSprite() {
    _kind = LabelKind::SYSTEM_FONT;
    // The text drawn ahead when it was asked for, else drawn now.
    TextureCache* cache = Director::getInstance()->getTextureCache();
    RefPtr<Texture2D> texture;
    if (cache != nullptr) {
        texture = cache->textureForText(_utf8Text, _fontDefinition);
    } else {
        texture = RefPtr<Texture2D>::adopt(new (std::nothrow) Texture2D());
        // A texture that fails to initialise is dropped here, so both branches report failure as
        // null.
        if (texture != nullptr && !texture->initWithString(_utf8Text.c_str(), _fontDefinition)) texture = nullptr;
    }
    if (texture == nullptr) {
        // Nothing to show (no text, or no font on this machine).
        Node::setContentSize(Size::ZERO);
        return;
    }
    _textSprite = Sprite::createWithTexture(texture.get());
    if (_textSprite == nullptr) return;
    _textSprite->setAnchorPoint(Vec2::ZERO);
    // The label takes the size of the rendered text, and the zero anchor puts the sprite's
    // lower-left corner on the label's origin.
    Node::setContentSize(_textSprite->getContentSize());
    if (_blendFuncDirty) _textSprite->setBlendFunc(_blendFunc);
    Node::addChild(_textSprite, 0, -1);
    // The sprite joins after the label's displayed colour and opacity were worked out, so it is
    // given them by hand.
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::visitSystemFontSprites(Renderer* renderer, std::uint32_t flags) {
    const Color3B& fill = _fontDefinition.fillColor;
    const bool sameColour =
        fill.r == _textColor.r && fill.g == _textColor.g && fill.b == _textColor.b && _textColor.a == 255;
    // The fill colour is baked into the texture, so changing red text to blue needs new content,
    // not just a tint. This runs before the shadow is created, as that borrows the text sprite's
    // texture.
    if (!sameColour) updateContent();

    if (_shadowEnabled && _shadowSprite == nullptr && _textSprite != nullptr) {
        _shadowSprite = Sprite::createWithTexture(_textSprite->getTexture());
        if (_shadowSprite != nullptr) {
            if (_blendFuncDirty) _shadowSprite->setBlendFunc(_blendFunc);
            _shadowSprite->setAnchorPoint(Vec2::ZERO);
            _shadowSprite->setColor(_shadowColor);
            _shadowSprite->setOpacity(static_cast<std::uint8_t>(_shadowOpacity * _displayedOpacity));
            _shadowSprite->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
            Node::addChild(_shadowSprite, 0, -1);
        }
    }
    // The shadow is visited first so that the text is drawn over it.
    if (_shadowSprite != nullptr) _shadowSprite->visit(renderer, _modelViewTransform, flags);
    if (_textSprite != nullptr) _textSprite->visit(renderer, _modelViewTransform, flags);
}

}  // namespace engine
