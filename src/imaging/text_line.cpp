/*
 * Shapes a line of text with HarfBuzz, takes the glyph outlines from FreeType and draws the result
 * on a canvas. `make_text` keeps two forms of each visible glyph: its index and origin, and its
 * outline in one Cairo path for the whole line. `draw_text` then either blends glyph masks by the
 * first form or fills the path of the second. Positions are relative to the line's origin on the
 * baseline, in pixels with y downwards, so a line can be drawn at different places without shaping
 * it again.
 */
#include "imaging/text_line.hpp"

#include <freetype/ftbbox.h>
#include <freetype/ftoutln.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "imaging/paint_layer.hpp"
#include "imaging/utf8_prefix.hpp"

namespace plugin::imaging {

namespace {

constexpr double unit = 1.0 / 64.0;  // 26.6 fixed point to pixels

// Collects one glyph's outline as a Cairo path, moved to the glyph's origin and flipped to
// y downwards. Quadratic segments become the equivalent cubic ones.
struct OutlineSink {
    // Borrowed from the text line: the sink of each glyph appends to the same path.
    std::vector<cairo_path_data_t>& path;
    double origin_x, origin_y;
    // The current point, which FreeType does not pass to `conic_to` although the conversion needs
    // it.
    double last_x = 0, last_y = 0;
    bool open = false;

    // FreeType's y points up and Cairo's down, so x is added and y subtracted: (96, 64) lies 1.5
    // pixels right of the origin and 1 above it.
    double px(const FT_Vector* v) const { return origin_x + static_cast<double>(v->x) * unit; }
    double py(const FT_Vector* v) const { return origin_y - static_cast<double>(v->y) * unit; }

    void header(cairo_path_data_type_t type, int points) {
        cairo_path_data_t h;
        h.header.type = type;
        // Cairo counts the header itself: a curve with 3 points has length 4.
        h.header.length = points + 1;
        path.push_back(h);
    }
    void point(double x, double y) {
        cairo_path_data_t p;
        p.point.x = x;
        p.point.y = y;
        path.push_back(p);
        last_x = x;
        last_y = y;
    }
    // FreeType has no callback for the end of a contour. The next `move_to` therefore closes the
    // previous one, and `make_text` closes the last.
    void close() {
        if (open) header(CAIRO_PATH_CLOSE_PATH, 0);
        open = false;
    }

    static OutlineSink& of(void* user) { return *static_cast<OutlineSink*>(user); }
    static int move_to(const FT_Vector* to, void* user) {
        auto& s = of(user);
        s.close();
        s.header(CAIRO_PATH_MOVE_TO, 1);
        s.point(s.px(to), s.py(to));
        s.open = true;
        return 0;
    }
    static int line_to(const FT_Vector* to, void* user) {
        auto& s = of(user);
        s.header(CAIRO_PATH_LINE_TO, 1);
        s.point(s.px(to), s.py(to));
        return 0;
    }
    static int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto& s = of(user);
        const double cx = s.px(control), cy = s.py(control), x = s.px(to), y = s.py(to);
        // Copied first, because each `point` call below overwrites `last_x` and `last_y`.
        const double x0 = s.last_x, y0 = s.last_y;
        s.header(CAIRO_PATH_CURVE_TO, 3);
        // Each cubic control point lies two thirds of the way from an end to the quadratic
        // control: start 0, control 3, end 6 give 2 and 4.
        s.point(x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0));
        s.point(x + 2.0 / 3.0 * (cx - x), y + 2.0 / 3.0 * (cy - y));
        s.point(x, y);
        return 0;
    }
    static int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto& s = of(user);
        const double x1 = s.px(c1), y1 = s.py(c1), x2 = s.px(c2), y2 = s.py(c2);
        s.header(CAIRO_PATH_CURVE_TO, 3);
        s.point(x1, y1);
        s.point(x2, y2);
        s.point(s.px(to), s.py(to));
        return 0;
    }
};

struct BufferRelease {
    void operator()(hb_buffer_t* buffer) const noexcept { hb_buffer_destroy(buffer); }
};

}  // namespace

