/*
 * Declares a container that is both a widget in the tree and the LayoutProtocol that a layout
 * manager works on. A manager reads the area size and the children through that interface and sets
 * the children's positions itself. Clipping, background and focus settings live in the same
 * object, next to the render commands and the graphics state saved for drawing. A new layout
 * starts neutral: absolute type, no clipping, no background colour, and both dirty flags set.
 */
#pragma once

#include <functional>
#include <string>

#include "engine/core/RefPtr.h"
#include "engine/render/CustomCommand.h"
#include "engine/render/GL.h"
#include "engine/render/GroupCommand.h"
#include "engine/widgets/LayoutManager.h"
#include "engine/widgets/Widget.h"

namespace engine {
class DrawNode;
class LayerColor;
class LayerGradient;
}  // namespace engine

namespace engine::ui {

// The container widget: clips its children by stencil or scissor, draws a
// colour, gradient or image background, arranges its child widgets by
// layout type and hands focus between them by direction.
class Layout : public Widget, public LayoutProtocol {
public:
    enum class Type { ABSOLUTE = 0, VERTICAL = 1, HORIZONTAL = 2, RELATIVE = 3 };
    enum class ClippingType { STENCIL = 0, SCISSOR = 1 };
    enum class BackGroundColorType { NONE = 0, SOLID = 1, GRADIENT = 2 };
    enum class TextureResType { LOCAL = 0, PLIST = 1 };

    static Layout* create();
    ~Layout() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Widget::addChild;
    // Declaring addChild here hides the base overloads of that name, which the using declaration
    // above makes visible again.
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void onSizeChanged() override;
    Widget* findNextFocus(FocusDirection direction, Widget* current) override;
    Widget* createBlank() override;
    void copyOwnProperties(Widget* model) override;
    std::string getDescription() const override;

    virtual void setClippingEnabled(bool enabled);
    // clipsChildren() reads the field directly, so a subclass that overrides this getter does not
    // change what clipsChildren() reports.
    virtual bool isClippingEnabled() const { return _clippingEnabled; }
    // The type also decides which layout parameter a child needs: the linear managers read
    // LinearLayoutParameter and the relative one RelativeLayoutParameter. A child carrying the
    // other kind is skipped and stays where it is.
    virtual void setLayoutType(Type type);
    virtual Type getLayoutType() const { return _layoutType; }
    void applyLayout() override;
    LayoutManager* createLayoutManager() override;
    // The managers place children in a space that runs from (0, 0) at the bottom left to this size
    // at the top right.
    Size getLayoutAreaSize() const override;
    // Handed out by reference. The managers copy the vector before they move widgets, so their
    // walk does not depend on it staying unchanged.
    const Vector<Node*>& getLayoutChildren() const override;

    void setClippingType(ClippingType type);
    ClippingType getClippingType() const { return _clippingType; }
    // Borrowed pointer: the RefPtr member keeps the reference, and the result is null while no
    // stencil is set.
    DrawNode* getClippingStencil() const { return _clippingStencil.get(); }

    void setBackGroundImage(const std::string& name, TextureResType type = TextureResType::LOCAL);
    void setBackGroundImageCapInsets(const Rect& capInsets);
    void setBackGroundImageScale9Enabled(bool enabled);
    void setBackGroundColorType(BackGroundColorType type);
    void setBackGroundColor(const Color3B& color);
    void setBackGroundColorOpacity(std::uint8_t opacity);
    void setBackGroundColorVector(const Vec2& vector);
    void setBackGroundGradientColors(const Color3B& start, const Color3B& end);
    LayerColor* getColorLayer() const { return _colorLayer; }
    LayerGradient* getGradientLayer() const { return _gradientLayer; }

    const Rect& computeClippingRect();
    Layout* getClippingParent() const { return _clippingParent; }
    // A manager passes over a widget whose layout parameter is missing or of another kind, so a
    // child needs a matching one before it can be arranged.
    void ensureChildParameter(Widget* widget);
    bool isLayoutDirty() const { return _layoutDirty; }

    // Focus between children.
    void setLoopFocus(bool loop) { _loopFocus = loop; }
    bool isLoopFocus() const { return _loopFocus; }
    // Empty until someone sets it. Calling an empty std::function throws, so it has to be tested
    // before use.
    std::function<int(FocusDirection, Widget*)> onPassFocusToChild;

    // The stencil layer of the layout being drawn now; -1 outside.
    static int currentStencilLayer();

protected:
    Layout() = default;

