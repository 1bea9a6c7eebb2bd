/*
 * Rasterizes glyph-like outlines with FreeType into a temporary block of coverage and blends one
 * colour through it onto the surface. fill_outline clips the outline's box to the target, renders
 * just that part, and hands the block to blend_coverage, which wants one byte per pixel, so
 * monochrome bits are widened first. FreeType's y runs upwards and the surface's rows run
 * downwards; the flip happens once, in the block's top row.
 */
#include "raster/outline_fill.hpp"

#include <freetype/ftoutln.h>

#include <algorithm>
#include <vector>

namespace plugin::raster {

namespace {

// pixman's rounded a × b ÷ 255.
std::uint32_t mul_255(std::uint32_t a, std::uint32_t b) {
    // Exact at the ends: 255 × 255 gives 65153, then (65153 + 254) >> 8 = 255, so full coverage of
    // an opaque colour stays opaque.
    const std::uint32_t t = a * b + 0x80;
    return (t + (t >> 8)) >> 8;
}

}  // namespace

void blend_coverage(RasterSurface& target, int left, int top, int width, int height,
                    const std::uint8_t* coverage, int pitch, Argb colour) {
    const std::uint32_t a = colour >> 24;
    // Premultiplied once here, since the surface holds premultiplied pixels; the loop then only
    // scales by coverage.
    const std::uint32_t r = mul_255((colour >> 16) & 0xFF, a);
    const std::uint32_t g = mul_255((colour >> 8) & 0xFF, a);
    const std::uint32_t b = mul_255(colour & 0xFF, a);
    const int x0 = std::max(0, left), x1 = std::min(target.width(), left + width);
    const int y0 = std::max(0, top), y1 = std::min(target.height(), top + height);
    for (int row = y0; row < y1; ++row) {
        std::uint32_t* out = target.row(row);
        const std::uint8_t* in = coverage + static_cast<std::ptrdiff_t>(row - top) * pitch;
        for (int col = x0; col < x1; ++col) {
            const std::uint32_t c = in[col - left];
            if (c == 0) continue;
            const std::uint32_t sa = mul_255(a, c);
            // Each source channel is at most sa and each kept part at most 255 - sa, so no sum
            // passes 255 and carries into the next channel.
            const std::uint32_t keep = 255 - sa;
            const std::uint32_t d = out[col];
            out[col] = (sa + mul_255(d >> 24, keep)) << 24 |
                       (mul_255(r, c) + mul_255((d >> 16) & 0xFF, keep)) << 16 |
                       (mul_255(g, c) + mul_255((d >> 8) & 0xFF, keep)) << 8 |
                       (mul_255(b, c) + mul_255(d & 0xFF, keep));
        }
    }
}

void fill_outline(FT_Library library, RasterSurface& target, const FT_Outline& outline,
                  bool anti_alias, Argb colour) {
    if (outline.n_points <= 0 || outline.n_contours <= 0) return;
    FT_Outline moved = outline;
    FT_BBox box;
    FT_Outline_Get_CBox(&moved, &box);
    // Whole pixels around the ink, within the target.
    const long left = std::max(0L, box.xMin >> 6);
    // Shifting by 6 rounds 26.6 values down, adding 63 first rounds them up: xMax 130 gives 193 >>
    // 6 = 3, so the partly covered third pixel is kept.
    const long right = std::min(static_cast<long>(target.width()), (box.xMax + 63) >> 6);
    const long bottom = std::max(0L, box.yMin >> 6);
    const long top = std::min(static_cast<long>(target.height()), (box.yMax + 63) >> 6);
    if (left >= right || bottom >= top) return;
    const auto width = static_cast<int>(right - left), rows = static_cast<int>(top - bottom);

    // The rasterizer draws into a bitmap of the box; the outline moves with it and back.
    std::vector<FT_Vector> points(moved.points, moved.points + moved.n_points);
    // The struct copy still points at the caller's points; without this array the translation
    // would move the caller's outline.
    moved.points = points.data();
    FT_Outline_Translate(&moved, -left * 64, -bottom * 64);
    // Gray rows are padded to 4 bytes, mono rows to whole bytes: a width of 10 gives 12 or 2.
    const int pitch = anti_alias ? (width + 3) & ~3 : (width + 7) / 8;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(pitch) *
                                   static_cast<std::size_t>(rows));
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(rows);
    bitmap.width = static_cast<unsigned>(width);
    bitmap.pitch = pitch;
    bitmap.buffer = bits.data();
    bitmap.num_grays = anti_alias ? 256 : 2;
    bitmap.pixel_mode = anti_alias ? FT_PIXEL_MODE_GRAY : FT_PIXEL_MODE_MONO;
    if (FT_Outline_Get_Bitmap(library, &moved, &bitmap) != 0) return;

    // With a positive pitch the block's first row is its top one: a target 72 high and a top of 60
    // start at row 12.
    const int target_top = target.height() - static_cast<int>(top);
    if (anti_alias) {
        blend_coverage(target, static_cast<int>(left), target_top, width, rows, bits.data(), pitch,
                       colour);
        return;
    }
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) *
                                       static_cast<std::size_t>(rows));
    // The leftmost pixel is the highest bit: x = 10 is byte 1, mask 0x20.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            if (bits[static_cast<std::size_t>(y * pitch + x / 8)] & (0x80 >> (x % 8)))
                coverage[static_cast<std::size_t>(y * width + x)] = 255;
    blend_coverage(target, static_cast<int>(left), target_top, width, rows, coverage.data(), width,
                   colour);
}

}  // namespace plugin::raster
