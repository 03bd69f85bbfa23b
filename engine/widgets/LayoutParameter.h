#pragma once

#include <string>

#include "engine/core/Ref.h"

namespace engine::ui {

struct Margin {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    Margin() = default;
    Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
    bool operator==(const Margin& other) const = default;
};

// How a layout places one child widget. A widget keeps one parameter per
// type; parameters are created with their defaults and copied.
class LayoutParameter : public Ref {
public:
    enum class Type { NONE = 0, LINEAR = 1, RELATIVE = 2 };

    static LayoutParameter* create();
    ~LayoutParameter() override = default;

    virtual LayoutParameter* createBlank();
    virtual void copyOwnProperties(LayoutParameter* model);

    LayoutParameter* clone();

    const Margin& getMargin() const { return _margin; }
    void setMargin(const Margin& margin) { _margin = margin; }
    int getParameterType() const { return _parameterType; }

protected:
    LayoutParameter() = default;

    Margin _margin;
    int _parameterType = static_cast<int>(Type::NONE);
};

// Gravity for the linear layouts: 3 right and 6 centred in a vertical
// layout, 4 bottom and 5 centred in a horizontal one.
class LinearLayoutParameter : public LayoutParameter {
public:
    enum LinearGravity {
        NONE = 0,
        LEFT = 1,
        TOP = 2,
        RIGHT = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
        CENTER_HORIZONTAL = 6
    };

    static LinearLayoutParameter* create();

    LayoutParameter* createBlank() override;
    void copyOwnProperties(LayoutParameter* model) override;

    int getGravity() const { return _gravity; }
    void setGravity(int gravity) { _gravity = gravity; }

protected:
    LinearLayoutParameter() { _parameterType = static_cast<int>(Type::LINEAR); }

    int _gravity = NONE;
};

// Alignment against the parent (1-9) or a named sibling (10-21).
class RelativeLayoutParameter : public LayoutParameter {
public:
    static RelativeLayoutParameter* create();

    LayoutParameter* createBlank() override;
    void copyOwnProperties(LayoutParameter* model) override;

    int getAlign() const { return _align; }
    void setAlign(int align) { _align = align; }
    const std::string& getRelativeToName() const { return _relativeToName; }
    void setRelativeToName(const std::string& name) { _relativeToName = name; }
    const std::string& getRelativeName() const { return _relativeName; }
    void setRelativeName(const std::string& name) { _relativeName = name; }

    // Used during a relative layout pass only; never copied.
    bool isPlaced() const { return _placed; }
    void setPlaced(bool placed) { _placed = placed; }

protected:
    RelativeLayoutParameter() { _parameterType = static_cast<int>(Type::RELATIVE); }

    int _align = 0;
    std::string _relativeToName;
    std::string _relativeName;
    bool _placed = false;
};

}  // namespace engine::ui
