// The system-font text's libraries (Pango over Cairo and fontconfig, with
// GLib's objects), each opening at the first call of one of its functions
// (LazyLibrary): the first text is drawn beside the splash, on the text
// warm-up's thread, so the first frame loads none of them nor the dozens of
// shaping, rendering and system libraries they pull in.
//
// Without them nothing is drawn: every pointer comes back null, every
// status as out of memory, and the drawing gives up at its first check, as
// for a surface it could not make.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <glib-object.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include "engine/platform/linux/LazyLibrary.h"

namespace {

// Stands between the text drawing and six shared libraries: each definition below bears the
// library function's own name, so TextDrawing.cpp calls it as if linked directly, and the call
// goes on to the library or yields the fallback given. A drawing reaches fontconfig first, then
// Pango and GObject, then GLib for the text, and Cairo for the bitmap. Objects cross between these
// libraries, for example a cairo_t made through g_cairo is handed to pango_cairo_show_layout here,
// so the names must be those that libpangocairo itself depends on; a second copy of a library
// would not share its state.
engine::platform::LazyLibrary g_pangocairo("libpangocairo-1.0.so.0");
// Layouts, their iterators and font descriptions come from here. The FALSE fallbacks of the two
// iterator steps matter because countFontsOf and fittingHeight are do-while loops that run until a
// step returns FALSE: any other fallback would keep them turning for ever.
engine::platform::LazyLibrary g_pango("libpango-1.0.so.0");
// Font maps, contexts, layouts and fonts are all GObjects, so the unref and weak references that
// keep the counts of systemFontCounts() act on objects Pango made. g_type_check_instance_cast
// appears nowhere by name in TextDrawing.cpp: the G_OBJECT macro expands to it when cast checks
// are on, so its entry is needed all the same.
engine::platform::LazyLibrary g_gobject("libgobject-2.0.so.0");
// With the fallbacks, validUtf8 ends in an empty string: validation gives FALSE, the repair gives
// null, and null becomes "". Unchecked bytes therefore never pass as valid. The repaired string is
// GLib's allocation, which is why g_free is forwarded too instead of using free.
engine::platform::LazyLibrary g_glib("libglib-2.0.so.0");
// The two status functions must not fall back to 0, since 0 is CAIRO_STATUS_SUCCESS:
// getTextureDataForText would then go past its checks and copy rows from the null pointer that
// cairo_image_surface_get_data falls back to. With CAIRO_STATUS_NO_MEMORY it returns empty data
// right after the surface is created, and TextJob's destructor skips the members that are still
// null.
engine::platform::LazyLibrary g_cairo("libcairo.so.2");
// The first library a first drawing needs: when FcInitLoadConfigAndFonts gives null,
// currentFontConfig returns false before any Pango call and leaves the set-up unmarked, so the
// next drawing asks again. FcConfigSetCurrent changes state inside the library that Pango's font
// lookup then reads, so both must use the same loaded copy.
engine::platform::LazyLibrary g_fontconfig("libfontconfig.so.1");

}  // namespace

// The arguments are library, fallback, return type, name, parameters and the same parameters as
// call arguments. The fallback is left empty for void functions, hence the two commas in a row.
// The last two stay in parentheses so that their commas do not split them into more macro
// arguments. Name and signature must match the library's header, which declares the same function.
// Every argument has to be named to be passed on, so a variadic function does not fit this form;
// that is why familyInstalled builds its object set with FcObjectSetCreate and FcObjectSetAdd.
ENGINE_LAZY_FUNCTION(g_pangocairo, , void, pango_cairo_context_set_font_options,
                     (PangoContext * context, const cairo_font_options_t* options), (context, options))
ENGINE_LAZY_FUNCTION(g_pangocairo, nullptr, PangoFontMap*, pango_cairo_font_map_new, (), ())
ENGINE_LAZY_FUNCTION(g_pangocairo, , void, pango_cairo_layout_path, (cairo_t * cr, PangoLayout* layout), (cr, layout))
ENGINE_LAZY_FUNCTION(g_pangocairo, , void, pango_cairo_show_layout, (cairo_t * cr, PangoLayout* layout), (cr, layout))

ENGINE_LAZY_FUNCTION(g_pango, , void, pango_font_description_free, (PangoFontDescription * desc), (desc))
ENGINE_LAZY_FUNCTION(g_pango, nullptr, PangoFontDescription*, pango_font_description_new, (), ())
ENGINE_LAZY_FUNCTION(g_pango, , void, pango_font_description_set_absolute_size,
                     (PangoFontDescription * desc, double size), (desc, size))
