/*
 * Places the child widgets of a layout in coordinates that start at the bottom left, with y
 * growing upwards. The two linear managers walk the children once and carry a boundary from one
 * widget to the next, so child order decides the result. The relative manager gathers its widgets
 * first and then makes repeated passes, because a widget can be positioned against a sibling that
 * comes later in the list. It keeps its working state in members, so one instance cannot arrange
 * two layouts at the same time.
 */
#include "engine/widgets/LayoutManager.h"

#include "engine/widgets/Widget.h"

namespace engine::ui {

namespace {
template <typename T>
T* createAutoreleased() {
    // The derived struct has a public constructor that may call a protected one of T, which a
    // plain new T() here could not. autorelease() gives the first reference to the pool, so a
    // caller that keeps the manager must retain it.
    struct Public : T {};
    auto* manager = new Public();
    manager->autorelease();
    return manager;
}

// Null when the widget has no layout parameter or one of another kind. Callers that use the result
// unchecked rely on applyLayout() having filtered the widgets.
RelativeLayoutParameter* relativeParameter(Widget* widget) {
    return dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
}

// Calls fn with each child of the layout that is a widget with a layout
// parameter of that kind, in child order. It walks a copy of the children,
// which keeps them alive while they are placed.
template <typename Parameter, typename Fn>
void forEachWidgetWith(LayoutProtocol* layout, Fn fn) {
    const Vector<Node*> children = layout->getLayoutChildren();
    for (Node* child : children) {
        auto* widget = dynamic_cast<Widget*>(child);
        auto* parameter = widget != nullptr ? dynamic_cast<Parameter*>(widget->getLayoutParameter()) : nullptr;
        if (parameter != nullptr) fn(widget, parameter);
    }
}
}  // namespace

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
    return createAutoreleased<LinearVerticalLayoutManager>();
}

// Stacks widgets downwards from the top edge. In an area 100 high, a widget 20 high with anchor y
// 0.5 and a top margin of 5 gets y = 100 - 10 - 5 = 85 and spans 75 to 95. With a bottom margin of
// 5 the next widget starts from 70. Nothing stops the boundary at zero, so widgets that do not fit
// run on below the area.
void LinearVerticalLayoutManager::applyLayout(LayoutProtocol* layout) {
    const Size area = layout->getLayoutAreaSize();
    float topBoundary = area.height;
    forEachWidgetWith<LinearLayoutParameter>(layout, [&](Widget* widget, LinearLayoutParameter* parameter) {
        const Vec2 anchor = widget->getAnchorPoint();
        const Size size = widget->getContentSize();
        float x;
        switch (parameter->getGravity()) {
            // A position is that of the anchor point, so the wanted edge has to be converted.
            // Centred in a width of 200, a widget 40 wide with anchor x 0 gets 100 - 40 * 0.5 = 80
            // and covers 80 to 120.
            case LinearLayoutParameter::RIGHT: x = area.width - (1.0f - anchor.x) * size.width; break;
            case LinearLayoutParameter::CENTER_HORIZONTAL:
                x = area.width / 2.0f - size.width * (0.5f - anchor.x);
                break;
            default: x = anchor.x * size.width; break;
        }
        float y = topBoundary - (1.0f - anchor.y) * size.height;
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        widget->setPosition(Vec2(x, y));
        // Read after setPosition(), because the edge depends on the new position and so already
        // includes the top margin.
        topBoundary = widget->getBottomEdge() - margin.bottom;
    });
}

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
    return createAutoreleased<LinearHorizontalLayoutManager>();
}

