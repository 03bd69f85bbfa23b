/*
 * Turns a scene description in JSON into the JSON document of a .ccbi file: a tree of cocos2d
 * nodes with typed properties, plus the timelines as sequences. An Expander first builds a tree of
 * Built nodes, writing PNGs for described pictures to the Output on the way. It then works out
 * what each timeline changes on those nodes, and last emits the tree. The stages share the Built
 * nodes: building records their starting values and origins, the timelines read these and add
 * animations, and emitting needs both. Faults in the description are thrown as runtime errors that
 * name the file and usually the node or timeline.
 */
#include "tools/respack/Scene.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "tools/respack/Picture.h"

namespace respack {

using nlohmann::json;

namespace {

// The size a backdrop or a colour layer gets when the description leaves out w or h. A sized plain
// layer doesn't use it: its missing side is 0.
constexpr double kCanvasWidth = 640;
constexpr double kCanvasHeight = 1136;

// Only builds the exception; callers write the throw themselves, so control flow stays visible
// where a check fails.
std::runtime_error fault(const std::string& where, const std::string& what) {
    return std::runtime_error(where + ": " + what);
}

// A frame reference as descriptions write it: "Sheet.plist:frame.png" or an
// image file.
json frameRef(const std::string& text) {
    // The first colon splits the text: "Shop.plist:buy.png" gives sheet "Shop.plist" and frame
    // "buy.png", while "buy.png" gives a frame alone. Nodes and timelines both come through here,
    // so equal texts give equal JSON and timelines() can compare frames directly.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return json{{"frame", text}};
    return json{{"sheet", text.substr(0, colon)}, {"frame", text.substr(colon + 1)}};
}

// The shape every property of the document has: name, type and value. The type tells how the value
// is to be read, so the two must be changed together.
json prop(const char* name, const char* type, json value) {
    return json{{"name", name}, {"type", type}, {"value", std::move(value)}};
}

// Alpha is left out here. Colour layers write it separately as their opacity property.
json colourJson(const Colour& c) { return json{{"r", c.r}, {"g", c.g}, {"b", c.b}}; }

// What a timeline can change on a node, with the node's value in the file.
struct Look {
    // An empty optional means "not touched" in a timeline's changes, which differs from a value
    // equal to the default. In a node's base it means that the kind has no such value, as with
    // frame on anything but a sprite.
    std::optional<bool> visible;
    std::optional<int> opacity;
    std::optional<std::pair<double, double>> position;  // local, in the parent's space
    std::optional<double> rotation;
    std::optional<json> frame;
};

// A node between description and output. Children are held by unique_ptr so that a Built keeps its
// address when its parent's vector grows; the name lookup for timelines stores plain pointers to
// them.
struct Built {
    // Unique among the described nodes. It is the key for timelines and raw nodes and goes into
    // picture file names, but emit() doesn't write it.
    std::string name;
    std::string kind;
    std::string className;
    json properties = json::array();
    // The name this node is bound to in the output; without one, emit() writes no "member" entry.
    std::optional<std::string> member;
    std::vector<std::unique_ptr<Built>> children;
    json animations = json::array();
    std::set<std::string> animated;  // property names some timeline animates
    // Canvas point (y down) of the node's own (0, 0): where its children are
    // measured from.
    double originX = 0, originY = 0;
    // The parent's, to turn canvas positions of this node into its position.
    double parentOriginX = 0, parentOriginY = 0;
    // Sized plain layers use it too. A layer 100 high moved to canvas y 50 under the root gets
    // position y -(50 + 100) = -150.
    double anchorShiftY = 0;  // a colour layer is placed by its bottom-left, described by its top-left
    Look base;
};

// Works for one scene and one run() only: names, node pointers and raw nodes gather in the
// members, and the pointers lead into a tree that is local to run().
class Expander {
public:
    Expander(const json& scene, const Palettes& palettes, const FrameSizes& frameSizes, Output& output)
        : _scene(scene), _palettes(palettes), _frameSizes(frameSizes), _output(output) {
        // Set before anything else, because the error messages below begin with it.
        _file = scene.at("file").get<std::string>();
        std::string stem = _file;
        // "CCB/shop/Main.ccbi" becomes "shop/Main", so its pictures go to
        // "Image/Generated/shop/Main/". A name without the prefix or the ending is kept as it is.
        if (stem.rfind("CCB/", 0) == 0) stem.erase(0, 4);
        if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".ccbi") == 0) stem.erase(stem.size() - 5);
        _imageFolder = "Image/Generated/" + stem + "/";
        const std::string palette = scene.value("palette", std::string("common"));
        if (!palettes.count(palette)) throw fault(_file, "no palette '" + palette + "'");
        // Must be set before the two colour() calls below, which look the palette up by this name.
        // The check above makes sure that lookup finds one.
        _paletteName = palette;
        _defaults.fill = colour("fill", Colour{0xd8, 0xd2, 0xc4, 0xff});
        _defaults.ink = colour("ink", Colour{0x20, 0x20, 0x20, 0xff});
    }

