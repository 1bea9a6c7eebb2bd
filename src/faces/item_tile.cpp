#include "faces/item_tile.hpp"

#include "codec/image_decode.hpp"
#include "faces/away_mark.hpp"
#include "faces/key_canvas.hpp"
#include "faces/shared_images.hpp"
#include "raster/colour_matrix.hpp"
#include "raster/draw_image.hpp"

namespace plugin::faces {

using codec::decode_image;
using codec::PngFilter;
using codec::PngOptions;
using raster::apply_colour_matrix;
using raster::blend_image_at;
using raster::draw_image;
using raster::GRAYSCALE_MATRIX;
using raster::Image;
using raster::Paint;
using raster::Rect;

namespace {

constexpr Rect item_rect{3, 3, 93, 93};
constexpr Rect mark_rect{10, 65, 31, 86};
constexpr Rect element_rect{68.8f, 68.3f, 85.8f, 85.3f};

// The tiles are photo-like: the sub filter makes them smaller and faster to encode.
constexpr PngOptions tile_png{1, PngFilter::sub};

// Draws a kept image into `rect`: blended pixel for pixel when it fits the rectangle exactly at
// whole pixels, else scaled (its pixels only read).
void draw_kept(KeyCanvas& canvas, const Image& image, Rect rect) {
    const int left = static_cast<int>(rect.left), top = static_cast<int>(rect.top);
    if (static_cast<float>(left) == rect.left && static_cast<float>(top) == rect.top &&
        rect.right - rect.left == static_cast<float>(image.width()) &&
        rect.bottom - rect.top == static_cast<float>(image.height())) {
        blend_image_at(canvas, image, left, top);
        return;
    }
    Paint plain;
    plain.anti_alias = canvas.paint.anti_alias;
    draw_image(canvas, image, rect, plain);
}

}  // namespace

std::optional<std::string> ItemTile::compose(DrawCaches& caches) const {
    const bool grey = !at_hand && grey_mode;
    const Image& frame = exotic ? caches.shipped.exotic_frame() : caches.shipped.legendary_frame();
    KeyCanvas canvas = new_item_canvas(caches);
    clear_canvas(canvas, 0);

    const auto icon_image = decode_image(icon);
    if (!icon_image) return std::nullopt;
    draw_image(canvas, *icon_image, item_rect, canvas.paint);

    // Overlays and badges are a few images shared by many items: decoded once.
    if (overlay)
        if (const auto image = caches.shared_images.decode(*overlay))
            draw_image(canvas, *image, item_rect, canvas.paint);

    if (at_hand && !grey_mode) draw_kept(canvas, caches.shipped.equipped_mark(), mark_rect);

    draw_kept(canvas, frame, item_rect);

    // Grey mode greys icon, overlay and frame: the colour filter of each of their draws, applied
    // once to what they drew together. A colour matrix without constants, whose rows keep
    // components within 0..1, is linear in premultiplied pixels and so gives the same as
    // filtering each layer before blending it (within rounding).
    if (grey) apply_colour_matrix(*canvas.surface, GRAYSCALE_MATRIX);

    if (element)
        if (const auto badge = caches.shared_images.decode(*element)) {
            // The badge is never grey.
            const BadgeShadow& shadow = caches.shipped.badge_shadow();
            blend_image_at(canvas, shadow.image, shadow.left, shadow.top);
            canvas.paint.colour = 0xFF000000;
            draw_image(canvas, *badge, element_rect, canvas.paint);
        }

    return finish_face(caches, canvas, away, tile_png);
}

std::optional<std::string> LoadoutTile::compose(DrawCaches& caches) const {
    KeyCanvas canvas = new_item_canvas(caches);
    clear_canvas(canvas, 0);
    const auto icon_image = decode_image(icon);
    if (!icon_image) return std::nullopt;
    draw_image(canvas, *icon_image, item_rect, canvas.paint);
    return finish_face(caches, canvas, away, tile_png);
}

}  // namespace plugin::faces