    bool isLayoutWidget() const override { return true; }
    bool clipsChildren() const override { return _clippingEnabled; }

private:
    void afterAddingChild(Node* child);
    void setStencilClippingSize();
    void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags);
    void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags);
    void onBeforeVisitStencil();
    void onAfterDrawStencil();
    void onAfterVisitStencil();
    void onBeforeVisitScissor();
    void onAfterVisitScissor();
    void addBackGroundImage();
    void removeBackGroundImage();
    void applyBackGroundImage();

    Widget* findNextFocusBounded(FocusDirection direction, Widget* current);
    Widget* passFocusToChild(FocusDirection direction, Widget* current);
    void chooseChildSearch(FocusDirection direction, Widget* base);
    int findNearestChildIndex(FocusDirection direction, Widget* base);
    int findFarthestChildIndex(FocusDirection direction, Widget* base);
    float nearestDistance(Widget* base);
    float farthestDistance(Widget* base);
    Widget* focusNextChild(FocusDirection direction, Widget* current);
    Widget* focusPreviousChild(FocusDirection direction, Widget* current);
    Widget* focusChildInTurn(FocusDirection direction, Widget* current, bool forward);
    Widget* edgeRule(Widget* edge, Widget* loopingCandidate, FocusDirection direction, bool* applied);
    Widget* fallbackFocus(Widget* current);
    Widget* takeFocus(Widget* child, FocusDirection direction, Widget* current);
    Widget* childWidgetFrom(int index, bool forward, int* foundIndex);
    bool hasFocusEnabledChild() const;
    int childIndex(Widget* widget) const;

    bool _clippingEnabled = false;
    ClippingType _clippingType = ClippingType::STENCIL;
    // The one counted reference among the node pointers here. The layers, the background image and
    // the clipping parent are raw pointers, which do not keep their nodes alive.
    RefPtr<DrawNode> _clippingStencil;
    Rect _clippingRect;
    Layout* _clippingParent = nullptr;
    // Starts set because _clippingRect holds no computed rectangle yet.
    bool _clippingRectDirty = true;
    bool _layoutDirty = true;
    Type _layoutType = Type::ABSOLUTE;

    BackGroundColorType _colorType = BackGroundColorType::NONE;
    Color3B _backgroundColor = Color3B(255, 255, 255);
    Color3B _gradientStartColor = Color3B(255, 255, 255);
    Color3B _gradientEndColor = Color3B(255, 255, 255);
    // Points straight down, since y grows upwards in layout space.
    Vec2 _gradientVector = Vec2(0.0f, -1.0f);
    std::uint8_t _backgroundOpacity = 255;
    LayerColor* _colorLayer = nullptr;
    LayerGradient* _gradientLayer = nullptr;
    Node* _backgroundImage = nullptr;
    std::string _backgroundImageFile;
    TextureResType _backgroundImageResourceType = TextureResType::LOCAL;
    bool _backgroundScale9Enabled = false;
    Rect _backgroundImageCapInsets;
    Size _backgroundImageTextureSize;
    Color3B _backgroundImageColor = Color3B(255, 255, 255);
    std::uint8_t _backgroundImageOpacity = 255;

    // GL stencil and depth-write state found before a stencil visit.
    GLboolean _savedStencilTest = GL_FALSE;
    // The initial values match those of a new GL context. The saved state belongs to the object,
    // so a nested layout does not overwrite what its parent saved.
    GLuint _savedStencilWriteMask = ~0u;
    // The function, reference and value mask belong together: glStencilFunc sets the three in one
    // call, so a restore needs them all.
    GLenum _savedStencilFunc = GL_ALWAYS;
    GLint _savedStencilRef = 0;
    GLuint _savedStencilValueMask = ~0u;
    // The same holds for these three operations, which glStencilOp takes together.
    GLenum _savedStencilFail = GL_KEEP;
    GLenum _savedStencilPassDepthFail = GL_KEEP;
    GLenum _savedStencilPassDepthPass = GL_KEEP;
    GLboolean _savedDepthWriteMask = GL_TRUE;
    GLuint _maskLayerBits = 0;

    // The enclosing scissor, put back after this layout's children.
    bool _scissorWasEnabled = false;
    // Goes with _scissorWasEnabled: without an enclosing scissor there is no rectangle to put
    // back.
    Rect _savedScissorRect;

    GroupCommand _groupCommand;
    CustomCommand _beforeVisitStencil;
    CustomCommand _afterDrawStencil;
    CustomCommand _afterVisitStencil;
    CustomCommand _beforeVisitScissor;
    CustomCommand _afterVisitScissor;

    bool _loopFocus = false;
    bool _passFocusToChildren = true;
    bool _focusPassing = false;
};

}  // namespace engine::ui
