/*
 * Turns the property records of a scene file into state on a node. After buildNode has made the
 * node, readProperties walks the records in file order and hands each one to readAndApplyProperty.
 * That method picks a virtual read operation by the record's type number and then a virtual apply
 * operation, which picks a setter by the property's name. Values are consumed even when they are
 * not applied, because the next record starts where the last one ended. The reader carries the
 * shared failure state, and once it has failed nothing more is applied. Float, integer, bool and
 * string values with names unknown here collect in _customProperties, which lasts until the next
 * buildNode.
 */
#include "engine/scenefile/NodeLoader.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/__Array.h"
#include "engine/core/__String.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scenefile/CCBAnimationManager.h"
#include "engine/scenefile/CCBFile.h"
#include "engine/scenefile/CCBReader.h"
#include "engine/scenefile/CCBRelativePositioning.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace engine::scenefile {

namespace {

// How a scene file's size follows its container.
enum class SizeType : std::uint32_t {
    // These numbers are compared with the one stored after a size in the file, so they belong to
    // the format and can't be renumbered. The arithmetic for each is in readPropertySize.
    Absolute = 0,
    Percent = 1,
    RelativeContainer = 2,
    HorizontalPercent = 3,
    VerticalPercent = 4,
    MultiplyResolution = 5,
};

// Only properties with this mark need a base value in the animation manager; the read operations
// ask here before storing one.
bool isAnimated(CCBReader* reader, const std::string& name) { return reader->getAnimatedProperties().count(name) != 0; }

// Two floats in file order: the coding of points, pairs and variances.
Vec2 readTwoFloats(CCBReader* reader) {
    // Two separate statements fix the order. As arguments of one call the reads could run in
    // either order, and x and y might change places.
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    return Vec2(x, y);
}

// The part after the last "/".
std::string lastComponent(const std::string& path) {
    // "anims/hero.plist" gives "hero.plist", a path without a slash comes back whole, and one that
    // ends in a slash gives an empty string.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A missing list counts as a list without names, and entries that aren't strings are passed over.
bool arrayHoldsName(const __Array* names, const std::string& name) {
    if (!names) return false;
    for (int i = 0; i < names->count(); ++i) {
        auto* entry = dynamic_cast<__String*>(names->getObjectAtIndex(i));
        if (entry && entry->compare(name.c_str()) == 0) return true;
    }
    return false;
}

// The callback target a file names: the document root or the owner.
Ref* callbackTarget(CCBReader* reader, std::uint32_t targetType) {
    // Any number other than 1 and 2 gives null, which the callers treat as a callback that did not
    // resolve.
    if (targetType == 1) return reader->getAnimationManager()->getRootNode();
    if (targetType == 2) return reader->getOwner();
    return nullptr;
}

}  // namespace

// The loader comes back autoreleased, so a caller that wants to keep it must retain it.
NodeLoader* NodeLoader::create() {
    auto* loader = new NodeLoader();
    loader->autorelease();
    return loader;
}

NodeLoader::NodeLoader() = default;
NodeLoader::~NodeLoader() = default;

// One loader can build many nodes in turn, so the map is emptied here; otherwise a node would
// inherit custom properties from the one built before it. Whatever a caller wants from
// getCustomProperties has to be taken before the next buildNode on the same loader.
Node* NodeLoader::buildNode(Node* parent, CCBReader* reader) {
    Node* node = newNode(parent, reader);
    _customProperties.clear();
    return node;
}

// The base ignores both arguments and makes a plain node; subclasses override this to make their
// own class.
Node* NodeLoader::newNode(Node* parent, CCBReader* reader) { return Node::create(); }

// This is a reference to the live map, not a copy, so the next buildNode empties what the caller
// sees through it.
ValueMap& NodeLoader::getCustomProperties() { return _customProperties; }

void NodeLoader::readProperties(Node* node, Node* parent, CCBReader* reader) {
    // Both counts come first, then the regular properties, then the extra ones, with no mark
    // between the two groups.
    const std::uint32_t regularCount = reader->readCount();
    const std::uint32_t extraCount = reader->readCount();
    // After a failed read the counts mean nothing, so they must not steer the loop.
    if (reader->hasFailed()) return;
    // Each property takes at least three bytes (type, name, platform).
    const std::uint64_t total = std::uint64_t{regularCount} + extraCount;
    // The sum is made in 64 bits because two 32-bit counts could wrap: 4294967295 + 2 would become
    // 1 and pass. A total of 5000 with 800 bytes left is refused here, before any property is
    // read.
    if (total > static_cast<std::uint64_t>(reader->getBytesLeft())) {
        reader->fail("property count " + std::to_string(total) + " larger than the bytes left");
        return;
    }

    // Starts as the node itself. An extra property of an embedded-file placeholder moves it to the
    // embedded root, and it stays there for the properties that follow.
    Node* target = node;
    // Only extra properties care whether the target is an embedded-file
    // placeholder, and most nodes have none: the node's class is looked up
    // once, at its first extra property.
    bool nodeLookedUp = false;
    // Null is also a valid result of the lookup, which is why a separate flag records whether it
    // was made.
    CCBFile* nodeAsFile = nullptr;
    const auto asFile = [&](Node* candidate) -> CCBFile* {
        // The remembered answer holds for the node only; once the target has moved to an embedded
        // root, that object is tested afresh.
        if (candidate != node) return dynamic_cast<CCBFile*>(candidate);
        if (!nodeLookedUp) {
            nodeAsFile = dynamic_cast<CCBFile*>(node);
            nodeLookedUp = true;
        }
        return nodeAsFile;
    };
    for (std::uint64_t i = 0; i < total; ++i) {
        // With 3 regular and 2 extra properties, indexes 0 to 2 are regular and 3 and 4 are extra.
        const bool isExtra = i >= regularCount;
        const std::uint32_t type = reader->readUInt();
        const std::string& name = reader->readCachedString();
        const unsigned char platform = reader->readByte();
        // Tested before the header is used, so that a cut-off record doesn't reach the user object
        // or the dispatch below.
        if (reader->hasFailed()) return;
        // Another platform number doesn't skip the record. Its value is still read below, to keep
        // the stream in step, and only the effects are left out.
        bool isApplied = platform == 0 || platform == 1;

        CCBFile* file = isExtra ? asFile(target) : nullptr;
        // A placeholder whose file node is null doesn't take this branch, so its extra properties
        // stay aimed at the placeholder itself.
        if (file && file->getFileNode()) {
            // An override of the embedded document's custom property: it goes
            // to the embedded root, and only when that document declared the
            // name.
            target = file->getFileNode();
            // The user object is expected to be the name list that the next branch builds on a
            // document root. If it is absent, is not an array or lacks the name, the value is read
            // and dropped.
            isApplied = isApplied && arrayHoldsName(dynamic_cast<__Array*>(target->getUserObject()), name);
        } else if (isExtra && target == reader->getAnimationManager()->getRootNode()) {
            // A custom property of the document root: announce its name to a
            // document that embeds this one.
            Ref* userObject = target->getUserObject();
            // The list is kept in the root's user object slot. If something other than an array is
            // already there, it is left alone and the name is not announced.
            auto* names = dynamic_cast<__Array*>(userObject);
            if (!names && !userObject) {
                names = __Array::create();
                target->setUserObject(names);
            }
            // The name is recorded whatever the platform byte says, since isApplied is not
            // consulted here.
            if (names) names->addObject(__String::create(name));
        }

        // False means only that the type is unknown. A value that was cut short still returns true
        // and is caught by the failure test after this block.
        if (!readAndApplyProperty(type, node, target, parent, name, isApplied, reader)) {
            log("Unexpected property type: '%d'!\n", static_cast<int>(type));
            // Its value has a coding nobody knows: what follows is out of step.
            reader->fail("property type " + std::to_string(type) + " out of range");
            return;
        }
        // Properties applied before the fault stay on the node; nothing is rolled back.
        if (reader->hasFailed()) return;
    }
}

// Read operations receive the node being loaded, while apply operations receive the target, which
// may be the root of an embedded document. The value is read whatever isApplied says, so an
// override of a read operation must consume exactly the bytes of its coding.
bool NodeLoader::readAndApplyProperty(std::uint32_t type, Node* node, Node* target, Node* parent,
                                      const std::string& name, bool isApplied, CCBReader* reader) {
    // Values are applied only when the whole value was read.
    auto apply = [&]() { return isApplied && !reader->hasFailed(); };
    // The value is an argument, so it has been read in full before the body tests for failure. The
    // call through the member pointer is still virtual, so a subclass's override runs. Null
    // frames, animations, textures and embedded roots are passed on like other values, and
    // overrides have to expect them.
    auto applyWhenRead = [&](const auto& value, auto applyProperty) {
        if (apply()) (this->*applyProperty)(target, parent, name, value, reader);
        return true;
    };
    switch (static_cast<PropertyType>(type)) {
        case PropertyType::Position:
            // Position takes effect twice: the read operation sets it on the node, then the apply
            // operation sets it on the target by name.
            return applyWhenRead(readPropertyPosition(node, parent, name, reader, isApplied),
                                 &NodeLoader::applyPropertyPosition);
        case PropertyType::Size:
            return applyWhenRead(readPropertySize(node, parent, reader), &NodeLoader::applyPropertySize);
        case PropertyType::Point:
            return applyWhenRead(readPropertyPoint(node, parent, reader), &NodeLoader::applyPropertyPoint);
        case PropertyType::PlainPoint:
            return applyWhenRead(readPropertyPlainPoint(node, parent, reader), &NodeLoader::applyPropertyPlainPoint);
        case PropertyType::Scale:
            return applyWhenRead(readPropertyScale(node, parent, name, reader, isApplied),
                                 &NodeLoader::applyPropertyScale);
        case PropertyType::Degrees:
            return applyWhenRead(readPropertyDegrees(node, parent, name, reader, isApplied),
                                 &NodeLoader::applyPropertyDegrees);
        case PropertyType::ScaledFloat:
            return applyWhenRead(readPropertyScaledFloat(node, parent, reader), &NodeLoader::applyPropertyScaledFloat);
        case PropertyType::Float:
            return applyWhenRead(readPropertyFloat(node, parent, reader), &NodeLoader::applyPropertyFloat);
        case PropertyType::Integer:
            return applyWhenRead(readPropertyInteger(node, parent, reader), &NodeLoader::applyPropertyInteger);
        case PropertyType::Choice:
            return applyWhenRead(readPropertyChoice(node, parent, reader), &NodeLoader::applyPropertyChoice);
        case PropertyType::FloatVariance:
            return applyWhenRead(readPropertyFloatVariance(node, parent, reader),
                                 &NodeLoader::applyPropertyFloatVariance);
        case PropertyType::FloatPair:
            return applyWhenRead(readPropertyFloatPair(node, parent, reader), &NodeLoader::applyPropertyFloatPair);
        case PropertyType::Bool:
            return applyWhenRead(readPropertyBool(node, parent, name, reader, isApplied),
                                 &NodeLoader::applyPropertyBool);
        case PropertyType::SpriteFrame:
            return applyWhenRead(readPropertySpriteFrame(node, parent, name, reader, isApplied),
                                 &NodeLoader::applyPropertySpriteFrame);
        case PropertyType::Animation:
            return applyWhenRead(readPropertyAnimation(node, parent, reader), &NodeLoader::applyPropertyAnimation);
        case PropertyType::Texture:
            return applyWhenRead(readPropertyTexture(node, parent, reader), &NodeLoader::applyPropertyTexture);
        case PropertyType::Byte:
            return applyWhenRead(readPropertyByte(node, parent, name, reader, isApplied),
                                 &NodeLoader::applyPropertyByte);
        case PropertyType::Color:
            return applyWhenRead(readPropertyColor(node, parent, name, reader, isApplied),
                                 &NodeLoader::applyPropertyColor);
        case PropertyType::ColorVariance: {
            // The pair is unpacked into two arguments, which the one-value helper can't do. The
            // read must still come before apply(), since that is what notices a value cut short.
            const auto value = readPropertyColorVariance(node, parent, reader);
            if (apply()) applyPropertyColorVariance(target, parent, name, value.first, value.second, reader);
            return true;
        }
        case PropertyType::Flip: {
            const auto value = readPropertyFlip(node, parent, reader);
            // The two flags travel as separate arguments, as with the colour variance.
            if (apply()) applyPropertyFlip(target, parent, name, value.first, value.second, reader);
            return true;
        }
        case PropertyType::BlendFunc:
            return applyWhenRead(readPropertyBlendFunc(node, parent, reader), &NodeLoader::applyPropertyBlendFunc);
        case PropertyType::FontFile:
            // The root path is added here and not in the read operation, so overrides of the read
            // return the bare name from the file. An empty name reaches the apply operation as the
            // root path alone.
            return applyWhenRead(reader->getCCBRootPath() + readPropertyFontFile(node, parent, reader),
                                 &NodeLoader::applyPropertyFontFile);
        case PropertyType::String:
            return applyWhenRead(readPropertyString(node, parent, reader), &NodeLoader::applyPropertyString);
        case PropertyType::Text:
            return applyWhenRead(readPropertyText(node, parent, reader), &NodeLoader::applyPropertyText);
        case PropertyType::FontName:
            return applyWhenRead(readPropertyFontName(node, parent, reader), &NodeLoader::applyPropertyFontName);
        case PropertyType::MenuCallback:
            return applyWhenRead(readPropertyMenuCallback(node, parent, reader),
                                 &NodeLoader::applyPropertyMenuCallback);
        case PropertyType::ControlCallback:
            return applyWhenRead(readPropertyControlCallback(node, parent, reader),
                                 &NodeLoader::applyPropertyControlCallback);
        case PropertyType::SubFile:
            return applyWhenRead(readPropertySubFile(node, parent, reader), &NodeLoader::applyPropertySubFile);
    }
    // Reached when no case matches. Nothing has been read for the value at this point, so the
    // caller can't go on to the next property.
    return false;
}

// --- read operations ----------------------------------------------------------

Vec2 NodeLoader::readPropertyPosition(Node* node, Node* parent, const std::string& propertyName, CCBReader* reader,
                                      bool isApplied) {
    // Coded as x, y and a unit number. All three are read before any test, and after a failure the
    // returned position goes unused because the caller checks the reader again.
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    const std::uint32_t type = reader->readUInt();
    // The same x and y mean different points under different unit numbers, and the parent's
    // container size is the measure for those that depend on it.
    const Vec2 position = toAbsolutePosition(Vec2(x, y), static_cast<int>(type), reader->getContainerSize(parent));
    if (isApplied && !reader->hasFailed()) {
        node->setPosition(position);
        if (isAnimated(reader, propertyName)) {
            // The raw value: the player measures it against the container
            // each time it resets the node.
            reader->getAnimationManager()->setBaseValue(
                Value(ValueVector{Value(x), Value(y), Value(static_cast<int>(type))}), node, propertyName);
        }
    }
    return position;
}

// No unit number follows the two floats, unlike a position, so they are used as they stand.
Vec2 NodeLoader::readPropertyPoint(Node* node, Node* parent, CCBReader* reader) { return readTwoFloats(reader); }

Vec2 NodeLoader::readPropertyPlainPoint(Node* node, Node* parent, CCBReader* reader) { return readTwoFloats(reader); }

Size NodeLoader::readPropertySize(Node* node, Node* parent, CCBReader* reader) {
    float width = reader->readFloat();
    float height = reader->readFloat();
    const std::uint32_t type = reader->readUInt();
    // Leaves before the switch, so that a damaged unit number is neither interpreted nor logged.
    if (reader->hasFailed()) return Size();
    const Size container = reader->getContainerSize(parent);
    switch (static_cast<SizeType>(type)) {
        case SizeType::Absolute: break;
        case SizeType::Percent:
            // Percentages are cut to whole units, toward zero: 50 in a container 375 wide is 187.5
            // and becomes 187.
            width = std::trunc(width * container.width / 100.0f);
            height = std::trunc(height * container.height / 100.0f);
            break;
        case SizeType::RelativeContainer:
            // The stored numbers are what to leave free: 20 by 10 in a container of 480 by 320
            // gives 460 by 310. Numbers larger than the container give a negative size.
            width = container.width - width;
            height = container.height - height;
            break;
        // Only the width is a percentage here; the height keeps the number from the file. The next
        // case is the reverse.
        case SizeType::HorizontalPercent: width = std::trunc(width * container.width / 100.0f); break;
        case SizeType::VerticalPercent: height = std::trunc(height * container.height / 100.0f); break;
        case SizeType::MultiplyResolution:
            // Not cut to whole units, unlike the percentages: 12.5 at a resolution scale of 1.5
            // gives 18.75.
            width *= CCBReader::getResolutionScale();
            height *= CCBReader::getResolutionScale();
            break;
        // An unknown unit is no failure, because its three fields were read in full and the stream
        // is in step. The numbers are then used as absolute.
        default: log("Unknown CCB type."); break;
    }
    return Size(width, height);
}

Vec2 NodeLoader::readPropertyScale(Node* node, Node* parent, const std::string& propertyName, CCBReader* reader,
                                   bool isApplied) {
    // Coded as x, y and a unit number, like a position, but the container plays no part.
    float x = reader->readFloat();
    float y = reader->readFloat();
    const std::uint32_t type = reader->readUInt();
    if (reader->hasFailed()) return Vec2(x, y);
    if (isApplied) {
        // Gets the raw numbers with their unit. The multiplication further down is for the
        // returned value only.
        setScaleWithType(node, x, y, static_cast<int>(type));
        if (isAnimated(reader, propertyName)) {
            // Must come before the multiplication below. The unit is stored beside the numbers, so
            // already multiplied ones would have the resolution scale counted twice when they are
            // converted by that unit.
            reader->getAnimationManager()->setBaseValue(
                Value(ValueVector{Value(x), Value(y), Value(static_cast<int>(type))}), node, propertyName);
        }
    }
    // The apply operation sets the returned numbers directly, without a unit, so they have to be
    // final: 0.5 at a resolution scale of 2 returns 1.
    if (type == static_cast<std::uint32_t>(ScaleType::MultiplyResolution)) {
        x *= CCBReader::getResolutionScale();
        y *= CCBReader::getResolutionScale();
    }
    return Vec2(x, y);
}

float NodeLoader::readPropertyFloat(Node* node, Node* parent, CCBReader* reader) { return reader->readFloat(); }

float NodeLoader::readPropertyDegrees(Node* node, Node* parent, const std::string& propertyName, CCBReader* reader,
                                      bool isApplied) {
    // Unlike position and scale, the rotation is not set here. Only the base value of an animated
    // property is stored, and the apply operation does the rest.
    const float degrees = reader->readFloat();
    if (isApplied && !reader->hasFailed() && isAnimated(reader, propertyName)) {
        reader->getAnimationManager()->setBaseValue(Value(degrees), node, propertyName);
    }
    return degrees;
}

float NodeLoader::readPropertyScaledFloat(Node* node, Node* parent, CCBReader* reader) {
    float value = reader->readFloat();
    const std::uint32_t type = reader->readUInt();
    // Just this one unit changes the value; with any other number the float is returned as read.
    if (type == static_cast<std::uint32_t>(ScaleType::MultiplyResolution)) value *= CCBReader::getResolutionScale();
    return value;
}

int NodeLoader::readPropertyInteger(Node* node, Node* parent, CCBReader* reader) { return reader->readInt(true); }

// Coded like an integer but kept as its own operation, because the apply side differs: an unknown
// integer name becomes a custom property, while an unknown choice name is logged.
int NodeLoader::readPropertyChoice(Node* node, Node* parent, CCBReader* reader) { return reader->readInt(true); }

Vec2 NodeLoader::readPropertyFloatVariance(Node* node, Node* parent, CCBReader* reader) {
    return readTwoFloats(reader);
}

bool NodeLoader::readPropertyBool(Node* node, Node* parent, const std::string& propertyName, CCBReader* reader,
                                  bool isApplied) {
    // The value is returned for the apply operation in any case; the base value is stored only for
    // an animated property that applies here.
    const bool value = reader->readBool();
    if (isApplied && !reader->hasFailed() && isAnimated(reader, propertyName)) {
        reader->getAnimationManager()->setBaseValue(Value(value), node, propertyName);
    }
    return value;
}

SpriteFrame* NodeLoader::readPropertySpriteFrame(Node* node, Node* parent, const std::string& propertyName,
                                                 CCBReader* reader, bool isApplied) {
    const std::string sheet = reader->readCachedString();
    const std::string frameName = reader->readCachedString();
    // Both strings are read before this test, so an empty frame name still leaves the stream at
    // the next property. An empty sheet name is no reason to stop and goes on to loadSpriteFrame.
    if (reader->hasFailed() || frameName.empty()) return nullptr;

    SpriteFrame* frame = reader->loadSpriteFrame(sheet, frameName);
    // A frame is an object and not a plain value, so it goes in through setBaseObject. A frame
    // that didn't load leaves no base object behind.
    if (frame && isApplied && isAnimated(reader, propertyName)) {
        reader->getAnimationManager()->setBaseObject(frame, node, propertyName);
    }
    return frame;
}

Animation* NodeLoader::readPropertyAnimation(Node* node, Node* parent, CCBReader* reader) {
    // Only the file name survives: whatever folders the root path and the stored path have are
    // dropped, so "anims/hero.plist" is asked for as "hero.plist".
    const std::string file = lastComponent(reader->getCCBRootPath() + reader->readCachedString());
    const std::string name = lastComponent(reader->readCachedString());
    // Comes after both reads and before the cache is touched, so a document read without pictures
    // loads no animation file.
    if (reader->hasFailed() || name.empty() || reader->arePicturesLeftOut()) return nullptr;
    AnimationCache* cache = AnimationCache::getInstance();
    // The cache is shared by the whole program. The file's animations are added to it first, so
    // that the lookup by name can find them.
    cache->addAnimationsWithFile(file);
    return cache->getAnimation(name);
}

Texture2D* NodeLoader::readPropertyTexture(Node* node, Node* parent, CCBReader* reader) {
    const std::string file = reader->readCachedString();
    // The name has been consumed by now, so leaving the picture out doesn't disturb the stream.
    if (reader->hasFailed() || file.empty() || reader->arePicturesLeftOut()) return nullptr;
    Director* director = Director::getInstance();
    TextureCache* textures = director ? director->getTextureCache() : nullptr;
    // Folders are kept here, unlike for animation files. Without a director or a texture cache the
    // result is null, not a failure.
    return textures ? textures->addImage(reader->getCCBRootPath() + file) : nullptr;
}

unsigned char NodeLoader::readPropertyByte(Node* node, Node* parent, const std::string& propertyName, CCBReader* reader,
                                           bool isApplied) {
    // One byte. A base value is stored under the same conditions as for a bool.
    const unsigned char value = reader->readByte();
    if (isApplied && !reader->hasFailed() && isAnimated(reader, propertyName)) {
        reader->getAnimationManager()->setBaseValue(Value(value), node, propertyName);
    }
    return value;
}

Color3B NodeLoader::readPropertyColor(Node* node, Node* parent, const std::string& propertyName, CCBReader* reader,
                                      bool isApplied) {
    // Separate statements keep the bytes in file order: red, green, blue.
    const unsigned char r = reader->readByte();
    const unsigned char g = reader->readByte();
    const unsigned char b = reader->readByte();
    if (isApplied && !reader->hasFailed() && isAnimated(reader, propertyName)) {
        // Whoever reads the base value back must use these same three keys.
        reader->getAnimationManager()->setBaseValue(Value(ValueMap{{"r", Value(r)}, {"g", Value(g)}, {"b", Value(b)}}),
                                                    node, propertyName);
    }
    return Color3B(r, g, b);
}

std::pair<Color4F, Color4F> NodeLoader::readPropertyColorVariance(Node* node, Node* parent, CCBReader* reader) {
    float channels[8];
    // Eight floats in a row: the first four are the colour, the last four its variance.
    for (float& channel : channels) channel = reader->readFloat();
    return {Color4F(channels[0], channels[1], channels[2], channels[3]),
            Color4F(channels[4], channels[5], channels[6], channels[7])};
}

std::pair<bool, bool> NodeLoader::readPropertyFlip(Node* node, Node* parent, CCBReader* reader) {
    const bool flipX = reader->readBool();
    const bool flipY = reader->readBool();
    return {flipX, flipY};
}

BlendFactors NodeLoader::readPropertyBlendFunc(Node* node, Node* parent, CCBReader* reader) {
    // Both factors pass through as read; no range is checked here.
    const std::uint32_t source = reader->readUInt();
    const std::uint32_t destination = reader->readUInt();
    return BlendFactors{source, destination};
}

std::string NodeLoader::readPropertyFontFile(Node* node, Node* parent, CCBReader* reader) {
    // Returns the name without the root path, which readAndApplyProperty puts in front.
    return reader->readCachedString();
}

// Strings, texts and font names share one coding but not one fate: the base class keeps an unknown
// string as a custom property, while it logs an unknown text or font name.
std::string NodeLoader::readPropertyString(Node* node, Node* parent, CCBReader* reader) {
    return reader->readCachedString();
}

std::string NodeLoader::readPropertyText(Node* node, Node* parent, CCBReader* reader) {
    return reader->readCachedString();
}

std::string NodeLoader::readPropertyFontName(Node* node, Node* parent, CCBReader* reader) {
    return reader->readCachedString();
}

MenuCallback NodeLoader::readPropertyMenuCallback(Node* node, Node* parent, CCBReader* reader) {
    const std::string selectorName = reader->readCachedString();
    const std::uint32_t targetType = reader->readUInt();
    // A target type of 0 means no callback. Name and type have both been read by then, so the
    // stream stays in step.
    if (reader->hasFailed() || targetType == 0) return {};
    // Under script control nothing is resolved here. Node, name and events go into three parallel
    // lists, where entries at the same index belong together, so the three additions must stay
    // together.
    if (reader->isScriptControlled()) {
        if (targetType == 1) {
            CCBAnimationManager* manager = reader->getAnimationManager();
            manager->addDocumentCallbackNode(node);
            manager->addDocumentCallbackName(selectorName);
            // A menu callback has no events in its coding, so 1 fills the slot and keeps the lists
            // equally long.
            manager->addDocumentCallbackControlEvents(1);
        } else {
            // Every type other than 0 and 1 lands in the owner's lists.
            reader->getOwnerCallbackNodes().pushBack(node);
            reader->getOwnerCallbackNames().push_back(selectorName);
            reader->getOwnerCallbackControlEvents().push_back(Value(1));
        }
        // The apply operation still runs, with an empty callback; the lists are what carries the
        // connection.
        return {};
    }
    Ref* target = callbackTarget(reader, targetType);
    if (!target || selectorName.empty()) return {};
    MenuHandler handler = nullptr;
    // The target is asked first. The reader's own resolver is a fallback, used only when the
    // target is no resolver or doesn't know the name.
    if (auto* resolver = dynamic_cast<CCBSelectorResolver*>(target)) {
        handler = resolver->resolveMenuItemSelector(target, selectorName);
    }
    if (!handler && reader->getSelectorResolver()) {
        handler = reader->getSelectorResolver()->resolveMenuItemSelector(target, selectorName);
    }
    if (!handler) return {};
    // A target is returned only together with a handler. It is a plain pointer that this struct
    // doesn't retain.
    return MenuCallback{handler, target};
}

ControlCallback NodeLoader::readPropertyControlCallback(Node* node, Node* parent, CCBReader* reader) {
    const std::string selectorName = reader->readCachedString();
    const std::uint32_t targetType = reader->readUInt();
    // The events are read before any early return, since they are part of the record even when the
    // callback is not used.
    const std::uint32_t controlEvents = reader->readUInt();
    if (reader->hasFailed() || targetType == 0) return {};
    if (reader->isScriptControlled()) {
        if (targetType == 1) {
            CCBAnimationManager* manager = reader->getAnimationManager();
            manager->addDocumentCallbackNode(node);
            manager->addDocumentCallbackName(selectorName);
            // Here the file's own event mask goes into the third list, in place of the constant
            // that menu callbacks use.
            manager->addDocumentCallbackControlEvents(controlEvents);
        } else {
            reader->getOwnerCallbackNodes().pushBack(node);
            reader->getOwnerCallbackNames().push_back(selectorName);
            reader->getOwnerCallbackControlEvents().push_back(Value(static_cast<int>(controlEvents)));
        }
        return {};
    }
    Ref* target = callbackTarget(reader, targetType);
    if (!target || selectorName.empty()) return {};
    ControlHandler handler = nullptr;
    // Same order of resolvers as for menu callbacks: the target first, then the reader's.
    if (auto* resolver = dynamic_cast<CCBSelectorResolver*>(target)) {
        handler = resolver->resolveControlSelector(target, selectorName);
    }
    if (!handler && reader->getSelectorResolver()) {
        handler = reader->getSelectorResolver()->resolveControlSelector(target, selectorName);
    }
    if (!handler) return {};
    // The mask is passed on unchanged, for the apply operation to register.
    return ControlCallback{handler, target, controlEvents};
}

Node* NodeLoader::readPropertySubFile(Node* node, Node* parent, CCBReader* reader) {
    const std::string file = reader->readCachedString();
    if (reader->hasFailed()) return nullptr;
    // The embedded document gets the placeholder's parent, not the placeholder, as its parent.
    return reader->readEmbeddedFile(file, parent);
}

Vec2 NodeLoader::readPropertyFloatPair(Node* node, Node* parent, CCBReader* reader) { return readTwoFloats(reader); }

// --- apply operations ---------------------------------------------------------

void NodeLoader::logUnexpectedProperty(const std::string& propertyName) {
    // An unknown name is only logged. Its value has been consumed, so reading goes on with the
    // next property.
    log("Unexpected property: '%s'!\n", propertyName.c_str());
}

void NodeLoader::applyPropertyPosition(Node* node, Node* parent, const std::string& propertyName, const Vec2& position,
                                       CCBReader* reader) {
    // For the node itself this repeats what the read operation did. When the target is an embedded
    // root, this is the call that reaches it.
    if (propertyName == "position") {
        node->setPosition(position);
    } else {
        logUnexpectedProperty(propertyName);
    }
}

void NodeLoader::applyPropertyPoint(Node* node, Node* parent, const std::string& propertyName, const Vec2& point,
                                    CCBReader* reader) {
    // The anchor point is the only name of this type the base knows; others need a subclass.
    if (propertyName == "anchorPoint") {
        node->setAnchorPoint(point);
    } else {
        logUnexpectedProperty(propertyName);
    }
}

void NodeLoader::applyPropertyPlainPoint(Node* node, Node* parent, const std::string& propertyName, const Vec2& point,
                                         CCBReader* reader) {
    // The base has no names of this type, so a subclass that knows some must handle them before
    // calling up to here.
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPropertySize(Node* node, Node* parent, const std::string& propertyName, const Size& size,
                                   CCBReader* reader) {
    if (propertyName == "contentSize") {
        // The size is final by now: percentages and insets were worked out in readPropertySize.
        node->setContentSize(size);
    } else {
        logUnexpectedProperty(propertyName);
    }
}

void NodeLoader::applyPropertyScale(Node* node, Node* parent, const std::string& propertyName, const Vec2& scale,
                                    CCBReader* reader) {
    if (propertyName == "scale") {
        // Both factors already include the resolution scale where the unit asked for it.
        node->setScaleX(scale.x);
        node->setScaleY(scale.y);
    } else {
        logUnexpectedProperty(propertyName);
    }
}

void NodeLoader::applyPropertyFloat(Node* node, Node* parent, const std::string& propertyName, float value,
                                    CCBReader* reader) {
    // No float name is built in, so all of them are kept as custom properties. A name that comes
    // twice keeps its last value.
    _customProperties[propertyName] = Value(value);
}

void NodeLoader::applyPropertyDegrees(Node* node, Node* parent, const std::string& propertyName, float degrees,
                                      CCBReader* reader) {
    if (propertyName == "rotation") {
        node->setRotation(degrees);
    } else if (propertyName == "rotationX") {
        // The two axis names turn one axis each, where "rotation" takes a single angle for the
        // node.
        node->setRotationSkewX(degrees);
    } else if (propertyName == "rotationY") {
        node->setRotationSkewY(degrees);
    } else {
        logUnexpectedProperty(propertyName);
    }
}

void NodeLoader::applyPropertyScaledFloat(Node* node, Node* parent, const std::string& propertyName, float value,
                                          CCBReader* reader) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPropertyInteger(Node* node, Node* parent, const std::string& propertyName, int value,
                                      CCBReader* reader) {
    // "tag" never shows up among the custom properties; other integer names do.
    if (propertyName == "tag") {
        node->setTag(value);
    } else {
        _customProperties[propertyName] = Value(value);
    }
}

void NodeLoader::applyPropertyChoice(Node* node, Node* parent, const std::string& propertyName, int value,
                                     CCBReader* reader) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPropertyFloatVariance(Node* node, Node* parent, const std::string& propertyName,
                                            const Vec2& valueAndVariance, CCBReader* reader) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPropertyFloatPair(Node* node, Node* parent, const std::string& propertyName, const Vec2& pair,
                                        CCBReader* reader) {
    // One property carries both skews, x first.
    if (propertyName == "skew") {
        node->setSkewX(pair.x);
        node->setSkewY(pair.y);
    } else {
        logUnexpectedProperty(propertyName);
    }
}

void NodeLoader::applyPropertyBool(Node* node, Node* parent, const std::string& propertyName, bool value,
                                   CCBReader* reader) {
    // Two names are built in. Any other bool is kept as a custom property without a log line, so a
    // misspelt name ends up there silently.
    if (propertyName == "visible") {
        node->setVisible(value);
    } else if (propertyName == "ignoreAnchorPointForPosition") {
        node->setIgnoreAnchorPointForPosition(value);
    } else {
        _customProperties[propertyName] = Value(value);
    }
}

void NodeLoader::applyPropertySpriteFrame(Node* node, Node* parent, const std::string& propertyName, SpriteFrame* frame,
                                          CCBReader* reader) {
    // An override gets null when the frame name was empty or the frame didn't load.
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPropertyAnimation(Node* node, Node* parent, const std::string& propertyName, Animation* animation,
                                        CCBReader* reader) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPropertyTexture(Node* node, Node* parent, const std::string& propertyName, Texture2D* texture,
                                      CCBReader* reader) {
    // An override has to expect null here too, for example when pictures are left out.
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPropertyByte(Node* node, Node* parent, const std::string& propertyName, unsigned char value,
                                   CCBReader* reader) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPropertyColor(Node* node, Node* parent, const std::string& propertyName, const Color3B& color,
                                    CCBReader* reader) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPropertyColorVariance(Node* node, Node* parent, const std::string& propertyName,
                                            const Color4F& color, const Color4F& variance, CCBReader* reader) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPropertyFlip(Node* node, Node* parent, const std::string& propertyName, bool flipX, bool flipY,
                                   CCBReader* reader) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPropertyBlendFunc(Node* node, Node* parent, const std::string& propertyName,
                                        const BlendFactors& blendFunc, CCBReader* reader) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPropertyFontFile(Node* node, Node* parent, const std::string& propertyName,
                                       const std::string& fontFile, CCBReader* reader) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPropertyString(Node* node, Node* parent, const std::string& propertyName,
                                     const std::string& value, CCBReader* reader) {
    // Kept for the game to fetch through getCustomProperties; no string name is built in.
    _customProperties[propertyName] = Value(value);
}

void NodeLoader::applyPropertyText(Node* node, Node* parent, const std::string& propertyName, const std::string& text,
                                   CCBReader* reader) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPropertyFontName(Node* node, Node* parent, const std::string& propertyName,
                                       const std::string& fontName, CCBReader* reader) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPropertyMenuCallback(Node* node, Node* parent, const std::string& propertyName,
                                           const MenuCallback& callback, CCBReader* reader) {
    // A plain node has nothing to attach a handler to, so even a resolved callback ends here with
    // a log line.
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPropertyControlCallback(Node* node, Node* parent, const std::string& propertyName,
                                              const ControlCallback& callback, CCBReader* reader) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::applyPropertySubFile(Node* node, Node* parent, const std::string& propertyName, Node* fileNode,
                                      CCBReader* reader) {
    // The base doesn't attach the embedded root to anything. A subclass that accepts one must take
    // it over and must expect null when the file could not be read.
    logUnexpectedProperty(propertyName);
}

}  // namespace engine::scenefile
