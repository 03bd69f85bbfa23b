#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"
#include "engine/core/Types.h"
#include "engine/core/Value.h"
#include "engine/core/Vec2.h"
#include "engine/scenefile/CCBSelectorResolver.h"
#include "engine/scenefile/PropertyType.h"

namespace engine {
class Animation;
class Node;
class SpriteFrame;
class Texture2D;
}  // namespace engine

namespace engine::scenefile {

class CCBReader;

// A resolved menu callback; both null when nothing resolved.
struct MenuCallback {
    MenuHandler handler = nullptr;
    Ref* target = nullptr;
};

// A resolved control callback with the events it answers; null handler and
// target when nothing resolved.
struct ControlCallback {
    ControlHandler handler = nullptr;
    Ref* target = nullptr;
    std::uint32_t controlEvents = 0;
};

// Creates the nodes of one class named in scene files, reads each of their
// properties in the coding of its type and applies it by name. The base
// handles what every node has; a subclass per node class adds that class's
// names and hands the rest to its base. Game loaders usually override only
// newNode.
class NodeLoader : public Ref {
public:
    static NodeLoader* create();
    NodeLoader();
    ~NodeLoader() override;

    // newNode, with an empty set of custom properties for the new node.
    virtual Node* buildNode(Node* parent, CCBReader* reader);
    // Reads every property of the node and applies those meant for this
    // platform. Stops at the first fault, which the reader then reports.
    virtual void readProperties(Node* node, Node* parent, CCBReader* reader);
    // What the apply operations stored for names no handler knows.
    virtual ValueMap& getCustomProperties();

protected:
    virtual Node* newNode(Node* parent, CCBReader* reader);

    // Read operations, one per property type. Those with side effects on the
    // node (the position and scale set at once, the base values of animated
    // properties) perform them only when `isApplied`, so that a property
    // meant for another platform leaves the node as it was.
    virtual Vec2 readPropertyPosition(Node* node, Node* parent, const std::string& propertyName, CCBReader* reader,
                                      bool isApplied);
    virtual Vec2 readPropertyPoint(Node* node, Node* parent, CCBReader* reader);
    virtual Vec2 readPropertyPlainPoint(Node* node, Node* parent, CCBReader* reader);
    virtual Size readPropertySize(Node* node, Node* parent, CCBReader* reader);
    virtual Vec2 readPropertyScale(Node* node, Node* parent, const std::string& propertyName, CCBReader* reader,
                                   bool isApplied);
    virtual float readPropertyFloat(Node* node, Node* parent, CCBReader* reader);
    virtual float readPropertyDegrees(Node* node, Node* parent, const std::string& propertyName, CCBReader* reader,
                                      bool isApplied);
    virtual float readPropertyScaledFloat(Node* node, Node* parent, CCBReader* reader);
    virtual int readPropertyInteger(Node* node, Node* parent, CCBReader* reader);
    virtual int readPropertyChoice(Node* node, Node* parent, CCBReader* reader);
    // (value, variance)
    virtual Vec2 readPropertyFloatVariance(Node* node, Node* parent, CCBReader* reader);
    virtual bool readPropertyBool(Node* node, Node* parent, const std::string& propertyName, CCBReader* reader,
                                  bool isApplied);
    virtual SpriteFrame* readPropertySpriteFrame(Node* node, Node* parent, const std::string& propertyName,
                                                 CCBReader* reader, bool isApplied);
    virtual Animation* readPropertyAnimation(Node* node, Node* parent, CCBReader* reader);
    virtual Texture2D* readPropertyTexture(Node* node, Node* parent, CCBReader* reader);
    virtual unsigned char readPropertyByte(Node* node, Node* parent, const std::string& propertyName, CCBReader* reader,
                                           bool isApplied);
    virtual Color3B readPropertyColor(Node* node, Node* parent, const std::string& propertyName, CCBReader* reader,
                                      bool isApplied);
    // (colour, variance)
    virtual std::pair<Color4F, Color4F> readPropertyColorVariance(Node* node, Node* parent, CCBReader* reader);
    // (flip x, flip y)
    virtual std::pair<bool, bool> readPropertyFlip(Node* node, Node* parent, CCBReader* reader);
    virtual BlendFactors readPropertyBlendFunc(Node* node, Node* parent, CCBReader* reader);
    virtual std::string readPropertyFontFile(Node* node, Node* parent, CCBReader* reader);
    virtual std::string readPropertyString(Node* node, Node* parent, CCBReader* reader);
    virtual std::string readPropertyText(Node* node, Node* parent, CCBReader* reader);
    virtual std::string readPropertyFontName(Node* node, Node* parent, CCBReader* reader);
    virtual MenuCallback readPropertyMenuCallback(Node* node, Node* parent, CCBReader* reader);
    virtual ControlCallback readPropertyControlCallback(Node* node, Node* parent, CCBReader* reader);
    // The embedded document's root, or null when it could not be read.
    virtual Node* readPropertySubFile(Node* node, Node* parent, CCBReader* reader);
    virtual Vec2 readPropertyFloatPair(Node* node, Node* parent, CCBReader* reader);

