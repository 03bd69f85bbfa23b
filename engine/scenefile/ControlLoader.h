/*
 * Declares the loaders that carry scene-file properties over to controls and push buttons. The
 * node comes from newNode, and each applyProperty method takes that node with one property name
 * and its value, acting on the names it knows and passing the rest up the class chain. The
 * overrides are protected, so outside code gets no further than create() and what NodeLoader
 * offers.
 */
#pragma once

#include "engine/scenefile/NodeLoader.h"

namespace engine::scenefile {

// What every control takes from a file: its flags and one target-action.
// Abstract: a subclass makes the control.
class ControlLoader : public NodeLoader {
protected:
    // Stays pure so that ControlLoader itself cannot be created. A subclass has to return some
    // kind of Control, since both methods below cast the node to one.
    Node* newNode(Node* parent, CCBReader* reader) override = 0;
    void applyPropertyBool(Node* node, Node* parent, const std::string& propertyName, bool value,
                           CCBReader* reader) override;
    // Acts on "ccControl" only. A callback that lacks its handler or its target is skipped without
    // a message.
    void applyPropertyControlCallback(Node* node, Node* parent, const std::string& propertyName,
                                      const ControlCallback& callback, CCBReader* reader) override;
};

// Push buttons. Per-state names end in "|1" (normal), "|2" (highlighted) or
// "|3" (disabled).
class ControlButtonLoader : public ControlLoader {
public:
    // The result is autoreleased; retain it to keep it.
    static ControlButtonLoader* create();

protected:
    Node* newNode(Node* parent, CCBReader* reader) override;
    void applyPropertyBool(Node* node, Node* parent, const std::string& propertyName, bool value,
                           CCBReader* reader) override;
    void applyPropertyString(Node* node, Node* parent, const std::string& propertyName, const std::string& value,
                             CCBReader* reader) override;
    void applyPropertyFontName(Node* node, Node* parent, const std::string& propertyName, const std::string& fontName,
                               CCBReader* reader) override;
    // Sizes pass through isUsableFontSize first, so an out-of-range one never reaches the button.
    void applyPropertyScaledFloat(Node* node, Node* parent, const std::string& propertyName, float value,
                                  CCBReader* reader) override;
    void applyPropertyColor(Node* node, Node* parent, const std::string& propertyName, const Color3B& color,
                            CCBReader* reader) override;
    // The frame may be null; under a per-state name that leaves the button unchanged.
    void applyPropertySpriteFrame(Node* node, Node* parent, const std::string& propertyName, SpriteFrame* frame,
                                  CCBReader* reader) override;
    void applyPropertyPoint(Node* node, Node* parent, const std::string& propertyName, const Vec2& point,
                            CCBReader* reader) override;
    void applyPropertySize(Node* node, Node* parent, const std::string& propertyName, const Size& size,
                           CCBReader* reader) override;
};

}  // namespace engine::scenefile
