// System-font text: Pango lays the text out and Cairo draws it, over the
// fonts that fontconfig finds.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include "engine/core/Device.h"
#include "engine/platform/linux/TextDrawing.h"

namespace engine {

namespace {

// Larger bitmaps could not become textures anyway, and the sizes must fit
// in 16 bits for the texture code.
constexpr int kMaxBitmapSide = 16384;

// Always drawn after the requested family, so that Japanese text finds the
// same glyphs whatever other fonts the machine has.
constexpr const char* kJapaneseFallback = "IPAGothic";
constexpr const char* kSansFamily = "DejaVu Sans";

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The objects the drawing made that are still alive, for
// systemFontCounts(): weak references count them down as they are
// finalized, so a count shows what was really freed. The text library's own
// worker threads may hold a font map for a while after the drawing let it
// go, and so finalize it (and its fonts) on their thread: hence the lock.
// Never freed itself: an object may be finalized during the process's exit.
struct LiveObjects {
    std::mutex mutex;
    std::size_t fontMaps = 0;
    std::size_t layouts = 0;
    std::size_t contexts = 0;
    std::unordered_set<const void*> fonts;
};

LiveObjects& liveObjects() {
    static LiveObjects* objects = new LiveObjects();
    return *objects;
}

// counter is one of liveObjects()'s.
void countWhileAlive(gpointer object, std::size_t& counter) {
    {
        std::lock_guard<std::mutex> lock(liveObjects().mutex);
        ++counter;
    }
    g_object_weak_ref(
        G_OBJECT(object),
        [](gpointer count, GObject*) {
            std::lock_guard<std::mutex> lock(liveObjects().mutex);
            --*static_cast<std::size_t*>(count);
        },
        &counter);
}

// The fonts that a laid-out text's runs use.
void countFontsOf(PangoLayout* layout) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        const PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
        PangoFont* font = run != nullptr ? run->item->analysis.font : nullptr;
        if (font == nullptr) continue;
        {
            LiveObjects& live = liveObjects();
            std::lock_guard<std::mutex> lock(live.mutex);
            if (!live.fonts.insert(font).second) continue;
        }
        g_object_weak_ref(
            G_OBJECT(font),
            [](gpointer, GObject* gone) {
                LiveObjects& live = liveObjects();
                std::lock_guard<std::mutex> lock(live.mutex);
                live.fonts.erase(gone);
            },
            nullptr);
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
}

// A font map keeps what it looked up for every font it was asked for
// (fontconfig patterns and font sets, kilobytes each) for as long as it
// lives. It is therefore renewed after kFontsPerFontMap distinct fonts,
// which bounds that memory; texts in fonts asked for lately reuse what it
// holds.
struct FontMapState {
    // Held for a whole drawing: the font map, the configuration and what
    // the map was asked for are one state, and a drawing may come from any
    // thread (a warm-up draws while the main thread runs frames).
    std::mutex drawing;
    PangoFontMap* fontMap = nullptr;
    std::unordered_set<std::string> fontsAskedFor;  // of this font map
    std::string configuredFor;                      // FONTCONFIG_FILE of the set-up
    bool configured = false;
};

FontMapState& fontMapState() {
    static FontMapState state;
    return state;
}

void dropFontMap(FontMapState& state) {
    if (state.fontMap != nullptr) g_object_unref(state.fontMap);
    state.fontMap = nullptr;
    state.fontsAskedFor.clear();
}

// The fontconfig set-up follows FONTCONFIG_FILE of the moment: a test that
// points it somewhere else gets a fresh configuration (and later a font map
// over it) instead of the fonts that the first caller saw. False when no
// configuration can be loaded.
bool currentFontConfig() {
    FontMapState& state = fontMapState();
    const char* file = std::getenv("FONTCONFIG_FILE");
    const std::string wanted = file != nullptr ? file : "";
    if (state.configured && wanted == state.configuredFor) return true;

    dropFontMap(state);
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return false;
    FcConfigSetCurrent(config);  // takes its own reference
    FcConfigDestroy(config);
    state.configuredFor = wanted;
    state.configured = true;
    return true;
}

// The font map to draw the font named by fontKey with.
PangoFontMap* fontMapFor(const std::string& fontKey) {
    FontMapState& state = fontMapState();
    if (state.fontsAskedFor.count(fontKey) == 0 && state.fontsAskedFor.size() >= kFontsPerFontMap) {
        dropFontMap(state);
    }
    if (state.fontMap == nullptr) {
        state.fontMap = pango_cairo_font_map_new();
        if (state.fontMap != nullptr) countWhileAlive(state.fontMap, liveObjects().fontMaps);
    }
    if (state.fontMap != nullptr) state.fontsAskedFor.insert(fontKey);
    return state.fontMap;
}

// Whether a font of the family is installed; with no family, whether any
// font is.
bool familyInstalled(const std::string& family) {
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Made and filled one object at a time: the list-taking form cannot be
    // called through a loaded library's address (TextLibraries.cpp).
    FcObjectSet* objects = FcObjectSetCreate();
    if (objects != nullptr) FcObjectSetAdd(objects, FC_FAMILY);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    const bool found = fonts != nullptr && fonts->nfont > 0;
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    if (objects != nullptr) FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

struct ResolvedFont {
    std::string families;  // a Pango family list, most wanted first
    bool bold = false;
};

// The game asks for the fonts of the phone it was made for; those map to
// the installed families that look closest. Any other installed family is
// used as it is; an unknown one falls back to the sans family.
bool resolveFont(const std::string& requested, ResolvedFont& out) {
    std::string name = requested;
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);

    const std::string key = lowered(name);
    out.bold = key.find("bold") != std::string::npos || key.find("-w6") != std::string::npos;
    std::string family;
    if (key.empty() || key.rfind("helvetica", 0) == 0 || key.rfind("arial", 0) == 0 || key == "sans-serif" ||
        key == "sans" || key.rfind(".sfui", 0) == 0 || key == "system") {
        family = kSansFamily;
    } else if (key.rfind("hirakaku", 0) == 0 || key.rfind("hiragino", 0) == 0 || key.rfind("hiramin", 0) == 0) {
        family = kJapaneseFallback;
    } else {
        family = name;
    }

    if (!familyInstalled(family)) {
        family = familyInstalled(kSansFamily) ? kSansFamily : "sans-serif";
        if (!familyInstalled("")) return false;
    }
    out.families = family;
    if (lowered(family) != lowered(kJapaneseFallback)) out.families += std::string(",") + kJapaneseFallback;
    return true;
}

// Pango warns about bytes that are not UTF-8; such bytes become U+FFFD here
// so that a broken string still draws what it can.
std::string validUtf8(const char* text) {
    if (g_utf8_validate(text, -1, nullptr)) return text;
    gchar* fixed = g_utf8_make_valid(text, -1);
    std::string result = fixed != nullptr ? fixed : "";
    g_free(fixed);
    return result;
}

// Owns the Pango and Cairo objects of one drawing.
struct TextJob {
    PangoContext* context = nullptr;
    PangoLayout* layout = nullptr;
    PangoFontDescription* font = nullptr;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;