    // The order of steps matters. Building fills the name lookup that timelines() searches, and
    // timelines() leaves on each node the animations and animated names that emit() writes.
    json run() {
        static const std::set<std::string> kKeys = {"file",      "root",     "palette",  "backdrop", "nodes",
                                                    "timelines", "callback", "autoPlay", "size"};
        // Unknown keys are refused rather than skipped, so a misspelt key can't quietly lose part
        // of a scene.
        for (auto it = _scene.begin(); it != _scene.end(); ++it) {
            if (!kKeys.count(it.key())) throw fault(_file, "unknown key \"" + it.key() + "\"");
        }
        // The root keeps origin (0, 0), so a node directly under it at canvas (100, 200) gets
        // position (100, -200).
        Built root;
        root.name = "(root)";
        root.className = _scene.at("root").get<std::string>();
        if (_scene.contains("size")) {
            const json& size = _scene.at("size");
            root.properties.push_back(prop("contentSize", "Size", json{{"width", size.at(0)}, {"height", size.at(1)}}));
        }
        // Added before the described nodes so that it comes first among the root's children;
        // cocos2d draws later siblings of equal z-order over earlier ones.
        if (_scene.contains("backdrop")) addBackdrop(root, _scene.at("backdrop"));
        for (const json& node : _scene.value("nodes", json::array())) root.children.push_back(build(node, root));
        json document;
        document["sequences"] = timelines();
        if (_scene.contains("autoPlay")) document["autoPlay"] = _scene.at("autoPlay");
        document["root"] = emit(root);
        return document;
    }

private:
    // Gives the scene palette's entry, or the fallback when the palette lacks it, so a palette
    // need not define "fill", "ink" or "bg".
    Colour colour(const char* entry, Colour fallback) const {
        const Palette& palette = _palettes.at(_paletteName);
        auto it = palette.find(entry);
        return it == palette.end() ? fallback : it->second;
    }

    std::string where(const std::string& name) const { return _file + ": node \"" + name + "\""; }

    // These nodes go straight into the root without passing through build(). Their names are
    // therefore not registered, and a timeline can't address them.
    void addBackdrop(Built& root, const json& backdrop) {
        const double x = backdrop.value("x", 0.0), y = backdrop.value("y", 0.0);
        const double w = backdrop.value("w", kCanvasWidth), h = backdrop.value("h", kCanvasHeight);
        const Colour fill = backdrop.contains("fill") ? parseColour(backdrop.at("fill").get<std::string>(), _palettes)
                                                      : colour("bg", Colour{0xf4, 0xef, 0xe3, 0xff});
        auto layer = std::make_unique<Built>();
        layer->name = "(backdrop)";
        layer->className = "CCLayerColor";
        // The layer's position is its bottom-left corner with y up. The default backdrop, at y 0
        // and 1136 high, is placed at y -1136 and reaches up to 0.
        layer->properties.push_back(prop("position", "Position", json{{"x", x}, {"y", -(y + h)}}));
        layer->properties.push_back(prop("contentSize", "Size", json{{"width", w}, {"height", h}}));
        layer->properties.push_back(prop("color", "Color", colourJson(fill)));
        layer->properties.push_back(prop("opacity", "Byte", fill.a));
        root.children.push_back(std::move(layer));
        if (backdrop.contains("title")) {
            // A plate in the scene's colours, as long as its words need and
            // no longer than the backdrop, where the title text sat.
            const double size = backdrop.value("titleSize", 30.0);
            Picture plate = _defaults;
            plate.shape = Shape::None;
            plate.figure = "sign.plate";
            plate.label = backdrop.at("title").get<std::string>();
            plate.textSize = size;
            plate.height = static_cast<int>(std::lround(size * 1.7));
            // Width kept free at each end of the plate. Size 30 gives a height of 51 and ends of
            // 30.6.
            const double ends = plate.height * 0.6;
            // A label 172 wide at size 30 wants 172 / 0.86 + 61.2 = 261.2, so the plate is 261
            // wide. On a 640 wide backdrop the limit is 624: a label 500 wide would want about
            // 642.6 and gets 624.
            const double wanted = labelWidth(plate.label, size) / 0.86 + 2 * ends;
            plate.width = static_cast<int>(std::lround(std::min(w - 16, wanted)));
            // Words too long for the backdrop are written smaller.
            if (wanted > w - 16) plate.textSize = 0;
            plate.textBox[0] = ends;
            // Kept at 1 or more because a text box of width 0 means the whole picture, which would
            // let the words run over the ends.
            plate.textBox[2] = std::max(1.0, plate.width - 2 * ends);
            plate.textBox[3] = plate.height;
            auto title = std::make_unique<Built>();
            title->name = "(title)";
            title->className = "CCSprite";
            // A sprite is placed by its centre, so the title is centred across the backdrop and
            // its middle lies one text size below the top edge.
            title->properties.push_back(prop("position", "Position", json{{"x", x + w / 2}, {"y", -(y + size)}}));
            title->properties.push_back(prop("displayFrame", "SpriteFrame", drawn("backdrop-title", "", plate)));
            root.children.push_back(std::move(title));
        }
    }