ENGINE_LAZY_FUNCTION(g_pango, , void, pango_font_description_set_family,
                     (PangoFontDescription * desc, const char* family), (desc, family))
ENGINE_LAZY_FUNCTION(g_pango, , void, pango_font_description_set_weight,
                     (PangoFontDescription * desc, PangoWeight weight), (desc, weight))
ENGINE_LAZY_FUNCTION(g_pango, nullptr, PangoContext*, pango_font_map_create_context, (PangoFontMap * fontmap),
                     (fontmap))
ENGINE_LAZY_FUNCTION(g_pango, , void, pango_layout_get_extents,
                     (PangoLayout * layout, PangoRectangle* ink_rect, PangoRectangle* logical_rect),
                     (layout, ink_rect, logical_rect))
ENGINE_LAZY_FUNCTION(g_pango, nullptr, PangoLayoutIter*, pango_layout_get_iter, (PangoLayout * layout), (layout))
ENGINE_LAZY_FUNCTION(g_pango, , void, pango_layout_iter_free, (PangoLayoutIter * iter), (iter))
ENGINE_LAZY_FUNCTION(g_pango, , void, pango_layout_iter_get_line_extents,
                     (PangoLayoutIter * iter, PangoRectangle* ink_rect, PangoRectangle* logical_rect),
                     (iter, ink_rect, logical_rect))
ENGINE_LAZY_FUNCTION(g_pango, nullptr, PangoLayoutRun*, pango_layout_iter_get_run_readonly, (PangoLayoutIter * iter),
                     (iter))
ENGINE_LAZY_FUNCTION(g_pango, FALSE, gboolean, pango_layout_iter_next_line, (PangoLayoutIter * iter), (iter))
ENGINE_LAZY_FUNCTION(g_pango, FALSE, gboolean, pango_layout_iter_next_run, (PangoLayoutIter * iter), (iter))
ENGINE_LAZY_FUNCTION(g_pango, nullptr, PangoLayout*, pango_layout_new, (PangoContext * context), (context))
ENGINE_LAZY_FUNCTION(g_pango, , void, pango_layout_set_alignment, (PangoLayout * layout, PangoAlignment alignment),
                     (layout, alignment))
ENGINE_LAZY_FUNCTION(g_pango, , void, pango_layout_set_font_description,
                     (PangoLayout * layout, const PangoFontDescription* desc), (layout, desc))
ENGINE_LAZY_FUNCTION(g_pango, , void, pango_layout_set_text, (PangoLayout * layout, const char* text, int length),
                     (layout, text, length))
ENGINE_LAZY_FUNCTION(g_pango, , void, pango_layout_set_width, (PangoLayout * layout, int width), (layout, width))
ENGINE_LAZY_FUNCTION(g_pango, , void, pango_layout_set_wrap, (PangoLayout * layout, PangoWrapMode wrap), (layout, wrap))

ENGINE_LAZY_FUNCTION(g_gobject, , void, g_object_unref, (gpointer object), (object))
ENGINE_LAZY_FUNCTION(g_gobject, , void, g_object_weak_ref, (GObject * object, GWeakNotify notify, gpointer data),
                     (object, notify, data))
ENGINE_LAZY_FUNCTION(g_gobject, nullptr, GTypeInstance*, g_type_check_instance_cast,
                     (GTypeInstance * instance, GType iface_type), (instance, iface_type))

ENGINE_LAZY_FUNCTION(g_glib, , void, g_free, (gpointer mem), (mem))
ENGINE_LAZY_FUNCTION(g_glib, nullptr, gchar*, g_utf8_make_valid, (const gchar* str, gssize len), (str, len))
ENGINE_LAZY_FUNCTION(g_glib, FALSE, gboolean, g_utf8_validate, (const gchar* str, gssize max_len, const gchar** end),
                     (str, max_len, end))

ENGINE_LAZY_FUNCTION(g_cairo, , void, cairo_clip, (cairo_t * cr), (cr))
ENGINE_LAZY_FUNCTION(g_cairo, nullptr, cairo_t*, cairo_create, (cairo_surface_t * target), (target))
ENGINE_LAZY_FUNCTION(g_cairo, , void, cairo_destroy, (cairo_t * cr), (cr))
ENGINE_LAZY_FUNCTION(g_cairo, nullptr, cairo_font_options_t*, cairo_font_options_create, (), ())
ENGINE_LAZY_FUNCTION(g_cairo, , void, cairo_font_options_destroy, (cairo_font_options_t * options), (options))
ENGINE_LAZY_FUNCTION(g_cairo, , void, cairo_font_options_set_antialias,
                     (cairo_font_options_t * options, cairo_antialias_t antialias), (options, antialias))