    // Apply operations, one per property type; each handles the names its
    // class knows and hands the rest to its base class.
    virtual void applyPropertyPosition(Node* node, Node* parent, const std::string& propertyName, const Vec2& position,
                                       CCBReader* reader);
    virtual void applyPropertyPoint(Node* node, Node* parent, const std::string& propertyName, const Vec2& point,
                                    CCBReader* reader);
    virtual void applyPropertyPlainPoint(Node* node, Node* parent, const std::string& propertyName, const Vec2& point,
                                         CCBReader* reader);
    virtual void applyPropertySize(Node* node, Node* parent, const std::string& propertyName, const Size& size,
                                   CCBReader* reader);
    virtual void applyPropertyScale(Node* node, Node* parent, const std::string& propertyName, const Vec2& scale,
                                    CCBReader* reader);
    virtual void applyPropertyFloat(Node* node, Node* parent, const std::string& propertyName, float value,
                                    CCBReader* reader);
    virtual void applyPropertyDegrees(Node* node, Node* parent, const std::string& propertyName, float degrees,
                                      CCBReader* reader);
    virtual void applyPropertyScaledFloat(Node* node, Node* parent, const std::string& propertyName, float value,
                                          CCBReader* reader);
    virtual void applyPropertyInteger(Node* node, Node* parent, const std::string& propertyName, int value,
                                      CCBReader* reader);
    virtual void applyPropertyChoice(Node* node, Node* parent, const std::string& propertyName, int value,
                                     CCBReader* reader);
    virtual void applyPropertyFloatVariance(Node* node, Node* parent, const std::string& propertyName,
                                            const Vec2& valueAndVariance, CCBReader* reader);
    virtual void applyPropertyFloatPair(Node* node, Node* parent, const std::string& propertyName, const Vec2& pair,
                                        CCBReader* reader);
    virtual void applyPropertyBool(Node* node, Node* parent, const std::string& propertyName, bool value,
                                   CCBReader* reader);
    virtual void applyPropertySpriteFrame(Node* node, Node* parent, const std::string& propertyName, SpriteFrame* frame,
                                          CCBReader* reader);
    virtual void applyPropertyAnimation(Node* node, Node* parent, const std::string& propertyName, Animation* animation,
                                        CCBReader* reader);
    virtual void applyPropertyTexture(Node* node, Node* parent, const std::string& propertyName, Texture2D* texture,
                                      CCBReader* reader);
    virtual void applyPropertyByte(Node* node, Node* parent, const std::string& propertyName, unsigned char value,
                                   CCBReader* reader);
    virtual void applyPropertyColor(Node* node, Node* parent, const std::string& propertyName, const Color3B& color,
                                    CCBReader* reader);
    virtual void applyPropertyColorVariance(Node* node, Node* parent, const std::string& propertyName,
                                            const Color4F& color, const Color4F& variance, CCBReader* reader);
    virtual void applyPropertyFlip(Node* node, Node* parent, const std::string& propertyName, bool flipX, bool flipY,
                                   CCBReader* reader);
    virtual void applyPropertyBlendFunc(Node* node, Node* parent, const std::string& propertyName,
                                        const BlendFactors& blendFunc, CCBReader* reader);
    virtual void applyPropertyFontFile(Node* node, Node* parent, const std::string& propertyName,
                                       const std::string& fontFile, CCBReader* reader);
    virtual void applyPropertyString(Node* node, Node* parent, const std::string& propertyName,
                                     const std::string& value, CCBReader* reader);
    virtual void applyPropertyText(Node* node, Node* parent, const std::string& propertyName, const std::string& text,
                                   CCBReader* reader);
    virtual void applyPropertyFontName(Node* node, Node* parent, const std::string& propertyName,
                                       const std::string& fontName, CCBReader* reader);
    virtual void applyPropertyMenuCallback(Node* node, Node* parent, const std::string& propertyName,
                                           const MenuCallback& callback, CCBReader* reader);
    virtual void applyPropertyControlCallback(Node* node, Node* parent, const std::string& propertyName,
                                              const ControlCallback& callback, CCBReader* reader);
    virtual void applyPropertySubFile(Node* node, Node* parent, const std::string& propertyName, Node* fileNode,
                                      CCBReader* reader);

    // Reads the value of one property and applies it when asked to; false
    // when the type is unknown.
    bool readAndApplyProperty(std::uint32_t type, Node* node, Node* target, Node* parent,
                              const std::string& propertyName, bool isApplied, CCBReader* reader);
    static void logUnexpectedProperty(const std::string& propertyName);

    ValueMap _customProperties;
};

}  // namespace engine::scenefile
