#include "faces/away_mark.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <vector>

#include "codec/data_url.hpp"
#include "files/fatal.hpp"
#include "raster/draw_image.hpp"
#include "raster/outline_fill.hpp"

namespace plugin::faces {

namespace {

// Sizes on a 144-pixel key.
constexpr float reference_side = 144.0f;
constexpr float disc_radius = 20.0f;
constexpr float ring_outer = 13.0f;
constexpr float ring_inner = 9.0f;
constexpr float slash_half_width = 2.0f;
constexpr float margin = 3.0f;
constexpr raster::Argb disc_colour = 0xE0141414;
constexpr raster::Argb mark_colour = 0xFFF2B233;
constexpr int circle_points = 64;

struct Point {
    float x, y;
};

// FreeType's outline members, whose integer types differ between its versions.
using Tag = std::remove_pointer_t<decltype(FT_Outline::tags)>;
using ContourEnd = std::remove_pointer_t<decltype(FT_Outline::contours)>;
using Count = decltype(FT_Outline::n_points);
using ContourCount = decltype(FT_Outline::n_contours);

// Polygons in canvas pixels (y down), filled together under the non-zero rule: a contour is
// wound one way to add to the shape and the other way to cut a hole in it.
class Shape {
public:
    explicit Shape(int side) : side_(static_cast<float>(side)) {}

    void circle(float cx, float cy, float r, bool hole) {
        std::vector<Point> polygon;
        for (int i = 0; i < circle_points; ++i) {
            const float a = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) /
                            static_cast<float>(circle_points);
            polygon.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        contour(std::move(polygon), hole);
    }

    // A bar of half width `w` from (x0, y0) to (x1, y1).
    void bar(Point from, Point to, float w) {
        // Not std::hypot: its float version needs a newer C library than the plugin asks for.
        const float dx = to.x - from.x, dy = to.y - from.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        const float nx = -dy / len * w, ny = dx / len * w;
        contour({{from.x - nx, from.y - ny},
                 {to.x - nx, to.y - ny},
                 {to.x + nx, to.y + ny},
                 {from.x + nx, from.y + ny}},
                false);
    }

    void fill(FT_Library library, raster::RasterSurface& target, raster::Argb colour) {
        FT_Outline outline{};
        outline.n_points = static_cast<Count>(points_.size());
        outline.n_contours = static_cast<ContourCount>(ends_.size());
        outline.points = points_.data();
        outline.tags = tags_.data();
        outline.contours = ends_.data();
        outline.flags = FT_OUTLINE_NONE;
        raster::fill_outline(library, target, outline, true, colour);
    }

private:
    // Adds `polygon` wound positively (by its signed area), or negatively for a hole.
    void contour(std::vector<Point> polygon, bool hole) {
        float area = 0;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const Point& a = polygon[i];
            const Point& b = polygon[(i + 1) % polygon.size()];
            area += a.x * b.y - b.x * a.y;
        }
        if ((area < 0) != hole) std::reverse(polygon.begin(), polygon.end());
        for (const Point& p : polygon) {
            points_.push_back(FT_Vector{static_cast<FT_Pos>(std::lround(p.x * 64.0f)),
                                        static_cast<FT_Pos>(std::lround((side_ - p.y) * 64.0f))});
            tags_.push_back(static_cast<Tag>(FT_CURVE_TAG_ON));
        }
        ends_.push_back(static_cast<ContourEnd>(points_.size() - 1));
    }

    float side_;
    std::vector<FT_Vector> points_;
    std::vector<Tag> tags_;
    std::vector<ContourEnd> ends_;
};

}  // namespace

float away_mark_scale(int side) {
    return std::max(static_cast<float>(side) / reference_side, 0.8f);
}

raster::Image make_away_mark(FT_Library library, float scale) {
    const float r = disc_radius * scale;
    const float cx = margin * scale + r, cy = cx;
    const int side = static_cast<int>(std::ceil(cx + r)) + 1;
    raster::Canvas canvas{side, raster::make_surface(side, side), raster::Paint{}};
    if (!canvas.surface) files::fatal("no surface!");

    raster::Paint disc;
    disc.anti_alias = true;
    disc.colour = disc_colour;
    raster::draw_circle(canvas, library, cx, cy, r, disc);

    Shape mark(side);
    mark.circle(cx, cy, ring_outer * scale, false);
    mark.circle(cx, cy, ring_inner * scale, true);
    const float reach = ring_outer * scale * std::numbers::sqrt2_v<float> / 2.0f;
    mark.bar({cx - reach, cy - reach}, {cx + reach, cy + reach}, slash_half_width * scale);
    mark.fill(library, *canvas.surface, mark_colour);
    return raster::Image(std::move(canvas.surface));
}

std::optional<std::string> finish_face(DrawCaches& caches, KeyCanvas& canvas, bool away,
                                       const codec::PngOptions& options) {
    if (away) raster::blend_image_at(canvas, caches.shipped.away_mark(canvas.side), 0, 0);
    return codec::to_data_url(caches.encoders, canvas.surface.get(), options);
}

}  // namespace plugin::faces
