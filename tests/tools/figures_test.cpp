// The generator's figure library: every drawing stays inside the box it is
// given and draws something there, the twelve mice of the collection differ
// from one another, and every figure is collected, with its name under it,
// into one picture in the build tree (figure-sheet.png) for a person to
// look at.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/respack/figures/Figures.h"

namespace {

// A figure drawn alone into a w x h picture with a margin of transparent
// pixels all round, so that anything drawn outside its box shows.
struct Drawn {
    int width = 0, height = 0, margin = 0;
    std::vector<std::uint32_t> argb;
    std::uint8_t alpha(int x, int y) const {
        return static_cast<std::uint8_t>(argb[static_cast<std::size_t>(y * width + x)] >> 24);
    }
};

Drawn draw(const std::string& name, int w, int h, int margin) {
    Drawn d{w + 2 * margin, h + 2 * margin, margin, {}};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, d.width, d.height);
    cairo_t* cr = cairo_create(surface);
    respack::drawFigure(cr, name, margin, margin, w, h);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < d.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        d.argb.insert(d.argb.end(), row, row + d.width);
    }
    cairo_surface_destroy(surface);
    return d;
}

TEST(Figures, EveryFigureDrawsInsideItsBoxWhateverItsShape) {
    const std::vector<std::string> names = respack::figureNames();
    ASSERT_FALSE(names.empty());
    // A tall box, a wide one and a header slot's small square.
    const std::pair<int, int> boxes[] = {{90, 200}, {240, 80}, {64, 64}};
    for (const std::string& name : names) {
        for (const auto& [w, h] : boxes) {
            SCOPED_TRACE(name + " in " + std::to_string(w) + " x " + std::to_string(h));
            const Drawn d = draw(name, w, h, 8);
            int outside = 0, left = d.width, right = -1, top = d.height, bottom = -1;
            for (int y = 0; y < d.height; ++y) {
                for (int x = 0; x < d.width; ++x) {
                    if (d.alpha(x, y) == 0) continue;
                    const bool in = x >= d.margin && y >= d.margin && x < d.width - d.margin && y < d.height - d.margin;
                    if (!in) ++outside;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
            EXPECT_EQ(outside, 0) << "pixels drawn outside the box";
            // Scaled to the box: it spans most of the box one way or the
            // other, keeping its proportions (a figure drawn small in its
            // own design box on purpose fills less of it; how much less, the
            // young Anri's test below says).
            ASSERT_GE(right, 0) << "nothing drawn";
            const double most = respack::fitsWholeBox(name) ? 0.45 : 0.8;
            EXPECT_TRUE(right - left + 1 >= w * most || bottom - top + 1 >= h * most)
                << "spans " << right - left + 1 << " x " << bottom - top + 1;
        }
    }
}

TEST(Figures, UnknownNamesAreRefused) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* cr = cairo_create(surface);
    EXPECT_FALSE(respack::isFigure("mouse.13"));
    EXPECT_THROW(respack::drawFigure(cr, "mouse.13", 0, 0, 8, 8), std::runtime_error);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// The girl of long ago stands on the same ground as the Anri she becomes,
// a head shorter, in a box of the same size: fitted by her drawing alone
// she came out as tall as today's Anri.
TEST(Figures, YoungAnriIsAHeadShorterThanAnri) {
    struct Span {
        int top = -1, bottom = -1;
    };
    auto rows = [](const Drawn& d) {
        Span s;
        for (int y = 0; y < d.height; ++y) {
            for (int x = 0; x < d.width; ++x) {
                if (d.alpha(x, y) == 0) continue;
                if (s.top < 0) s.top = y;
                s.bottom = y;
            }
        }
        return s;
    };
    const Span grown = rows(draw("anri", 180, 290, 0));
    const Span young = rows(draw("anri.young", 180, 290, 0));
    ASSERT_GE(grown.top, 0);
    ASSERT_GE(young.top, 0);
    EXPECT_NEAR(young.bottom, grown.bottom, 3) << "not on the same ground";
    EXPECT_LT(young.bottom - young.top, (grown.bottom - grown.top) * 0.85);
}

TEST(Figures, TheTwelveMiceDifferFromOneAnother) {
    std::vector<Drawn> mice;
    for (int i = 1; i <= 12; ++i) mice.push_back(draw("mouse." + std::to_string(i), 100, 88, 0));
    for (std::size_t a = 0; a < mice.size(); ++a) {
        for (std::size_t b = a + 1; b < mice.size(); ++b) {
            // Differ in a good share of their pixels, not by a speck.
            std::size_t differing = 0;
            for (std::size_t p = 0; p < mice[a].argb.size(); ++p) {
                const std::uint32_t x = mice[a].argb[p], y = mice[b].argb[p];
                int most = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    most = std::max(
                        most, std::abs(static_cast<int>((x >> shift) & 0xff) - static_cast<int>((y >> shift) & 0xff)));
                }
                if (most > 40) ++differing;
            }
            EXPECT_GT(differing, mice[a].argb.size() / 20) << "mouse." << a + 1 << " and mouse." << b + 1;
        }
    }
}

TEST(Figures, AllAreCollectedIntoOneNamedSheet) {
    const std::vector<std::string> names = respack::figureNames();
    constexpr int kCell = 160, kPicture = 130, kColumns = 8;
    const int rows = static_cast<int>((names.size() + kColumns - 1) / kColumns);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kColumns * kCell, rows * kCell);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.93, 0.91, 0.86);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 14);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const double x = static_cast<double>(i % kColumns) * kCell, y = static_cast<double>(i / kColumns) * kCell;
        respack::drawFigure(cr, names[i], x + (kCell - kPicture) / 2.0, y + 4, kPicture, kPicture);
        cairo_text_extents_t e;
        cairo_text_extents(cr, names[i].c_str(), &e);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
        cairo_move_to(cr, x + (kCell - e.x_advance) / 2, y + kCell - 10);
        cairo_show_text(cr, names[i].c_str());
    }
    cairo_destroy(cr);
    EXPECT_EQ(cairo_surface_write_to_png(sheet, FIGURE_SHEET_PATH), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(sheet);
}

}  // namespace