// Sets the size of the shared face and font, then makes one pass over the shaped glyphs that
// collects bounds, placements and path. Empty text, a size that is not positive and a size
// FreeType refuses return the line as default-made.
TextLine make_text(std::string_view text, const Typeface& typeface, float size) {
    TextLine line;
    // Untrusted texts can be of any length; what a key cannot show is not shaped.
    text = utf8_prefix(text, max_text_chars);
    // Written as a negation so that NaN is refused too.
    if (text.empty() || !(size > 0)) return line;

    FT_Face face = typeface.ft_face();
    // 26.6 fixed point: size 20.5 becomes 1312. At 72 dpi in the next call a point equals a pixel.
    const auto scale = static_cast<FT_F26Dot6>(std::lround(static_cast<double>(size) * 64.0));
    if (FT_Set_Char_Size(face, 0, scale, 72, 72) != 0) return line;
    hb_font_t* font = typeface.hb_font();
    // The same scale as the face, so that HarfBuzz's advances and offsets also come in 1/64 pixel.
    hb_font_set_scale(font, static_cast<int>(scale), static_cast<int>(scale));

    std::unique_ptr<hb_buffer_t, BufferRelease> buffer(hb_buffer_create());
    hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), 0,
                       static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(font, buffer.get(), nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
    // Counts glyphs without an outline too, such as spaces; `placed` leaves them out.
    line.glyphs = count;
    line.face = face;
    line.scale = scale;

    // An inverted box: the first outline replaces all four sides. If none comes, left stays above
    // right and the line's bounds are not set.
    constexpr double inf = std::numeric_limits<double>::infinity();
    double left = inf, top = inf, right = -inf, bottom = -inf;
    FT_Outline_Funcs funcs{&OutlineSink::move_to,
                           &OutlineSink::line_to,
                           &OutlineSink::conic_to,
                           &OutlineSink::cubic_to,
                           0,
                           0};
    std::int64_t pen_x = 0, pen_y = 0;
    for (unsigned i = 0; i < count; ++i) {
        // An offset moves this glyph alone, while an advance moves all that follow.
        const double origin_x = static_cast<double>(pen_x + positions[i].x_offset) * unit;
        const double origin_y = -static_cast<double>(pen_y + positions[i].y_offset) * unit;
        // Advanced before the glyph is loaded, so that a space or a glyph that fails to load still
        // takes up its width.
        pen_x += positions[i].x_advance;
        pen_y += positions[i].y_advance;
        // After shaping, `codepoint` holds a glyph index, no longer a character. Without hinting
        // the outline keeps its scaled shape, and embedded bitmaps are passed over because a path
        // is needed.
        if (FT_Load_Glyph(face, infos[i].codepoint, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            continue;
        FT_Outline& outline = face->glyph->outline;
        if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || outline.n_points == 0) continue;

        FT_BBox box;
        // The exact extent of the curves; control points may lie outside it.
        FT_Outline_Get_BBox(&outline, &box);
        left = std::min(left, origin_x + static_cast<double>(box.xMin) * unit);
        right = std::max(right, origin_x + static_cast<double>(box.xMax) * unit);
        // With y flipped, the highest point gives the top.
        top = std::min(top, origin_y - static_cast<double>(box.yMax) * unit);
        bottom = std::max(bottom, origin_y - static_cast<double>(box.yMin) * unit);

        line.placed.push_back(PlacedGlyph{infos[i].codepoint, origin_x, origin_y});
        OutlineSink sink{line.outlines, origin_x, origin_y};
        FT_Outline_Decompose(&outline, &funcs, &sink);
        sink.close();
    }
    if (left <= right) {
        line.left = static_cast<float>(left);
        line.top = static_cast<float>(top);
        line.width = static_cast<float>(right - left);
        line.height = static_cast<float>(bottom - top);
    }
    return line;
}

// Always relative to the 144-pixel key, whatever the canvas side. Width 100 gives 22; a text wider
// than the key gives a negative x and sticks out equally on both sides.
float center_x(float width) {
    return (KEY_RECT.right - KEY_RECT.left - width) * 0.5f;
}

namespace {

// pixman's rounded a × b ÷ 255.
std::uint32_t mul_255(std::uint32_t a, std::uint32_t b) {
    // Replaces the division with shifts: 128 × 128 + 128 = 16512, and (16512 + 64) >> 8 = 64, for
    // an exact 64.25.
    const std::uint32_t t = a * b + 0x80;
    return (t + (t >> 8)) >> 8;
}

// Blends `colour` (straight alpha) through the glyph masks over the canvas, the line's origin at
// (x, y).
void blend_masks(KeyCanvas& canvas, const TextLine& line, double x, double y, Argb colour) {
    cairo_surface_t* surface = canvas.surface.get();
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const std::uint32_t a = colour >> 24;
    // Premultiplied once here, as the surface's pixels are.
    const std::uint32_t r = mul_255((colour >> 16) & 0xFF, a);
    const std::uint32_t g = mul_255((colour >> 8) & 0xFF, a);
    const std::uint32_t b = mul_255(colour & 0xFF, a);
    GlyphMasks& masks = canvas.typeface.glyph_masks();
    for (const PlacedGlyph& glyph : line.placed) {
        // Snaps the origin to the nearest subpixel phase, so that a limited set of masks serves
        // all positions. If there were 4 phases, 10.3 would become 10.25, pixel 10 and phase 1,
        // while 10.9 would carry over to pixel 11 and phase 0.
        const double gx = std::floor((x + glyph.x) * glyph_phases_x + 0.5) / glyph_phases_x;
        const double gy = std::floor((y + glyph.y) * glyph_phases_y + 0.5) / glyph_phases_y;
        // Floor, not a cast, keeps the phase from going negative left of or above the canvas:
        // -0.25 is pixel -1 plus 0.75.
        const double px = std::floor(gx), py = std::floor(gy);
        const int phase_x = static_cast<int>((gx - px) * glyph_phases_x);
        const int phase_y = static_cast<int>((gy - py) * glyph_phases_y);
        const GlyphMask& mask = masks.get(line.face, glyph.index, line.scale, phase_x, phase_y);
        const int left = static_cast<int>(px) + mask.left, top = static_cast<int>(py) + mask.top;
        // Clips the mask to the canvas; for a glyph wholly outside, a range is empty and its loop
        // does not run.
        const int x0 = std::max(0, left), x1 = std::min(width, left + mask.width);
        const int y0 = std::max(0, top), y1 = std::min(height, top + mask.height);
        for (int row = y0; row < y1; ++row) {
            auto* out =
                reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
            // Mask rows are packed without padding, one coverage byte per pixel; clipped rows are
            // skipped through `row - top`.
            const std::uint8_t* in =
                mask.coverage.data() + static_cast<std::size_t>((row - top) * mask.width);
            for (int col = x0; col < x1; ++col) {
                const std::uint32_t c = in[col - left];
                if (c == 0) continue;
                const std::uint32_t sa = mul_255(a, c);
                // Source over, with the coverage scaling the colour and its alpha. Opaque white at
                // coverage 128 over opaque black: sa is 128, keep is 127, and the pixel becomes
                // 0xFF808080. With premultiplied pixels no sum passes 255, so no channel carries
                // into its neighbour.
                const std::uint32_t keep = 255 - sa;
                const std::uint32_t d = out[col];
                out[col] = (sa + mul_255(d >> 24, keep)) << 24 |
                           (mul_255(r, c) + mul_255((d >> 16) & 0xFF, keep)) << 16 |
                           (mul_255(g, c) + mul_255((d >> 8) & 0xFF, keep)) << 8 |
                           (mul_255(b, c) + mul_255(d & 0xFF, keep));
            }
        }
    }
    // Tells Cairo that the pixels changed behind its back.
    cairo_surface_mark_dirty(surface);
}

}  // namespace

// Masks are used only for anti-aliased text without blur whose face is the canvas's own, since
// glyph indices mean nothing in another face. Anything else is filled as a path. The colour filter
// applies in both cases.
void draw_text(KeyCanvas& canvas, const TextLine& line, float x, float y, const Paint& paint) {
    if (line.outlines.empty()) return;
    const Argb colour = filtered_colour(paint);
    const bool plain = paint.anti_alias && !(paint.blur_sigma && *paint.blur_sigma > 0.0f);
    if (plain && line.face && line.face == canvas.typeface.ft_face()) {
        blend_masks(canvas, line, x, y, colour);
        return;
    }
    draw_with_paint(canvas, paint, [&](cairo_t* context) {
        cairo_translate(context, x, y);
        // Borrows the line's data for the append; the cast is needed only because Cairo's struct
        // has no const pointer. The length counts headers and points alike.
        cairo_path_t path{CAIRO_STATUS_SUCCESS,
                          const_cast<cairo_path_data_t*>(line.outlines.data()),
                          static_cast<int>(line.outlines.size())};
        cairo_append_path(context, &path);
        set_source_colour(context, colour);
        cairo_fill(context);
    });
}

}  // namespace plugin::imaging
