/*
 * Applies values read from a scene file to controls and push buttons. Each override compares the
 * property name with those it knows and passes any other name to its base class, so an unknown
 * name climbs from ControlButtonLoader through ControlLoader to NodeLoader. For a button's
 * per-state properties, stateOf first splits the name into a base and a state, and the value then
 * goes to the setter for that state. The casts from Node are unchecked, so a loader must only be
 * given nodes of the kind its own newNode makes.
 */
#include "engine/scenefile/ControlLoader.h"

#include "engine/scenefile/LabelTTFLoader.h"
#include "engine/widgets/ControlButton.h"

namespace engine::scenefile {

using extension::Control;
using extension::ControlButton;

namespace {

// The state a per-state property name stands for: the base name followed by
// "|1", "|2" or "|3" (the third is the disabled state, 4).
bool stateOf(const std::string& propertyName, const char* base, Control::ControlState* state) {
    // The whole name has to fit, not just its beginning. With base "title" the prefix is "title|",
    // 6 characters, so "title|2" with 7 matches, while "titleTTF|2" with 10 fails on length. This
    // keeps "title", "titleTTF" and "titleTTFSize" from catching each other's names.
    const std::string prefix = std::string(base) + "|";
    if (propertyName.size() != prefix.size() + 1 || propertyName.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    // The length test above makes the last character the one right after the bar. The output is
    // written only when the result is true, so callers may pass an uninitialised state but must
    // not read it after false. A name such as "title|4" ends as false and goes on to the base
    // class as unknown.
    switch (propertyName.back()) {
        case '1': *state = Control::ControlState::NORMAL; return true;
        case '2': *state = Control::ControlState::HIGHLIGHTED; return true;
        case '3': *state = Control::ControlState::DISABLED; return true;
        default: return false;
    }
}

}  // namespace

void ControlLoader::applyPropertyBool(Node* node, Node* parent, const std::string& propertyName, bool value,
                                      CCBReader* reader) {
    // These two flags are shared by all controls; a subclass that overrides this method has to
    // pass on the names it does not know, or its controls lose them.
    if (propertyName == "enabled") {
        static_cast<Control*>(node)->setEnabled(value);
    } else if (propertyName == "selected") {
        static_cast<Control*>(node)->setSelected(value);
    } else {
        NodeLoader::applyPropertyBool(node, parent, propertyName, value, reader);
    }
}

void ControlLoader::applyPropertyControlCallback(Node* node, Node* parent, const std::string& propertyName,
                                                 const ControlCallback& callback, CCBReader* reader) {
    if (propertyName == "ccControl") {
        // Without both a handler and a target there is nothing to call, so no action is
        // registered. Returning here still counts the property as dealt with: it does not go on to
        // NodeLoader.
        if (!callback.handler || !callback.target) return;
        // The events come from the file as a plain number and are cast to the enum type that the
        // control's target-action table takes.
        static_cast<Control*>(node)->addTargetAction(callback.target, callback.handler,
                                                     static_cast<extension::ControlEvent>(callback.controlEvents));
    } else {
        NodeLoader::applyPropertyControlCallback(node, parent, propertyName, callback, reader);
    }
}

ControlButtonLoader* ControlButtonLoader::create() {
    auto* loader = new ControlButtonLoader();
    // The autorelease pool takes over the only reference, so whoever keeps the loader has to
    // retain it.
    loader->autorelease();
    return loader;
}

// Has to return a ControlButton, because the overrides below cast the node to that type without a
// check.
Node* ControlButtonLoader::newNode(Node* parent, CCBReader* reader) { return ControlButton::create(); }

void ControlButtonLoader::applyPropertyBool(Node* node, Node* parent, const std::string& propertyName, bool value,
                                            CCBReader* reader) {
    if (propertyName == "zoomOnTouchDown") {
        static_cast<ControlButton*>(node)->setZoomOnTouchDown(value);
    } else {
        // Goes to ControlLoader and not straight to NodeLoader; otherwise "enabled" and "selected"
        // would stop working on buttons.
        ControlLoader::applyPropertyBool(node, parent, propertyName, value, reader);
    }
}

void ControlButtonLoader::applyPropertyString(Node* node, Node* parent, const std::string& propertyName,
                                              const std::string& value, CCBReader* reader) {
    Control::ControlState state;
    // Only the text is set here. The font, size and colour of the same state arrive as separate
    // properties under their own base names.
    if (stateOf(propertyName, "title", &state)) {
        static_cast<ControlButton*>(node)->setTitleForState(value, state);
    } else {
        ControlLoader::applyPropertyString(node, parent, propertyName, value, reader);
    }
}

void ControlButtonLoader::applyPropertyFontName(Node* node, Node* parent, const std::string& propertyName,
                                                const std::string& fontName, CCBReader* reader) {
    Control::ControlState state;
    if (stateOf(propertyName, "titleTTF", &state)) {
        static_cast<ControlButton*>(node)->setTitleTTFForState(fontName, state);
    } else {
        ControlLoader::applyPropertyFontName(node, parent, propertyName, fontName, reader);
    }
}

void ControlButtonLoader::applyPropertyScaledFloat(Node* node, Node* parent, const std::string& propertyName,
                                                   float value, CCBReader* reader) {
    Control::ControlState state;
    if (stateOf(propertyName, "titleTTFSize", &state)) {
        // A refused size is logged by the check and the button keeps the size it has for that
        // state. For "titleTTFSize|1", 24 reaches the setter, while 20000 is dropped. The name is
        // not passed on in either case.
        if (isUsableFontSize(propertyName, value)) {
            static_cast<ControlButton*>(node)->setTitleTTFSizeForState(value, state);
        }
    } else {
        ControlLoader::applyPropertyScaledFloat(node, parent, propertyName, value, reader);
    }
}

void ControlButtonLoader::applyPropertyColor(Node* node, Node* parent, const std::string& propertyName,
                                             const Color3B& color, CCBReader* reader) {
    Control::ControlState state;
    if (stateOf(propertyName, "titleColor", &state)) {
        static_cast<ControlButton*>(node)->setTitleColorForState(color, state);
    } else {
        ControlLoader::applyPropertyColor(node, parent, propertyName, color, reader);
    }
}

void ControlButtonLoader::applyPropertySpriteFrame(Node* node, Node* parent, const std::string& propertyName,
                                                   SpriteFrame* frame, CCBReader* reader) {
    Control::ControlState state;
    // The state is worked out before the frame is looked at, so a null frame under a known name
    // ends here and is not handed to the base class.
    if (stateOf(propertyName, "backgroundSpriteFrame", &state)) {
        // A frame that could not be found leaves that state's look as it was.
        if (frame) static_cast<ControlButton*>(node)->setBackgroundSpriteFrameForState(frame, state);
    } else {
        ControlLoader::applyPropertySpriteFrame(node, parent, propertyName, frame, reader);
    }
}

void ControlButtonLoader::applyPropertyPoint(Node* node, Node* parent, const std::string& propertyName,
                                             const Vec2& point, CCBReader* reader) {
    if (propertyName == "labelAnchorPoint") {
        static_cast<ControlButton*>(node)->setLabelAnchorPoint(point);
    } else {
        ControlLoader::applyPropertyPoint(node, parent, propertyName, point, reader);
    }
}

void ControlButtonLoader::applyPropertySize(Node* node, Node* parent, const std::string& propertyName, const Size& size,
                                            CCBReader* reader) {
    // The comparison is exact, and the name matched has a single "r" in the middle, unlike the
    // setter. Respelling it here would send the property on to ControlLoader instead.
    if (propertyName == "preferedSize") {
        static_cast<ControlButton*>(node)->setPreferredSize(size);
    } else {
        ControlLoader::applyPropertySize(node, parent, propertyName, size, reader);
    }
}

}  // namespace engine::scenefile
