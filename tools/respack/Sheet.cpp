#include "tools/respack/Sheet.h"

#include <cairo.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "engine/core/PropertyList.h"
#include "engine/core/Value.h"

namespace respack {

namespace {

constexpr int kMaxSide = 4096;
constexpr int kGap = 2;  // keeps linear filtering from bleeding between frames

struct Placement {
    int x = 0, y = 0;
};

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

std::string rectText(int x, int y, int w, int h) {
    return "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(w) + "," + std::to_string(h) +
           "}}";
}

}  // namespace

PackedSheet packSheet(const std::vector<SheetFrame>& frames, const std::string& textureName) {
    std::set<std::string> names;
    int widest = 1;
    long area = 0;
    for (const SheetFrame& frame : frames) {
        if (!names.insert(frame.name).second) throw std::runtime_error("frame '" + frame.name + "' is listed twice");
        widest = std::max(widest, frame.picture.width + kGap);
        area += static_cast<long>(frame.picture.width + kGap) * (frame.picture.height + kGap);
    }
    int side = 64;
    while (side < widest || static_cast<long>(side) * side < area * 5 / 4) side *= 2;
    if (side > kMaxSide) throw std::runtime_error("the frames do not fit a texture of 4096 x 4096");

    // Tallest first on shelves as wide as the texture.
    std::vector<std::size_t> order(frames.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&frames](std::size_t a, std::size_t b) {
        return frames[a].picture.height > frames[b].picture.height;
    });
    std::vector<Placement> places(frames.size());
    int x = 0, y = 0, shelf = 0;
    for (std::size_t i : order) {
        const Picture& p = frames[i].picture;
        if (x + p.width > side) {
            x = 0;
            y += shelf + kGap;
            shelf = 0;
        }
        places[i] = Placement{x, y};
        x += p.width + kGap;
        shelf = std::max(shelf, p.height);
    }
    int height = 1;
    while (height < y + shelf) height *= 2;
    if (height > kMaxSide) throw std::runtime_error("the frames do not fit a texture of 4096 x 4096");

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, height);
    cairo_t* cr = cairo_create(surface);
    engine::ValueMap frameMap;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Picture& p = frames[i].picture;
        cairo_save(cr);
        cairo_rectangle(cr, places[i].x, places[i].y, p.width, p.height);
        cairo_clip(cr);
        drawPicture(cr, p, places[i].x, places[i].y);
        cairo_restore(cr);
        engine::ValueMap entry;
        entry["frame"] = engine::Value(rectText(places[i].x, places[i].y, p.width, p.height));
        entry["offset"] = engine::Value(std::string("{0,0}"));
        entry["rotated"] = engine::Value(false);
        entry["sourceColorRect"] = engine::Value(rectText(0, 0, p.width, p.height));
        entry["sourceSize"] = engine::Value("{" + std::to_string(p.width) + "," + std::to_string(p.height) + "}");
        frameMap[frames[i].name] = engine::Value(std::move(entry));
    }
    cairo_destroy(cr);

    PackedSheet sheet;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, appendBytes, &sheet.png);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot encode the sheet's texture");

    engine::ValueMap metadata;
    metadata["format"] = engine::Value(2);
    metadata["textureFileName"] = engine::Value(textureName);
    metadata["size"] = engine::Value("{" + std::to_string(side) + "," + std::to_string(height) + "}");
    engine::ValueMap root;
    root["frames"] = engine::Value(std::move(frameMap));
    root["metadata"] = engine::Value(std::move(metadata));
    std::string error;
    if (!engine::PropertyList::serialize(root, &sheet.plist, &error)) throw std::runtime_error("sheet list: " + error);
    return sheet;
}

}  // namespace respack
