#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Device.h"
#include "engine/core/Geometry.h"
#include "engine/core/Mat4.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Types.h"
#include "engine/core/Vec2.h"
#include "engine/render/CustomCommand.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontFreeType.h"
#include "engine/text/LabelProtocol.h"
#include "engine/text/LabelTypes.h"

namespace engine {

class FontAtlas;
class FrameSignature;
class GLProgram;
class TextureAtlas;
class Sprite;
class Texture2D;
class EventListenerCustom;

// Where one UTF-16 unit of a glyph label's text was laid out.
struct LetterPlacement {
    LetterDefinition definition;  // valid false for line feeds and missing glyphs
    Vec2 position;                // top-left corner of the letter quad, points
    Size contentSize;             // the definition's width and height
    int atlasIndex = 0;           // the quad's index in its page batch
};

// The node that shows text. Glyph labels (TrueType, bitmap and
// character-map fonts) draw one quad per letter, cut from the font atlas's
// pages: the label is the batch of page 0 and adds a child batch per
// further page; quads go in through one reusable sprite, so no node exists
// per letter unless getLetter asks for one. System-font labels show the
// whole text rendered by the platform into one texture, on a child sprite.
// Layout and drawing are brought up to date lazily, at the next visit or
// size query.
//
// The order of the virtual operations is part of the interface.
class Label : public SpriteBatchNode, public LabelProtocol {
public:
    // An empty label, left and top aligned, without a font: it draws with
    // the system font until a font is set.
    static Label* create();
    static Label* createWithSystemFont(const std::string& text, const std::string& fontName, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // Null when the .fnt file cannot be used.
    static Label* createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    // Null when the font file cannot be used.
    static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& plistFile);

    ~Label() override;

    // --- Node and batch-node operations ---

    // "<Label | Tag = %d, Label = '%s'>".
    std::string getDescription() const override;
    // Distance-field labels keep their font scale folded into the node
    // scale; these read and write the scale without it.
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    using Node::setScale;
    // Brings a pending font switch and layout up to date first.
    const Size& getContentSize() const override;
    // Children are the label's own business: nothing is added from outside.
    using SpriteBatchNode::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void sortAllChildren() override;
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Node::visit;
    Rect getBoundingBox() const override;
    void updateDisplayedOpacity(std::uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;
    void setBlendFunc(const BlendFactors& blendFunc) override;

protected:
    void updateColor() override;

public:
    // --- Label operations ---

    // False (and the label reset) when the font cannot be loaded.
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _ttfConfig; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFontName; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }

    void setString(const std::string& text) override;
    const std::string& getString() const override { return _utf8Text; }