    TextJob() = default;
    TextJob(const TextJob&) = delete;
    TextJob& operator=(const TextJob&) = delete;
    ~TextJob() {
        if (cr != nullptr) cairo_destroy(cr);
        if (surface != nullptr) cairo_surface_destroy(surface);
        if (font != nullptr) pango_font_description_free(font);
        if (layout != nullptr) g_object_unref(layout);
        if (context != nullptr) g_object_unref(context);
    }
};

PangoAlignment pangoAlignment(int horizontal) {
    if (horizontal == 2) return PANGO_ALIGN_RIGHT;
    if (horizontal == 3) return PANGO_ALIGN_CENTER;
    return PANGO_ALIGN_LEFT;
}

// Bottom of the last line that fits in maxHeight (Pango units), or of the
// whole text when maxHeight is 0; whole lines only, as a box shows them.
int fittingHeight(PangoLayout* layout, int maxHeight) {
    PangoRectangle whole;
    pango_layout_get_extents(layout, nullptr, &whole);
    if (maxHeight <= 0) return whole.y + whole.height;
    int bottom = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoRectangle line;
        pango_layout_iter_get_line_extents(iter, nullptr, &line);
        if (line.y + line.height > maxHeight) break;
        bottom = line.y + line.height;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return bottom;
}

int ceilPixels(int pangoUnits) { return (pangoUnits + PANGO_SCALE - 1) / PANGO_SCALE; }

}  // namespace

