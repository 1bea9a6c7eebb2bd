#include "raster/draw_image.hpp"

#include <pixman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "files/fatal.hpp"
#include "raster/outline_fill.hpp"
#include "raster/paint_layer.hpp"

namespace plugin::raster {

using files::fatal;

namespace {

struct PixmanRelease {
    void operator()(pixman_image_t* image) const noexcept { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanRelease>;

// A pixman view of a surface's pixels for one draw: pixman keeps state in its images, so each
// draw makes its own view, and a kept surface shared between tasks is only read through it.
PixmanImage view_of(const RasterSurface& surface) {
    return PixmanImage(pixman_image_create_bits_no_clear(
        PIXMAN_a8r8g8b8, surface.width(), surface.height(),
        const_cast<std::uint32_t*>(surface.data()), surface.width() * 4));
}

pixman_fixed_t fixed(double value) {
    return static_cast<pixman_fixed_t>(std::lround(value * 65536.0));
}

// How much of the pixel span [at, at + 1) lies within [from, to).
double overlap(int at, double from, double to) {
    return std::clamp(std::min(to, at + 1.0) - std::max(from, static_cast<double>(at)), 0.0, 1.0);
}

// Draws `source` scaled to fill `rect` (canvas pixels, moved by the target's offset), sampled
// nearest-neighbour with its edge pixels repeated outward, with `alpha`; the rectangle's edges
// off the pixel grid are covered in part when `anti_alias`, else rounded to the nearest pixel.
void composite_scaled(DrawTarget target, const RasterSurface& source, Rect rect, double alpha,
                      bool anti_alias) {
    const double offset = target.offset;
    const double left = rect.left + offset, top = rect.top + offset;
    const double right = rect.right + offset, bottom = rect.bottom + offset;
    auto nearest = [](double v) { return static_cast<int>(std::ceil(v - 0.5)); };
    const bool aligned =
        !anti_alias || (left == std::floor(left) && top == std::floor(top) &&
                        right == std::floor(right) && bottom == std::floor(bottom));
    int x0 = aligned ? nearest(left) : static_cast<int>(std::floor(left));
    int y0 = aligned ? nearest(top) : static_cast<int>(std::floor(top));
    int x1 = aligned ? nearest(right) : static_cast<int>(std::ceil(right));
    int y1 = aligned ? nearest(bottom) : static_cast<int>(std::ceil(bottom));
    RasterSurface& out = target.surface;
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, out.width()), y1 = std::min(y1, out.height());
    if (x0 >= x1 || y0 >= y1 || alpha <= 0.0) return;
    const int width = x1 - x0, height = y1 - y0;

    PixmanImage src = view_of(source);
    PixmanImage dst = view_of(out);
    if (!src || !dst) fatal("no surface!");
    // Destination pixels to source pixels.
    const double scale_x = source.width() / (right - left);
    const double scale_y = source.height() / (bottom - top);
    pixman_transform_t transform{};
    transform.matrix[0][0] = fixed(scale_x);
    transform.matrix[0][2] = fixed(-left * scale_x);
    transform.matrix[1][1] = fixed(scale_y);
    transform.matrix[1][2] = fixed(-top * scale_y);
    transform.matrix[2][2] = pixman_fixed_1;
    pixman_image_set_transform(src.get(), &transform);
    pixman_image_set_filter(src.get(), PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_set_repeat(src.get(), PIXMAN_REPEAT_PAD);

    PixmanImage mask;
    if (!aligned) {
        // The share of each pixel that the rectangle covers, times the alpha.
        mask.reset(pixman_image_create_bits(PIXMAN_a8, width, height, nullptr, 0));
        if (!mask) fatal("no surface!");
        auto* bits = reinterpret_cast<std::uint8_t*>(pixman_image_get_data(mask.get()));
        const int stride = pixman_image_get_stride(mask.get());
        for (int y = 0; y < height; ++y) {
            const double cover_y = overlap(y0 + y, top, bottom) * alpha;
            for (int x = 0; x < width; ++x)
                bits[y * stride + x] = static_cast<std::uint8_t>(
                    std::lround(overlap(x0 + x, left, right) * cover_y * 255.0));
        }
    } else if (alpha < 1.0) {
        const pixman_color_t colour{0, 0, 0,
                                    static_cast<std::uint16_t>(std::lround(alpha * 65535))};
        mask.reset(pixman_image_create_solid_fill(&colour));
    }
    pixman_image_composite32(PIXMAN_OP_OVER, src.get(), mask.get(), dst.get(), x0, y0, 0, 0, x0, y0,
                             width, height);
}

}  // namespace

void draw_image(Canvas& canvas, const Image& image, Rect rect, const Paint& paint) {
    const double width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0 || image.width() <= 0 || image.height() <= 0) return;
    Surface filtered;
    if (paint.colour_filter) {
        filtered = copy_surface(*image.surface());
        if (!filtered) fatal("no surface!");
        apply_colour_matrix(*filtered, *paint.colour_filter);
    }
    const RasterSurface& source = filtered ? *filtered : *image.surface();
    draw_with_paint(canvas, paint, [&](DrawTarget target) {
        composite_scaled(target, source, rect, paint.alpha(), paint.anti_alias);
    });
}

void blend_image_at(Canvas& canvas, const Image& image, int x, int y) {
    blend_over(*canvas.surface, *image.surface(), x, y);
}

void draw_circle(Canvas& canvas, FT_Library library, float centre_x, float centre_y, float radius,
                 const Paint& paint) {
    if (!(radius > 0)) return;
    const Argb colour = filtered_colour(paint);
    draw_with_paint(canvas, paint, [&](DrawTarget target) {
        // Eight arcs of 45 degrees, each a quadratic curve (off by under 0.03 % of the radius).
        const double offset = target.offset;
        const double cx = centre_x + offset;
        const double cy = target.surface.height() - (centre_y + offset);
        const double reach = radius / std::cos(std::numbers::pi / 8);
        std::array<FT_Vector, 16> points{};
        std::array<char, 16> tags{};
        for (int i = 0; i < 16; ++i) {
            const double angle = i * std::numbers::pi / 8;
            const double r = i % 2 == 0 ? radius : reach;
            points[static_cast<std::size_t>(i)] =
                FT_Vector{std::lround((cx + r * std::cos(angle)) * 64),
                          std::lround((cy + r * std::sin(angle)) * 64)};
            tags[static_cast<std::size_t>(i)] = i % 2 == 0 ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CONIC;
        }
        short last = 15;
        FT_Outline outline{};
        outline.n_contours = 1;
        outline.n_points = 16;
        outline.points = points.data();
        outline.tags = tags.data();
        outline.contours = &last;
        fill_outline(library, target.surface, outline, paint.anti_alias, colour);
    });
}

}  // namespace plugin::raster