// Works like the vertical manager, but from left to right. A first widget 40 wide with anchor x
// 0.5 and a left margin of 10 gets x = 0 + 20 + 10 = 30 and covers 10 to 50; a right margin of 5
// makes the next one start from 55.
void LinearHorizontalLayoutManager::applyLayout(LayoutProtocol* layout) {
    const Size area = layout->getLayoutAreaSize();
    float leftBoundary = 0.0f;
    forEachWidgetWith<LinearLayoutParameter>(layout, [&](Widget* widget, LinearLayoutParameter* parameter) {
        const Vec2 anchor = widget->getAnchorPoint();
        const Size size = widget->getContentSize();
        float x = leftBoundary + anchor.x * size.width;
        float y;
        switch (parameter->getGravity()) {
            case LinearLayoutParameter::BOTTOM: y = anchor.y * size.height; break;
            case LinearLayoutParameter::CENTER_VERTICAL:
                y = area.height / 2.0f - size.height * (0.5f - anchor.y);
                break;
            // Top is the fallback here, also for gravities that belong to the other axis.
            default: y = area.height - (1.0f - anchor.y) * size.height; break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        widget->setPosition(Vec2(x, y));
        leftBoundary = widget->getRightEdge() + margin.right;
    });
}

RelativeLayoutManager* RelativeLayoutManager::create() { return createAutoreleased<RelativeLayoutManager>(); }

void RelativeLayoutManager::applyLayout(LayoutProtocol* layout) {
    const Size area = layout->getLayoutAreaSize();
    _widgets.clear();
    _unplacedCount = 0;
    // A widget without a relative parameter has nothing to be placed by.
    forEachWidgetWith<RelativeLayoutParameter>(layout, [this](Widget* widget, RelativeLayoutParameter* parameter) {
        // Clears the mark from an earlier run. With it still set, the widget would be skipped and
        // keep its old position.
        parameter->setPlaced(false);
        _widgets.pushBack(widget);
        ++_unplacedCount;
    });

    // In the worst order a pass places a single widget: with A set against B and B against C,
    // listed A, B, C, the passes place C, then B, then A. As many passes as widgets is therefore
    // enough for such a chain. The limit also ends the loop when widgets refer to each other in a
    // circle; those keep their old positions.
    const std::size_t passes = _widgets.size();
    for (std::size_t pass = 0; pass < passes && _unplacedCount > 0; ++pass) {
        for (Widget* widget : _widgets) {
            RelativeLayoutParameter* parameter = relativeParameter(widget);
            if (parameter == nullptr || parameter->isPlaced()) {
                continue;
            }
            _widget = widget;
            if (!calculateFinalPosition(widget, area)) {
                continue;
            }
            applyMargins(widget);
            widget->setPosition(Vec2(_finalX, _finalY));
            parameter->setPlaced(true);
            --_unplacedCount;
        }
    }
    _widget = nullptr;
    _relativeWidgetParameter = nullptr;
    _widgets.clear();
}

bool RelativeLayoutManager::calculateFinalPosition(Widget* widget, const Size& area) {
    _finalX = 0.0f;
    _finalY = 0.0f;
    // Each widget looks its sibling up afresh: a name found for the previous
    // widget must not leak into this one.
    _relativeWidgetParameter = nullptr;
    RelativeLayoutParameter* parameter = relativeParameter(widget);
    Widget* sibling = nullptr;
    if (!parameter->getRelativeToName().empty()) {
        // With duplicate names the first match in child order wins. A widget whose match is itself
        // waits for itself and is not placed.
        for (Widget* candidate : _widgets) {
            RelativeLayoutParameter* candidateParameter = relativeParameter(candidate);
            if (candidateParameter != nullptr &&
                candidateParameter->getRelativeName() == parameter->getRelativeToName()) {
                sibling = candidate;
                _relativeWidgetParameter = candidateParameter;
                break;
            }
        }
    }

    const int align = parameter->getAlign();
    const Vec2 anchor = widget->getAnchorPoint();
    const float w = widget->getContentSize().width;
    const float h = widget->getContentSize().height;
    const float W = area.width;
    const float H = area.height;

    // These alignments are measured from the sibling. If none is found the result stays (0, 0), to
    // which margins are still added. A sibling not yet placed has outdated edges, so false tells
    // the caller to try again in a later pass.
    if (align >= 10 && align <= 21) {
        if (sibling == nullptr) {
            return true;
        }
        if (!_relativeWidgetParameter->isPlaced()) {
            return false;
        }
    }

    float L = 0, B = 0, R = 0, T = 0, sw = 0, sh = 0;
    if (sibling != nullptr) {
        L = sibling->getLeftEdge();
        B = sibling->getBottomEdge();
        R = sibling->getRightEdge();
        T = sibling->getTopEdge();
        sw = sibling->getContentSize().width;
        sh = sibling->getContentSize().height;
    }

    // Positions against the area itself, for cases 0 to 9. With W = 200, w = 40 and anchor x 0.5,
    // left is 20, centreX 100 and right 180.
    const float left = anchor.x * w;
    const float centreX = W / 2.0f - (0.5f - anchor.x) * w;
    const float right = W - (1.0f - anchor.x) * w;
    const float top = H - (1.0f - anchor.y) * h;
    const float centreY = H / 2.0f - (0.5f - anchor.y) * h;
    const float bottom = anchor.y * h;

    switch (align) {
        case 0:
        case 1:
            _finalX = left;
            _finalY = top;
            break;
        case 2:
            _finalX = centreX;
            _finalY = top;
            break;
        case 3:
            _finalX = right;
            _finalY = top;
            break;
        case 4:
            _finalX = left;
            _finalY = centreY;
            break;
        case 5:
            _finalX = centreX;
            _finalY = centreY;
            break;
        case 6:
            _finalX = right;
            _finalY = centreY;
            break;
        case 7:
            _finalX = left;
            _finalY = bottom;
            break;
        case 8:
            _finalX = centreX;
            _finalY = bottom;
            break;
        case 9:
            _finalX = right;
            _finalY = bottom;
            break;
        // Cases 10 to 12 sit above the sibling, 13 to 15 on its left, 16 to 18 on its right and 19
        // to 21 below it. With a sibling covering x 50 to 90 and y 20 to 60, a widget 20 by 10
        // anchored at its centre gets (60, 65) in case 10: left edges level, resting on the
        // sibling's top.
        case 10:
            _finalX = L + anchor.x * w;
            _finalY = T + anchor.y * h;
            break;
        case 11:
            _finalX = L + sw / 2.0f - w / 2.0f + anchor.x * w;
            _finalY = T + anchor.y * h;
            break;
        case 12:
            _finalX = R - (1.0f - anchor.x) * w;
            _finalY = T + anchor.y * h;
            break;
        case 13:
            _finalX = L - (1.0f - anchor.x) * w;
            _finalY = T - (1.0f - anchor.y) * h;
            break;
        case 14:
            _finalX = L - (1.0f - anchor.x) * w;
            _finalY = B + sh / 2.0f - h / 2.0f + anchor.y * h;
            break;
        case 15:
            _finalX = L - (1.0f - anchor.x) * w;
            _finalY = B + anchor.y * h;
            break;
        case 16:
            _finalX = R + anchor.x * w;
            _finalY = T - (1.0f - anchor.y) * h;
            break;
        case 17:
            _finalX = R + anchor.x * w;
            _finalY = B + sh / 2.0f - h / 2.0f + anchor.y * h;
            break;
        case 18:
            _finalX = R + anchor.x * w;
            _finalY = B + anchor.y * h;
            break;
        case 19:
            _finalX = L + anchor.x * w;
            _finalY = B - (1.0f - anchor.y) * h;
            break;
        case 20:
            _finalX = L + sw / 2.0f - w / 2.0f + anchor.x * w;
            _finalY = B - (1.0f - anchor.y) * h;
            break;
        case 21:
            _finalX = R - (1.0f - anchor.x) * w;
            _finalY = B - (1.0f - anchor.y) * h;
            break;
        // A value outside 0 to 21 leaves (0, 0), and the widget still counts as placed.
        default: break;
    }
    return true;
}

// Margins push the widget away from the area edge or sibling it is aligned to, and a centred axis
// takes none. In case 10, (60, 65) with a left margin of 3 and a bottom margin of 4 becomes (63,
// 69). Must run after calculateFinalPosition(), whose result it adjusts in place.
void RelativeLayoutManager::applyMargins(Widget* widget) {
    const Margin& m = relativeParameter(widget)->getMargin();
    switch (relativeParameter(widget)->getAlign()) {
        case 0:
        case 1:
        case 16:
            _finalX += m.left;
            _finalY -= m.top;
            break;
        case 2:
        case 20: _finalY -= m.top; break;
        case 3:
        case 13:
            _finalX -= m.right;
            _finalY -= m.top;
            break;
        case 4:
        case 17: _finalX += m.left; break;
        case 6:
        case 14: _finalX -= m.right; break;
        case 7:
        case 18:
        case 10:
            _finalX += m.left;
            _finalY += m.bottom;
            break;
        case 8:
        case 11: _finalY += m.bottom; break;
        case 9:
        case 15:
        case 12:
            _finalX -= m.right;
            _finalY += m.bottom;
            break;
        case 19:
            _finalX += m.left;
            _finalY -= m.top;
            break;
        case 21:
            _finalX -= m.right;
            _finalY -= m.top;
            break;
        // Case 5, centred on both axes, ends here and ignores its margins.
        default: break;
    }
}

}  // namespace engine::ui
