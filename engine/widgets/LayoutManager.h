#pragma once

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector.h"

namespace engine {
class Node;
}

namespace engine::ui {

class LayoutManager;
class RelativeLayoutParameter;
class Widget;

// What a layout manager needs of a container.
class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;
    virtual LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutAreaSize() const = 0;
    virtual const Vector<Node*>& getLayoutChildren() const = 0;
    virtual void applyLayout() = 0;
};

// Made fresh for each layout pass; positions the container's child widgets.
class LayoutManager : public Ref {
public:
    ~LayoutManager() override = default;
    virtual void applyLayout(LayoutProtocol* layout) = 0;

protected:
    LayoutManager() = default;
};

class LinearVerticalLayoutManager : public LayoutManager {
public:
    static LinearVerticalLayoutManager* create();
    void applyLayout(LayoutProtocol* layout) override;

protected:
    LinearVerticalLayoutManager() = default;
};

class LinearHorizontalLayoutManager : public LayoutManager {
public:
    static LinearHorizontalLayoutManager* create();
    void applyLayout(LayoutProtocol* layout) override;

protected:
    LinearHorizontalLayoutManager() = default;
};

// Places widgets against the parent or against a named sibling; a widget
// whose sibling is not placed yet waits for a later pass.
class RelativeLayoutManager : public LayoutManager {
public:
    static RelativeLayoutManager* create();
    void applyLayout(LayoutProtocol* layout) override;

protected:
    RelativeLayoutManager() = default;

private:
    // False when the widget must wait for its sibling.
    bool calculateFinalPosition(Widget* widget, const Size& area);
    void applyMargins(Widget* widget);

    int _unplacedCount = 0;
    Vector<Widget*> _widgets;
    Widget* _widget = nullptr;
    float _finalX = 0.0f;
    float _finalY = 0.0f;
    RelativeLayoutParameter* _relativeWidgetParameter = nullptr;
};

}  // namespace engine::ui