    // Writes a drawn picture for the node and returns its frame reference.
    json drawn(const std::string& name, const std::string& suffix, const Picture& picture) {
        // The path is made from the node's name, so the uniqueness check in build() also keeps two
        // nodes from writing to the same file.
        const std::string file = _imageFolder + name + suffix + ".png";
        _output.write(file, pictureToPng(picture));
        // The figure is noted for the plain picture only, not for variants with a suffix such as
        // an item's "_on".
        if (!picture.figure.empty() && suffix.empty()) _output.noteFigure(file, picture.figure);
        return json{{"frame", file}};
    }

    Picture picture(const json& node, const std::string& name) const {
        // A copy, because the label set here belongs to this node alone while _defaults serves the
        // whole scene.
        Picture defaults = _defaults;
        defaults.label = name;
        return pictureFromJson(node, _palettes, defaults);
    }

    // Builds a node and, by recursion, its children. It finds the kind, lets that kind's branch
    // write its properties and origin, then refuses unknown keys and adds what all kinds share.
    // The parent needs its kind and origin set before the call, as both are read here; the caller
    // attaches the result.
    std::unique_ptr<Built> build(const json& node, const Built& parent) {
        static const std::set<std::string> kKinds = {"sprite", "item",       "menu",  "layer",
                                                     "node",   "colorLayer", "label", "raw"};
        static const std::set<std::string> kCommon = {"x",       "y",     "member",   "tag",     "visible",
                                                      "opacity", "scale", "rotation", "children"};
        auto b = std::make_unique<Built>();
        // "label" is also the text drawn on a sprite's or an item's picture:
        // it names a label node only when no other kind is given.
        for (auto it = node.begin(); it != node.end(); ++it) {
            // A raw node's own "node" key is its scene-writer node, not a kind.
            if (it.key() == "node" && node.contains("raw")) continue;
            if (kKinds.count(it.key()) && it.key() != "label") {
                if (!b->kind.empty()) throw fault(_file, "a node has two kinds: " + b->kind + " and " + it.key());
                b->kind = it.key();
                b->name = it.value().get<std::string>();
            }
        }
        // Reached only when the loop found no other kind, so a sprite with a "label" stays a
        // sprite and the text goes to its picture.
        if (b->kind.empty() && node.contains("label")) {
            b->kind = "label";
            b->name = node.at("label").get<std::string>();
        }
        if (b->kind.empty()) throw fault(_file, "a node without a kind: " + node.dump());
        // The name keys the node lookup, the raw nodes and the picture files, so a second use
        // would replace the first node's entry.
        if (!_names.insert(b->name).second) throw fault(where(b->name), "the name is used twice in the file");
        if (b->kind == "item" && parent.kind != "menu") throw fault(where(b->name), "an item must be inside a menu");
        if (parent.kind == "menu" && b->kind != "item") throw fault(where(b->name), "a menu holds only items");

        // Collects the keys this node may have. Each branch adds its own, and the check after the
        // branches relies on the set being complete by then.
        std::set<std::string> allowed = kCommon;
        allowed.insert(b->kind);
        b->parentOriginX = parent.originX;
        b->parentOriginY = parent.originY;
        // Without x or y the node sits on its parent's origin, which gives it position (0, 0).
        const double x = node.value("x", parent.originX), y = node.value("y", parent.originY);
        // Turns a canvas point, y down, into the parent's space, y up. Under a sprite centred at
        // (100, 200) and 40 by 20, whose origin is (80, 210), the canvas point (100, 200) becomes
        // (20, 10), the middle of the sprite.
        auto local = [&b](double cx, double cy) {
            return std::make_pair(cx - b->parentOriginX, b->parentOriginY - cy);
        };
        // Writes the position and also records it in base, where timelines() finds the point a
        // move starts from.
        auto place = [&](double cx, double cy) {
            const auto [lx, ly] = local(cx, cy);
            b->properties.push_back(prop("position", "Position", json{{"x", lx}, {"y", ly}}));
            b->base.position = std::make_pair(lx, ly);
        };

        if (b->kind == "sprite") {
            b->className = "CCSprite";
            allowed.insert("frame");
            json frame;
            // Both stay 0 for a frame of unknown size; the origin is then the sprite's centre and
            // not its bottom-left corner.
            double w = 0, h = 0;
            if (node.contains("frame")) {
                const std::string ref = node.at("frame").get<std::string>();
                frame = frameRef(ref);
                // Children are measured from the picture's corner when the
                // pack drew the frame and knows its size.
                if (auto known = _frameSizes.find(ref); known != _frameSizes.end()) {
                    w = known->second.first;
                    h = known->second.second;
                }
            } else {
                const Picture p = picture(node, b->name);
                frame = drawn(b->name, "", p);
                w = p.width;
                h = p.height;
            }
            place(x, y);
            b->properties.push_back(prop("displayFrame", "SpriteFrame", frame));
            b->base.frame = frame;
            // The bottom-left corner on the canvas: half the width to the left and, as y runs
            // down, half the height added.
            b->originX = x - w / 2;
            b->originY = y + h / 2;
        } else if (b->kind == "item") {
            b->className = "CCMenuItemImage";
            for (const char* key : {"normal", "selected", "selector", "enabled"}) allowed.insert(key);
            if (!node.contains("tag")) throw fault(where(b->name), "an item needs a \"tag\"");
            json normal, selected;
            double w = 0, h = 0;
            if (node.contains("normal")) {
                normal = frameRef(node.at("normal").get<std::string>());
                // Without a "selected" frame the item shows its normal one in both states. Since w
                // and h stay 0 in this branch, children are measured from the item's centre.
                selected = node.contains("selected") ? frameRef(node.at("selected").get<std::string>()) : normal;
            } else {
                Picture p = picture(node, b->name);
                normal = drawn(b->name, "", p);
                // The pressed look is derived from the same picture with a darker fill. A figure
                // shaded 0.1 goes to 0.3, while one already at 0.5 keeps its 0.5.
                p.fill = p.fill.darker(0.7f);
                p.shade = std::max(p.shade, 0.3);
                selected = drawn(b->name, "_on", p);
                w = p.width;
                h = p.height;
            }
            place(x, y);
            b->properties.push_back(prop("normalSpriteFrame", "SpriteFrame", normal));
            b->properties.push_back(prop("selectedSpriteFrame", "SpriteFrame", selected));
            b->properties.push_back(
                prop("block", "MenuCallback", json{{"selector", node.value("selector", std::string("menuSelector"))}}));
            if (node.contains("enabled")) b->properties.push_back(prop("isEnabled", "Bool", node.at("enabled")));
            b->originX = x - w / 2;
            b->originY = y + h / 2;
        } else if (b->kind == "layer" &&
                   (node.contains("x") || node.contains("y") || node.contains("w") || node.contains("h"))) {
            // A layer with a size is placed like a colour layer, by its
            // top-left corner.
            b->className = "CCLayer";
            for (const char* key : {"children", "w", "h"}) allowed.insert(key);
            const double lx = node.value("x", 0.0), ly = node.value("y", 0.0);
            const double w = node.value("w", 0.0), h = node.value("h", 0.0);
            // Remembered for timelines: a "move" also names the top-left corner, and changesOf()
            // adds this height to reach the bottom-left one.
            b->anchorShiftY = h;
            place(lx, ly + h);
            b->properties.push_back(prop("contentSize", "Size", json{{"width", w}, {"height", h}}));
            b->originX = lx;
            b->originY = ly + h;
        } else if (b->kind == "menu" || b->kind == "layer") {
            b->className = b->kind == "menu" ? "CCMenu" : "CCLayer";
            allowed.insert(b->kind == "menu" ? "items" : "children");
            if (node.contains("x") || node.contains("y"))
                throw fault(where(b->name), "a menu sits at the file's origin: no x or y");
            b->properties.push_back(prop("position", "Position", json{{"x", 0}, {"y", 0}}));
            b->properties.push_back(prop("contentSize", "Size", json{{"width", 0}, {"height", 0}}));
            // Taking over the parent's origin while sitting at (0, 0) keeps the menu or layer out
            // of the sums: its children get the same positions as if they hung on the parent.
            b->originX = parent.originX;
            b->originY = parent.originY;
            b->base.position = std::make_pair(0.0, 0.0);
        } else if (b->kind == "node") {
            b->className = node.value("class", std::string("CCNode"));
            for (const char* key : {"class", "w", "h"}) allowed.insert(key);
            place(x, y);
            if (node.contains("w") || node.contains("h"))
                b->properties.push_back(prop("contentSize", "Size",
                                             json{{"width", node.value("w", 0.0)}, {"height", node.value("h", 0.0)}}));
            b->originX = x;
            // A plain node is its own origin, with or without a size: children are measured from
            // (x, y) and not from a corner.
            b->originY = y;
        } else if (b->kind == "colorLayer") {
            b->className = "CCLayerColor";
            for (const char* key : {"w", "h", "fill"}) allowed.insert(key);
            const double w = node.value("w", kCanvasWidth), h = node.value("h", kCanvasHeight);
            const Colour fill = node.contains("fill") ? parseColour(node.at("fill").get<std::string>(), _palettes)
                                                      : colour("bg", _defaults.fill);
            b->anchorShiftY = h;
            // With y at the top edge, y + h is the bottom edge on the canvas. A layer at y 100 and
            // 50 high under the root gets position y -150.
            place(x, y + h);
            b->properties.push_back(prop("contentSize", "Size", json{{"width", w}, {"height", h}}));
            b->properties.push_back(prop("color", "Color", colourJson(fill)));
            // A given "opacity" is written further down for all kinds, so writing the fill's alpha
            // as well would put the property in the list twice.
            if (!node.contains("opacity")) b->properties.push_back(prop("opacity", "Byte", fill.a));
            b->originX = x;
            b->originY = y + h;
        } else if (b->kind == "label") {
            b->className = "CCLabelTTF";
            for (const char* key : {"text", "font", "textSize", "fill", "w", "h", "align"}) allowed.insert(key);
            place(x, y);
            b->properties.push_back(prop("string", "Text", node.value("text", std::string())));
            b->properties.push_back(prop("fontName", "FontName", node.value("font", std::string("Helvetica"))));
            b->properties.push_back(prop("fontSize", "ScaledFloat", json{{"value", node.value("textSize", 28.0)}}));
            const Colour ink =
                node.contains("fill") ? parseColour(node.at("fill").get<std::string>(), _palettes) : _defaults.ink;
            b->properties.push_back(prop("color", "Color", colourJson(ink)));
            if (node.contains("w") || node.contains("h")) {
                b->properties.push_back(prop("dimensions", "Size",
                                             json{{"width", node.value("w", 0.0)}, {"height", node.value("h", 0.0)}}));
            }
            const std::string align = node.value("align", std::string("center"));
            // -1 marks a word that is none of the three and is refused on the next line.
            const int alignment = align == "left" ? 0 : align == "right" ? 2 : align == "center" ? 1 : -1;
            if (alignment < 0) throw fault(where(b->name), "\"align\" is left, center or right");
            b->properties.push_back(prop("horizontalAlignment", "Choice", alignment));
            b->originX = x;
            b->originY = y;
        } else {  // raw
            allowed.insert("node");
            // The JSON is kept to be emitted unchanged. Returning here skips the common keys and
            // the registration below, so a timeline that names a raw node fails with "no node".
            _raws[b->name] = node.at("node");
            return b;
        }

        // Comes after the branches because they complete the allowed set. Picture keys pass for
        // sprites and items only, as those are the kinds with a drawn picture.
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (!allowed.count(it.key()) && !(isPictureKey(it.key()) && (b->kind == "sprite" || b->kind == "item")))
                throw fault(where(b->name), "unknown key \"" + it.key() + "\" for a " + b->kind);
        }
        if (node.contains("tag")) b->properties.push_back(prop("tag", "Integer", node.at("tag")));
        if (node.contains("visible")) {
            b->properties.push_back(prop("visible", "Bool", node.at("visible")));
            b->base.visible = node.at("visible").get<bool>();
        } else {
            // The default is kept in base though no property is written. timelines() reads the
            // starting value without testing for one, and emit() writes it once a timeline
            // animates the property. Opacity and rotation below work the same way.
            b->base.visible = true;
        }
        if (node.contains("opacity")) {
            b->properties.push_back(prop("opacity", "Byte", node.at("opacity")));
            b->base.opacity = node.at("opacity").get<int>();
        } else {
            b->base.opacity = 255;
        }
        if (node.contains("scale")) {
            const double s = node.at("scale").get<double>();
            b->properties.push_back(prop("scale", "Scale", json{{"x", s}, {"y", s}}));
        }
        b->base.rotation = node.value("rotation", 0.0);
        if (node.contains("rotation")) b->properties.push_back(prop("rotation", "Degrees", node.at("rotation")));
        // true binds the node under its own name, false leaves it unbound, and a string gives
        // another name.
        if (node.contains("member")) {
            const json& member = node.at("member");
            if (member.is_boolean()) {
                if (member.get<bool>()) b->member = b->name;
            } else {
                b->member = member.get<std::string>();
            }
            if (b->member && *b->member == "mAnimationManager")
                throw fault(where(b->name), "\"mAnimationManager\" is set by the game itself and must not be bound");
        }
        const char* childKey = b->kind == "menu" ? "items" : "children";
        // Comes after the branches because each child reads this node's kind and origin.
        for (const json& child : node.value(childKey, json::array())) b->children.push_back(build(child, *b));
        _built[b->name] = b.get();
        return b;
    }

    // The changes a timeline makes, its "from" chain first.
    using Changes = std::map<std::string, Look>;

    // Gives the state at the end of a timeline as changes against the file. The "from" timeline's
    // changes are worked out first and this one's laid over them: if A hides a node and B, from A,
    // shows it, B ends with it visible. `visiting` holds the names met on this walk, so a chain
    // that comes back to one of them throws instead of recursing for ever.
    Changes changesOf(const std::string& name, std::set<std::string>& visiting) {
        const json* timeline = findTimeline(name);
        if (timeline == nullptr) throw fault(_file, "no timeline \"" + name + "\"");
        if (!visiting.insert(name).second) throw fault(_file, "timeline \"" + name + "\" starts from itself");
        Changes changes;
        if (timeline->contains("from")) changes = changesOf(timeline->at("from").get<std::string>(), visiting);
        const std::string where = _file + ": timeline \"" + name + "\"";
        auto target = [&](const std::string& node) -> Built& {
            auto it = _built.find(node);
            if (it == _built.end()) throw fault(where, "no node \"" + node + "\"");
            return *it->second;
        };
        // Later lists win: a node in both "show" and "hide" ends hidden, and one in both "fadeIn"
        // and "fadeOut" ends at opacity 0.
        for (const json& n : timeline->value("show", json::array())) changes[target(n).name].visible = true;
        for (const json& n : timeline->value("hide", json::array())) changes[target(n).name].visible = false;
        for (const json& n : timeline->value("fadeIn", json::array())) changes[target(n).name].opacity = 255;
        for (const json& n : timeline->value("fadeOut", json::array())) changes[target(n).name].opacity = 0;
        // Kept in named variables because items() only refers to its object: value() returns a
        // temporary, and looping over items() of that directly could leave the loop with a
        // destroyed object.
        const json moves = timeline->value("move", json::object());
        const json rotations = timeline->value("rotate", json::object());
        const json frames = timeline->value("frame", json::object());
        for (auto& [n, to] : moves.items()) {
            Built& b = target(n);
            // The same conversion as in build(), with the anchor shift added first because the
            // target is a top-left corner for layers placed by their bottom-left one.
            changes[n].position = std::make_pair(to.at(0).get<double>() - b.parentOriginX,
                                                 b.parentOriginY - (to.at(1).get<double>() + b.anchorShiftY));
        }
        for (auto& [n, degrees] : rotations.items()) {
            // Called only for its check that the node exists; otherwise changes[n] would make an
            // entry for an unknown name.
            target(n);
            changes[n].rotation = degrees.get<double>();
        }
        for (auto& [n, frame] : frames.items()) {
            Built& b = target(n);
            // Only sprites have a base frame, and timelines() reads that without testing it, so
            // other kinds must be stopped here.
            if (b.kind != "sprite") throw fault(where, "only a sprite's frame can change (\"" + n + "\")");
            changes[n].frame = frameRef(frame.get<std::string>());
        }
        return changes;
    }

    // Returns a pointer into the scene, good as long as the scene lives, or null when no timeline
    // has the name. With equal names the first one is found.
    const json* findTimeline(const std::string& name) const {
        if (!_scene.contains("timelines")) return nullptr;
        for (const json& t : _scene.at("timelines")) {
            if (t.at("name").get<std::string>() == name) return &t;
        }
        return nullptr;
    }

    // Returns the sequences and, as a side effect, adds to each touched node its keyframes and the
    // names of the properties they animate. Needs the whole tree to be built.
    json timelines() {
        static const std::set<std::string> kKeys = {"name",  "duration", "from",     "show",      "hide",
                                                    "at",    "fadeIn",   "fadeOut",  "move",      "rotate",
                                                    "frame", "sound",    "callback", "callbacks", "chain"};
        json sequences = json::array();
        for (const json& t : _scene.value("timelines", json::array())) {
            const std::string name = t.at("name").get<std::string>();
            for (auto it = t.begin(); it != t.end(); ++it) {
                if (!kKeys.count(it.key()))
                    throw fault(_file + ": timeline \"" + name + "\"", "unknown key \"" + it.key() + "\"");
            }
            const double duration = t.value("duration", 0.5);
            // The moment when visibility and frames switch. It can't fall after the end: 2 in a
            // timeline of 0.5 becomes 0.5.
            const double at = std::min(t.value("at", 0.0), duration);
            json sequence{{"name", name}, {"duration", duration}};
            if (t.contains("chain")) sequence["chain"] = t.at("chain");
            json callbacks = json::array();
            // The callback at the timeline's end. The timeline's own entry goes before the
            // scene's, and an explicit null in the timeline turns the scene's off for it.
            const json* last = t.contains("callback")
                                   ? &t.at("callback")
                                   : (_scene.contains("callback") ? &_scene.at("callback") : nullptr);
            if (last != nullptr && !last->is_null()) callbacks.push_back(json{{"time", duration}, {"name", *last}});
            for (const json& c : t.value("callbacks", json::array()))
                callbacks.push_back(json{{"time", c.at("time")}, {"name", c.at("name")}});
            if (!callbacks.empty()) sequence["callbacks"] = callbacks;
            if (t.contains("sound")) sequence["sounds"] = json::array({json{{"time", 0}, {"file", t.at("sound")}}});
            sequences.push_back(sequence);

            std::set<std::string> visiting;
            // The state the timeline starts from: where its "from" timeline ends, or nothing,
            // which leaves the nodes' base values.
            Changes inherited;
            if (t.contains("from")) inherited = changesOf(t.at("from").get<std::string>(), visiting);
            // The walk above left the names of the "from" chain in the set. The next walk passes
            // through them again and would report a loop that isn't there.
            visiting.clear();
            const Changes all = changesOf(name, visiting);
            // Covers inherited changes too, so a node that only the "from" timeline touched still
            // gets keyframes here and holds its state.
            for (const auto& [node, look] : all) {
                Built& b = *_built.at(node);
                const Look before = merged(b.base, inherited.count(node) ? inherited.at(node) : Look{});
                json properties = json::array();
                // For values that switch at once. Hidden to shown at 0.2 gives false at 0 and true
                // at 0.2; with `at` 0, or when nothing changes, a single key at 0 holds the end
                // value.
                auto discrete = [&](const char* prop, const char* type, const json& from, const json& to,
                                    bool changed) {
                    json keys = json::array();
                    if (changed && at > 0) keys.push_back(json{{"time", 0}, {"easing", "instant"}, {"value", from}});
                    keys.push_back(json{{"time", changed ? at : 0.0}, {"easing", "instant"}, {"value", to}});
                    properties.push_back(json{{"name", prop}, {"type", type}, {"keyframes", keys}});
                };
                // For values that run through the whole duration; `at` plays no part. Opacity 0 to
                // 255 in 0.5 gives a key of 0 at 0 and one of 255 at 0.5, while an unchanged value
                // gets one key at 0.
                auto continuous = [&](const char* prop, const char* type, const json& from, const json& to,
                                      bool changed) {
                    json keys = json::array();
                    keys.push_back(json{{"time", 0}, {"value", changed ? from : to}});
                    if (changed) keys.push_back(json{{"time", duration}, {"value", to}});
                    properties.push_back(json{{"name", prop}, {"type", type}, {"keyframes", keys}});
                };
                if (look.visible)
                    discrete("visible", "Bool", *before.visible, *look.visible, look.visible != before.visible);
                if (look.frame)
                    discrete("displayFrame", "SpriteFrame", *before.frame, *look.frame, look.frame != before.frame);
                if (look.opacity) {
                    // Has to go by kind, since base.opacity is filled for these nodes as well and
                    // wouldn't show the difference.
                    if (b.kind == "menu" || b.kind == "item" || b.kind == "layer" || b.kind == "node")
                        throw fault(_file + ": timeline \"" + name + "\"", "\"" + node + "\" has no opacity to fade");
                    continuous("opacity", "Byte", *before.opacity, *look.opacity, look.opacity != before.opacity);
                }
                if (look.position) {
                    const auto p = [](const std::pair<double, double>& v) {
                        return json{{"x", v.first}, {"y", v.second}};
                    };
                    continuous("position", "Position", p(*before.position), p(*look.position),
                               look.position != before.position);
                }
                if (look.rotation)
                    continuous("rotation", "Degrees", *before.rotation, *look.rotation,
                               look.rotation != before.rotation);
                // emit() reads these names later to see which properties need a value in the file.
                for (const json& animated : properties) b.animated.insert(animated.at("name").get<std::string>());
                b.animations.push_back(json{{"sequence", name}, {"properties", properties}});
            }
        }
        return sequences;
    }

    // Lays one set of changes over another: a field set in `over` wins, an empty one leaves the
    // base value standing.
    static Look merged(const Look& base, const Look& over) {
        Look out = base;
        if (over.visible) out.visible = over.visible;
        if (over.opacity) out.opacity = over.opacity;
        if (over.position) out.position = over.position;
        if (over.rotation) out.rotation = over.rotation;
        if (over.frame) out.frame = over.frame;
        return out;
    }

    // Writes the node and its children, in order, as JSON. Must run after timelines(), or the
    // animations and the values they fall back on would be missing.
    json emit(const Built& b) const {
        json node{{"class", b.className}};
        if (b.member) node["member"] = json{{"name", *b.member}};
        if (!b.animations.empty()) node["animations"] = b.animations;
        node["properties"] = b.properties;
        // The player puts an animated property back to the value the file
        // gives it, and only a property the file writes has such a value:
        // write every animated one, defaults included.
        auto written = [&node](const std::string& name) {
            for (const json& p : node["properties"]) {
                if (p.at("name") == name) return true;
            }
            return false;
        };
        // Only these three can be animated without having been written: build() gives a position
        // to every node a timeline can name, and a displayFrame to every sprite.
        if (b.animated.count("visible") && !written("visible"))
            node["properties"].push_back(prop("visible", "Bool", *b.base.visible));
        if (b.animated.count("opacity") && !written("opacity"))
            node["properties"].push_back(prop("opacity", "Byte", *b.base.opacity));
        if (b.animated.count("rotation") && !written("rotation"))
            node["properties"].push_back(prop("rotation", "Degrees", *b.base.rotation));
        json children = json::array();
        for (const auto& child : b.children) {
            // A raw child is replaced by its stored JSON as a whole. Its Built has only kind and
            // name and serves to keep its place among the siblings.
            auto raw = _raws.find(child->name);
            children.push_back(raw != _raws.end() ? raw->second : emit(*child));
        }
        if (!children.empty()) node["children"] = children;
        return node;
    }

    // References, not copies: the four arguments must outlive the Expander. expandScene() makes
    // and runs it in a single expression.
    const json& _scene;
    const Palettes& _palettes;
    const FrameSizes& _frameSizes;
    Output& _output;
    std::string _file, _imageFolder, _paletteName;
    Picture _defaults;
    std::set<std::string> _names;
    // Plain pointers into the tree that run() owns, so they are valid only while run() is working.
    std::map<std::string, Built*> _built;
    std::map<std::string, json> _raws;
};

}  // namespace

// A scene with a "document" already holds the finished result. It is returned as it stands, with
// no key checks and no pictures drawn.
json expandScene(const json& scene, const Palettes& palettes, const FrameSizes& frameSizes, Output& output) {
    if (scene.contains("document")) return scene.at("document");
    return Expander(scene, palettes, frameSizes, output).run();
}

}  // namespace respack