    virtual void setTextColor(const Color4B& color);
    // The blur radius is not supported: shadows are always sharp.
    virtual void enableShadow(const Color4B& shadowColor = Color4B(0, 0, 0, 255), const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    // TrueType labels only: switches the font to a distance field.
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();

    virtual void updateContent();
    // A sprite standing for the letter at index (created on first use and
    // then returned again), or null for system-font text, line feeds and
    // indexes past the laid-out letters.
    virtual Sprite* getLetter(int letterIndex);
    virtual void setFontDefinition(const FontDefinition& fontDefinition);
    // Takes the caller's reference to atlas (given back to the font-atlas
    // cache when the label lets go of it).
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    virtual void alignText();
    virtual void updateShaderProgram();

    // --- Non-virtual operations ---

    void setDimensions(unsigned int width, unsigned int height);
    const Size& getDimensions() const { return _dimensions; }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    // Lines longer than this many points break (0: only at line feeds).
    void setMaxLineWidth(unsigned int maxLineWidth);

    int getStringLength() const { return static_cast<int>(_utf16Text.size()); }
    int getStringNumLines() const;
    LabelKind getLabelKind() const { return _kind; }
    TextEffect getLabelEffectType() const { return _effect; }
    const Color4B& getEffectColor() const { return _effectColor; }
    const std::string& getBMFontFilePath() const { return _bmFontFile; }
    FontAtlas* getFontAtlas() const { return _atlas; }
    float getFontScale() const { return _fontScale; }
    bool isShadowEnabled() const { return _shadowEnabled; }

    // Read by the layout and by tests.
    const std::vector<LetterPlacement>& getPlacements() const { return _placements; }
    int getLetterCount() const { return _letterCount; }
    float getLineHeight() const { return _lineHeight; }
    const std::vector<SpriteBatchNode*>& getLetterBatches() const { return _letterBatches; }
    Sprite* getTextSprite() const { return _textSprite; }
    Sprite* getShadowSprite() const { return _shadowSprite; }
    const FontDefinition& getFontDefinition() const { return _fontDefinition; }
    // Whether the label's text is drawn by the system font (no font atlas),
    // and the definition it is drawn with as the label stands now: what a
    // text drawn ahead for this label must be asked for with.
    bool drawsWithSystemFont() const;
    FontDefinition systemFontDefinition() const;
    bool isContentDirty() const { return _contentDirty; }

protected:
    friend class LabelLayout;

    Label(FontAtlas* atlas = nullptr, TextHAlignment hAlignment = TextHAlignment::LEFT,
          TextVAlignment vAlignment = TextVAlignment::TOP, bool useDistanceField = false, bool useA8Shader = false);

    // Back to an empty system-font label in "Helvetica" 12.
    void reset();
    void countLines();
    void loadKerningAmounts();
    void rebuildQuads();
    void refreshLetterSprites();
    bool storeLetterInfo(const Vec2& position, const LetterDefinition& definition, int letterIndex);
    void storeEmptyLetterInfo(int letterIndex);
    // What the letters' draw does, step by step: drawn, or described for
    // the frame's signature by the same steps (so the two cannot part).
    class LetterSteps {
    public:
        virtual ~LetterSteps() = default;
        virtual void begin(GLProgram* program, const BlendFactors& blend) = 0;
        virtual void uniform(GLProgram* program, GLint location, const Color4F& value) = 0;
        virtual void letters(GLProgram* program, const Mat4& transform, TextureAtlas* atlas) = 0;
    };
    void stepLetters(const Mat4& transform, LetterSteps& steps);
    void drawLetters(const Mat4& transform);
    void describeLetters(const Mat4& transform, FrameSignature& signature);
    void switchToSystemFont();
    void makeSystemFontSprite();
    // The system-font step of updateContent: the definition, then the sprite.
    void makeSystemFontContent();
    void visitSystemFontSprites(Renderer* renderer, std::uint32_t flags);
    void releaseFontAtlas();
    // A font's atlas as it came from the atlas cache: the label's from now
    // on, of that kind; none (the font could not be made) resets the label.
    bool takeFontAtlas(FontAtlas* atlas, LabelKind kind, bool distanceFieldEnabled = false, bool useA8Shader = false);
    void onAtlasPurged(FontAtlas* atlas);

    std::string _bmFontFile;
    bool _opacityModifiesRGB = false;
    bool _contentDirty = false;
    bool _systemFontDirty = false;
    std::string _systemFontName = "Helvetica";
    float _systemFontSize = 12;
    LabelKind _kind = LabelKind::SYSTEM_FONT;
    std::vector<SpriteBatchNode*> _letterBatches;  // [0] is the label; the others are children
    FontAtlas* _atlas = nullptr;                   // held through the font-atlas cache
    std::vector<LetterPlacement> _placements;
    TTFConfig _ttfConfig;
    std::string _ttfCustomText;     // what _ttfConfig.customText points at
    Sprite* _textSprite = nullptr;  // a child
    FontDefinition _fontDefinition;
    bool _fontDefinitionSet = false;
    RefPtr<Sprite> _quadTemplate;
    Rect _quadRect;
    int _letterCount = 0;
    float _lineHeight = 0;
    int* _kerningAmounts = nullptr;  // owned, one per UTF-16 unit
    int _kerningCount = 0;
    unsigned int _maxLineWidth = 0;
    Size _dimensions;
    unsigned int _boxWidth = 0;
    unsigned int _boxHeight = 0;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;
    int _lineCount = -1;
    std::u16string _utf16Text;
    std::string _utf8Text;
    float _fontScale = 1;
    bool _useDistanceField = false;
    bool _useA8Shader = false;
    TextEffect _effect = TextEffect::NONE;
    Color4B _effectColor;
    Color4F _effectColorF{0, 0, 0, 1};
    int _effectColorLocation = -1;
    int _textColorLocation = -1;
    CustomCommand _drawCommand;
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    int _shadowBlurRadius = 0;
    Mat4 _shadowTransform;
    Color3B _shadowColor;
    float _shadowOpacity = 0;
    Sprite* _shadowSprite = nullptr;  // a child
    int _outlineSize = 0;
    Color4B _textColor{255, 255, 255, 255};
    Color4F _textColorF{1, 1, 1, 1};
    bool _blendFuncDirty = false;
    bool _insideBounds = true;
    EventListenerCustom* _purgeListener = nullptr;
    bool _updatingContent = false;  // size queries during a rebuild read the size as it stands

private:
    Label(const Label&) = delete;
    Label& operator=(const Label&) = delete;
};

}  // namespace engine
