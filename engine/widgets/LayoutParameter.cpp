/*
 * Creates the layout parameters and copies them. clone() works through two virtual steps:
 * createBlank() makes a default object of the receiver's own kind, then copyOwnProperties() fills
 * it. The linear and relative overrides call the base version first, so the margin is copied along
 * with their own fields.
 */
#include "engine/widgets/LayoutParameter.h"

namespace engine::ui {

namespace {
template <typename T>
T* createAutoreleased() {
    T* parameter = new T();
    parameter->autorelease();
    return parameter;
}
}  // namespace

LayoutParameter* LayoutParameter::create() {
    // The constructor is protected; a derived local struct can reach it, which lets the shared
    // template build the object.
    struct Public : LayoutParameter {};
    return createAutoreleased<Public>();
}

LayoutParameter* LayoutParameter::createBlank() { return LayoutParameter::create(); }

void LayoutParameter::copyOwnProperties(LayoutParameter* model) {
    if (model != nullptr) {
        _margin = model->_margin;
    }
}

LayoutParameter* LayoutParameter::clone() {
    LayoutParameter* copy = createBlank();
    copy->copyOwnProperties(this);
    return copy;
}

LinearLayoutParameter* LinearLayoutParameter::create() {
    struct Public : LinearLayoutParameter {};
    return createAutoreleased<Public>();
}

LayoutParameter* LinearLayoutParameter::createBlank() { return LinearLayoutParameter::create(); }

void LinearLayoutParameter::copyOwnProperties(LayoutParameter* model) {
    LayoutParameter::copyOwnProperties(model);
    // A null model or one of another kind fails the cast: the gravity stays as it was, though a
    // non-null model has already given its margin.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model)) {
        _gravity = linear->_gravity;
    }
}

RelativeLayoutParameter* RelativeLayoutParameter::create() {
    struct Public : RelativeLayoutParameter {};
    return createAutoreleased<Public>();
}

LayoutParameter* RelativeLayoutParameter::createBlank() { return RelativeLayoutParameter::create(); }

void RelativeLayoutParameter::copyOwnProperties(LayoutParameter* model) {
    LayoutParameter::copyOwnProperties(model);
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model)) {
        _align = relative->_align;
        _relativeName = relative->_relativeName;
        _relativeToName = relative->_relativeToName;
    }
}

}  // namespace engine::ui
