/*
 * Shapes text into positioned glyphs and draws the result. make_text sets the typeface's size,
 * lets HarfBuzz choose and place the glyphs, then loads each one to measure it and to collect its
 * outline and position. draw_text takes one of two paths from there: cached masks for plain
 * anti-aliased paints, or one fill of the joined outlines for the others. The line borrows its
 * face, masks and library from the typeface, and drawing may set the face's size again.
 */
#include "text/text_line.hpp"

#include <freetype/ftbbox.h>
#include <freetype/ftoutln.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "raster/outline_fill.hpp"
#include "raster/paint_layer.hpp"
#include "text/utf8_prefix.hpp"

namespace plugin::text {

using raster::Argb;
using raster::blend_coverage;
using raster::Canvas;
using raster::draw_with_paint;
using raster::DrawTarget;
using raster::fill_outline;
using raster::filtered_colour;
using raster::Paint;

namespace {

constexpr double unit = 1.0 / 64.0;  // 26.6 fixed point to pixels

// Adds a glyph's outline, moved to its origin (26.6, y upwards), to the line's. False when the
// line's outline would grow past what one FreeType outline holds.
bool append_outline(LineOutline& line, const FT_Outline& glyph, FT_Pos origin_x, FT_Pos origin_y) {
    // Counts and contour ends are stored as short, so 32767 is the limit. Both sums are tested
    // before anything is appended, so a refused glyph leaves the line unchanged.
    constexpr std::size_t most = std::numeric_limits<short>::max();
    if (line.points.size() + static_cast<std::size_t>(glyph.n_points) > most ||
        line.contours.size() + static_cast<std::size_t>(glyph.n_contours) > most)
        return false;
    const auto first = static_cast<short>(line.points.size());
    for (short i = 0; i < glyph.n_points; ++i) {
        line.points.push_back(
            FT_Vector{glyph.points[i].x + origin_x, glyph.points[i].y + origin_y});
        line.tags.push_back(glyph.tags[i]);
    }
    // A glyph's contour ends index its own points, so they shift by the points already in the
    // line: after 30 points, a contour ending at 11 ends at 41.
    for (short i = 0; i < glyph.n_contours; ++i)
        line.contours.push_back(static_cast<short>(first + glyph.contours[i]));
    return true;
}

struct BufferRelease {
    void operator()(hb_buffer_t* buffer) const noexcept { hb_buffer_destroy(buffer); }
};

}  // namespace

TextLine make_text(std::string_view text, const Typeface& typeface, float size) {
    TextLine line;
    // Untrusted texts can be of any length; what a key cannot show is not shaped.
    text = utf8_prefix(text, max_text_chars);
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes.
    if (text.empty() || !(size > 0)) return line;

    FT_Face face = typeface.ft_face();
    // A size of 26 pixels becomes 1664. HarfBuzz gets the same number as its scale, so its offsets
    // and advances come back in 26.6 pixels, the unit of FreeType's outlines.
    const auto scale = static_cast<FT_F26Dot6>(std::lround(static_cast<double>(size) * 64.0));
    if (FT_Set_Char_Size(face, 0, scale, 72, 72) != 0) return line;
    hb_font_t* font = typeface.hb_font();
    hb_font_set_scale(font, static_cast<int>(scale), static_cast<int>(scale));

    std::unique_ptr<hb_buffer_t, BufferRelease> buffer(hb_buffer_create());
    hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), 0,
                       static_cast<int>(text.size()));
    // Shaping needs a direction; it is guessed from the text, along with script and language.
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(font, buffer.get(), nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    line.glyphs = count;
    line.face = face;
    line.scale = scale;
    line.masks = &typeface.glyph_masks();
    line.library = typeface.library();

    constexpr double inf = std::numeric_limits<double>::infinity();
    double left = inf, top = inf, right = -inf, bottom = -inf;
    std::int64_t pen_x = 0, pen_y = 0;
    for (unsigned i = 0; i < count; ++i) {
        // 26.6, y upwards as FreeType has it; in pixels, y downwards.
        const auto outline_x = static_cast<FT_Pos>(pen_x + positions[i].x_offset);
        const auto outline_y = static_cast<FT_Pos>(pen_y + positions[i].y_offset);
        const double origin_x = static_cast<double>(outline_x) * unit;
        const double origin_y = -static_cast<double>(outline_y) * unit;
        // The pen moves before the glyph is loaded, so a space or a glyph that fails to load still
        // takes up its room.
        pen_x += positions[i].x_advance;
        pen_y += positions[i].y_advance;
        // After shaping, codepoint holds a glyph index, no longer a character.
        if (FT_Load_Glyph(face, infos[i].codepoint, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        FT_Outline& outline = face->glyph->outline;
        if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || outline.n_points == 0) continue;

        FT_BBox box;
        FT_Outline_Get_BBox(&outline, &box);
        left = std::min(left, origin_x + static_cast<double>(box.xMin) * unit);
        right = std::max(right, origin_x + static_cast<double>(box.xMax) * unit);
        // The y axis flips here, so yMax gives the top: with origin_y 0, a yMax of 1280 puts the
        // top at -20.
        top = std::min(top, origin_y - static_cast<double>(box.yMax) * unit);
        bottom = std::max(bottom, origin_y - static_cast<double>(box.yMin) * unit);

        line.placed.push_back(PlacedGlyph{infos[i].codepoint, origin_x, origin_y});
        append_outline(line.outlines, outline, outline_x, outline_y);
    }
    // Without any outline the limits are still inf and -inf, the test fails and the box stays 0 ×
    // 0.
    if (left <= right) {
        line.left = static_cast<float>(left);
        line.top = static_cast<float>(top);
        line.width = static_cast<float>(right - left);
        line.height = static_cast<float>(bottom - top);
    }
    return line;
}

namespace {

// Blends `colour` (straight alpha) through the line's glyph masks over the canvas, the line's
// origin at (x, y).
void blend_masks(Canvas& canvas, const TextLine& line, double x, double y, Argb colour) {
    GlyphMasks& masks = *line.masks;
    for (const PlacedGlyph& glyph : line.placed) {
        // Rounds to the nearest phase before splitting off the whole pixel, so a carry reaches the
        // pixel: 10.30 becomes 10.3125, pixel 10 and phase 5, while 10.98 becomes 11.0, pixel 11
        // and phase 0. Using floor keeps the phase from going negative left of the canvas: -0.25
        // is pixel -1, phase 12.
        const double gx = std::floor((x + glyph.x) * glyph_phases_x + 0.5) / glyph_phases_x;
        const double gy = std::floor((y + glyph.y) * glyph_phases_y + 0.5) / glyph_phases_y;
        const double px = std::floor(gx), py = std::floor(gy);
        const int phase_x = static_cast<int>((gx - px) * glyph_phases_x);
        const int phase_y = static_cast<int>((gy - py) * glyph_phases_y);
        const GlyphMask& mask = masks.get(line.face, glyph.index, line.scale, phase_x, phase_y);
        blend_coverage(*canvas.surface, static_cast<int>(px) + mask.left,
                       static_cast<int>(py) + mask.top, mask.width, mask.height,
                       mask.coverage.data(), mask.width, colour);
    }
}

}  // namespace

void draw_text(Canvas& canvas, const TextLine& line, float x, float y, const Paint& paint) {
    if (line.outlines.empty()) return;
    const Argb colour = filtered_colour(paint);
    // A blur of zero or less counts as no blur and keeps the mask path.
    const bool plain = paint.anti_alias && !(paint.blur_sigma && *paint.blur_sigma > 0.0f);
    if (plain && line.masks) {
        blend_masks(canvas, line, x, y, colour);
        return;
    }
    draw_with_paint(canvas, paint, [&](DrawTarget target) {
        // The line's outline moved to (x, y) of the target, whose y runs upwards from its bottom.
        const LineOutline& from = line.outlines;
        const FT_Pos dx = std::lround((static_cast<double>(x) + target.offset) * 64.0);
        // Measured from the target's bottom edge: with height 144, y 100 and offset 0, the
        // baseline lies 44 pixels up, so dy is 2816.
        const FT_Pos dy = std::lround(
            (target.surface.height() - (static_cast<double>(y) + target.offset)) * 64.0);
        // The points are moved in a copy, so the line keeps its own origin and can be drawn again
        // elsewhere. Tags and contour ends do not depend on position and are shared with the line.
        std::vector<FT_Vector> points(from.points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = FT_Vector{from.points[i].x + dx, from.points[i].y + dy};
        FT_Outline outline{};
        outline.n_points = static_cast<short>(points.size());
        outline.n_contours = static_cast<short>(from.contours.size());
        outline.points = points.data();
        outline.tags = const_cast<char*>(from.tags.data());
        outline.contours = const_cast<short*>(from.contours.data());
        fill_outline(line.library, target.surface, outline, paint.anti_alias, colour);
    });
}

}  // namespace plugin::text
