#include "tools/respack/Sheet.h"

#include <cairo.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "engine/core/PropertyList.h"
#include "engine/core/Value.h"

namespace respack {

namespace {

// Drivers must take textures of 2048 x 2048; most take 4096.
constexpr int kPortableSide = 2048;
constexpr int kMaxSide = 4096;

// First fit on shelves, tallest first: each frame goes on the first shelf
// with room left across, else on a new shelf below the others. The gap
// follows the last frame across and down too, so that frames on the right
// and bottom edges blend into clear texels as the others do.
SheetLayout onShelves(const std::vector<FrameSize>& sizes, const std::vector<std::size_t>& order, int across) {
    struct Shelf {
        int y = 0, x = 0;  // x: where the next frame would go
    };
    std::vector<Shelf> shelves;
    SheetLayout layout;
    layout.places.resize(sizes.size());
    int nextShelf = 0;
    for (std::size_t i : order) {
        const FrameSize& size = sizes[i];
        auto shelf =
            std::find_if(shelves.begin(), shelves.end(), [&](const Shelf& s) { return s.x + size.width <= across; });
        if (shelf == shelves.end()) {
            shelves.push_back(Shelf{nextShelf, 0});
            shelf = shelves.end() - 1;
            nextShelf += size.height + kSheetGap;
        }
        layout.places[i] = SheetLayout::Place{shelf->x, shelf->y};
        layout.width = std::max(layout.width, shelf->x + size.width + kSheetGap);
        layout.height = std::max(layout.height, shelf->y + size.height + kSheetGap);
        shelf->x += size.width + kSheetGap;
    }
    return layout;
}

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

SheetLayout layoutSheet(const std::vector<FrameSize>& sizes) {
    if (sizes.empty()) return SheetLayout{1, 1, {}};
    std::vector<std::size_t> order(sizes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&sizes](std::size_t a, std::size_t b) {
        return sizes[a].height != sizes[b].height ? sizes[a].height > sizes[b].height : sizes[a].width > sizes[b].width;
    });
    int widest = 1;
    long long oneShelf = -kSheetGap;
    for (const FrameSize& size : sizes) {
        if (size.width < 1 || size.height < 1) throw std::runtime_error("a frame has no pixels");
        widest = std::max(widest, size.width);
        oneShelf += size.width + kSheetGap;
    }
    // Of the layouts of every width a shelf can have, the squarest of those
    // within 1 % of the fewest texels: the driver clears a new store byte
    // by byte, so its cost and the memory it holds follow the texels, and
    // a long thin sheet saves only the gaps between a few frames.
    for (const int limit : {kPortableSide, kMaxSide}) {
        struct Candidate {
            int across = 0;
            long long area = 0;
            int longerSide = 0;
        };
        std::vector<Candidate> candidates;
        long long fewest = 0;
        const int widestShelf = static_cast<int>(std::min<long long>(limit, oneShelf));
        for (int across = widest; across <= widestShelf; ++across) {
            const SheetLayout layout = onShelves(sizes, order, across);
            if (layout.height > limit) continue;
            const long long area = static_cast<long long>(layout.width) * layout.height;
            candidates.push_back(Candidate{across, area, std::max(layout.width, layout.height)});
            if (fewest == 0 || area < fewest) fewest = area;
        }
        const Candidate* best = nullptr;
        for (const Candidate& c : candidates) {
            if (c.area * 100 > fewest * 101) continue;
            if (best == nullptr || c.longerSide < best->longerSide ||
                (c.longerSide == best->longerSide && c.area < best->area)) {
                best = &c;
            }
        }
        if (best != nullptr) return onShelves(sizes, order, best->across);
    }
    throw std::runtime_error("the frames do not fit a texture of 4096 x 4096");
}

PackedSheet packSheet(const std::vector<SheetFrame>& frames, const std::string& textureName) {
    std::set<std::string> names;
    std::vector<FrameSize> sizes;
    for (const SheetFrame& frame : frames) {
        if (!names.insert(frame.name).second) throw std::runtime_error("frame '" + frame.name + "' is listed twice");
        sizes.push_back(FrameSize{frame.picture.width, frame.picture.height});
    }
    const SheetLayout layout = layoutSheet(sizes);
    const std::vector<SheetLayout::Place>& places = layout.places;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, layout.width, layout.height);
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
    metadata["size"] = engine::Value("{" + std::to_string(layout.width) + "," + std::to_string(layout.height) + "}");
    engine::ValueMap root;
    root["frames"] = engine::Value(std::move(frameMap));
    root["metadata"] = engine::Value(std::move(metadata));
    std::string error;
    if (!engine::PropertyList::serialize(root, &sheet.plist, &error)) throw std::runtime_error("sheet list: " + error);
    return sheet;
}

}  // namespace respack