SystemFontCounts systemFontCounts() {
    std::lock_guard<std::mutex> drawing(fontMapState().drawing);
    LiveObjects& live = liveObjects();
    std::lock_guard<std::mutex> lock(live.mutex);
    SystemFontCounts counts;
    counts.fontMaps = live.fontMaps;
    counts.fontsAskedFor = fontMapState().fontsAskedFor.size();
    counts.fonts = live.fonts.size();
    counts.layouts = live.layouts;
    counts.contexts = live.contexts;
    return counts;
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& definition, TextAlign align, int& width,
                                   int& height, bool& hasPremultipliedAlpha) {
    Data result;
    if (text == nullptr || definition.fontSize <= 0) return result;

    std::lock_guard<std::mutex> drawing(fontMapState().drawing);
    if (!currentFontConfig()) return result;
    ResolvedFont resolved;
    if (!resolveFont(definition.fontName, resolved)) return result;
    PangoFontMap* fontMap =
        fontMapFor(resolved.families + (resolved.bold ? "|bold|" : "|normal|") + std::to_string(definition.fontSize));
    if (fontMap == nullptr) return result;

    TextJob job;
    job.context = pango_font_map_create_context(fontMap);
    countWhileAlive(job.context, liveObjects().contexts);
    // Whole-pixel metrics without hinting: sizes come out the same on
    // every machine with the same fonts.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(job.context, options);
    cairo_font_options_destroy(options);

    job.font = pango_font_description_new();
    pango_font_description_set_family(job.font, resolved.families.c_str());
    pango_font_description_set_weight(job.font, resolved.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // The definition's points are the bitmap's pixels.
    pango_font_description_set_absolute_size(job.font, static_cast<double>(definition.fontSize) * PANGO_SCALE);

    job.layout = pango_layout_new(job.context);
    countWhileAlive(job.layout, liveObjects().layouts);
    pango_layout_set_font_description(job.layout, job.font);
    const std::string utf8 = validUtf8(text);
    pango_layout_set_text(job.layout, utf8.c_str(), -1);
    // Words move to the next line; a word longer than the line breaks
    // between its letters.
    pango_layout_set_wrap(job.layout, PANGO_WRAP_WORD_CHAR);
    const int horizontal = static_cast<int>(align) & 0x0f;
    const int vertical = (static_cast<int>(align) >> 4) & 0x0f;
    pango_layout_set_alignment(job.layout, pangoAlignment(horizontal));

    const float boxWidth = definition.dimensions.width;
    const float boxHeight = definition.dimensions.height;
    if (boxWidth > 0 && boxWidth < kMaxBitmapSide) {
        pango_layout_set_width(job.layout, static_cast<int>(boxWidth * PANGO_SCALE));
    }

    PangoRectangle logical;
    pango_layout_get_extents(job.layout, nullptr, &logical);
    countFontsOf(job.layout);
    const int maxHeight = boxHeight > 0 && boxHeight < kMaxBitmapSide ? static_cast<int>(boxHeight * PANGO_SCALE) : 0;
    const int measuredWidth = ceilPixels(logical.width);
    const int measuredHeight = ceilPixels(fittingHeight(job.layout, maxHeight));

    int offsetY = 0;
    if (boxHeight > static_cast<float>(measuredHeight)) {
        const float spare = boxHeight - static_cast<float>(measuredHeight);
        if (vertical == 3) offsetY = static_cast<int>(spare / 2);
        if (vertical == 2) offsetY = static_cast<int>(spare);
    }

    const float strokeSize = definition.stroke.enabled ? std::max(0.0f, definition.stroke.size) : 0.0f;
    if (strokeSize > kMaxBitmapSide) return result;
    const int pad = static_cast<int>(std::ceil(strokeSize));

    const float widthBase = boxWidth > 0 && boxWidth > static_cast<float>(measuredWidth)
                                ? std::min(boxWidth, static_cast<float>(kMaxBitmapSide + 1))
                                : static_cast<float>(measuredWidth);
    const float heightBase = boxHeight > 0 && boxHeight > static_cast<float>(measuredHeight)
                                 ? std::min(boxHeight, static_cast<float>(kMaxBitmapSide + 1))
                                 : static_cast<float>(measuredHeight);
    const int bitmapWidth = static_cast<int>(widthBase) + 2 * pad;
    const int bitmapHeight = static_cast<int>(heightBase) + 2 * pad;
    if (bitmapWidth <= 0 || bitmapHeight <= 0 || bitmapWidth > kMaxBitmapSide || bitmapHeight > kMaxBitmapSide) {
        return result;
    }

    job.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmapWidth, bitmapHeight);
    if (cairo_surface_status(job.surface) != CAIRO_STATUS_SUCCESS) return result;
    job.cr = cairo_create(job.surface);
    if (cairo_status(job.cr) != CAIRO_STATUS_SUCCESS) return result;

    // Lines align inside the bitmap less its stroke margins, so that a
    // stroke never runs off the left or right edge.
    pango_layout_set_width(job.layout, (bitmapWidth - 2 * pad) * PANGO_SCALE);
    // Only whole lines that fit the box show.
    cairo_rectangle(job.cr, 0, 0, bitmapWidth, pad + offsetY + measuredHeight + pad);
    cairo_clip(job.cr);

    const Color3B& fill = definition.fillColor;
    if (definition.stroke.enabled && strokeSize > 0) {
        const Color3B& stroke = definition.stroke.color;
        cairo_move_to(job.cr, pad, pad + offsetY);
        pango_cairo_layout_path(job.cr, job.layout);
        cairo_set_source_rgb(job.cr, stroke.r / 255.0, stroke.g / 255.0, stroke.b / 255.0);
        cairo_set_line_width(job.cr, strokeSize);
        cairo_set_line_join(job.cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(job.cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(job.cr);
    }
    cairo_move_to(job.cr, pad, pad + offsetY);
    cairo_set_source_rgb(job.cr, fill.r / 255.0, fill.g / 255.0, fill.b / 255.0);
    pango_cairo_show_layout(job.cr, job.layout);
    cairo_surface_flush(job.surface);
    if (cairo_status(job.cr) != CAIRO_STATUS_SUCCESS) return result;

    const std::size_t byteCount = static_cast<std::size_t>(bitmapWidth) * static_cast<std::size_t>(bitmapHeight) * 4;
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(byteCount));
    if (pixels == nullptr) return result;
    // Cairo keeps premultiplied 0xAARRGGBB words; textures want R, G, B, A
    // bytes.
    const unsigned char* source = cairo_image_surface_get_data(job.surface);
    const int stride = cairo_image_surface_get_stride(job.surface);
    for (int y = 0; y < bitmapHeight; ++y) {
        const unsigned char* row = source + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        std::uint8_t* out = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmapWidth) * 4;
        for (int x = 0; x < bitmapWidth; ++x) {
            std::uint32_t word;
            std::memcpy(&word, row + static_cast<std::size_t>(x) * 4, 4);
            out[x * 4 + 0] = static_cast<std::uint8_t>(word >> 16);
            out[x * 4 + 1] = static_cast<std::uint8_t>(word >> 8);
            out[x * 4 + 2] = static_cast<std::uint8_t>(word);
            out[x * 4 + 3] = static_cast<std::uint8_t>(word >> 24);
        }
    }
    result.takeBuffer(pixels, static_cast<std::int32_t>(byteCount));
    width = bitmapWidth;
    height = bitmapHeight;
    hasPremultipliedAlpha = true;
    return result;
}

}  // namespace engine