ENGINE_LAZY_FUNCTION(g_cairo, , void, cairo_font_options_set_hint_metrics,
                     (cairo_font_options_t * options, cairo_hint_metrics_t hint_metrics), (options, hint_metrics))
ENGINE_LAZY_FUNCTION(g_cairo, , void, cairo_font_options_set_hint_style,
                     (cairo_font_options_t * options, cairo_hint_style_t hint_style), (options, hint_style))
ENGINE_LAZY_FUNCTION(g_cairo, nullptr, cairo_surface_t*, cairo_image_surface_create,
                     (cairo_format_t format, int width, int height), (format, width, height))
ENGINE_LAZY_FUNCTION(g_cairo, nullptr, unsigned char*, cairo_image_surface_get_data, (cairo_surface_t * surface),
                     (surface))
ENGINE_LAZY_FUNCTION(g_cairo, 0, int, cairo_image_surface_get_stride, (cairo_surface_t * surface), (surface))
ENGINE_LAZY_FUNCTION(g_cairo, , void, cairo_move_to, (cairo_t * cr, double x, double y), (cr, x, y))
ENGINE_LAZY_FUNCTION(g_cairo, , void, cairo_rectangle, (cairo_t * cr, double x, double y, double width, double height),
                     (cr, x, y, width, height))
ENGINE_LAZY_FUNCTION(g_cairo, , void, cairo_set_line_cap, (cairo_t * cr, cairo_line_cap_t line_cap), (cr, line_cap))
ENGINE_LAZY_FUNCTION(g_cairo, , void, cairo_set_line_join, (cairo_t * cr, cairo_line_join_t line_join), (cr, line_join))
ENGINE_LAZY_FUNCTION(g_cairo, , void, cairo_set_line_width, (cairo_t * cr, double width), (cr, width))
ENGINE_LAZY_FUNCTION(g_cairo, , void, cairo_set_source_rgb, (cairo_t * cr, double red, double green, double blue),
                     (cr, red, green, blue))
ENGINE_LAZY_FUNCTION(g_cairo, CAIRO_STATUS_NO_MEMORY, cairo_status_t, cairo_status, (cairo_t * cr), (cr))
ENGINE_LAZY_FUNCTION(g_cairo, , void, cairo_stroke, (cairo_t * cr), (cr))
ENGINE_LAZY_FUNCTION(g_cairo, , void, cairo_surface_destroy, (cairo_surface_t * surface), (surface))
ENGINE_LAZY_FUNCTION(g_cairo, , void, cairo_surface_flush, (cairo_surface_t * surface), (surface))
ENGINE_LAZY_FUNCTION(g_cairo, CAIRO_STATUS_NO_MEMORY, cairo_status_t, cairo_surface_status, (cairo_surface_t * surface),
                     (surface))

ENGINE_LAZY_FUNCTION(g_fontconfig, , void, FcConfigDestroy, (FcConfig * config), (config))
ENGINE_LAZY_FUNCTION(g_fontconfig, FcFalse, FcBool, FcConfigSetCurrent, (FcConfig * config), (config))
ENGINE_LAZY_FUNCTION(g_fontconfig, nullptr, FcFontSet*, FcFontList, (FcConfig * config, FcPattern* p, FcObjectSet* os),
                     (config, p, os))
ENGINE_LAZY_FUNCTION(g_fontconfig, , void, FcFontSetDestroy, (FcFontSet * s), (s))
ENGINE_LAZY_FUNCTION(g_fontconfig, nullptr, FcConfig*, FcInitLoadConfigAndFonts, (), ())
ENGINE_LAZY_FUNCTION(g_fontconfig, nullptr, FcObjectSet*, FcObjectSetCreate, (), ())
ENGINE_LAZY_FUNCTION(g_fontconfig, FcFalse, FcBool, FcObjectSetAdd, (FcObjectSet * os, const char* object),
                     (os, object))
ENGINE_LAZY_FUNCTION(g_fontconfig, , void, FcObjectSetDestroy, (FcObjectSet * os), (os))
ENGINE_LAZY_FUNCTION(g_fontconfig, FcFalse, FcBool, FcPatternAddString,
                     (FcPattern * p, const char* object, const FcChar8* s), (p, object, s))
ENGINE_LAZY_FUNCTION(g_fontconfig, nullptr, FcPattern*, FcPatternCreate, (), ())
ENGINE_LAZY_FUNCTION(g_fontconfig, , void, FcPatternDestroy, (FcPattern * p), (p))
