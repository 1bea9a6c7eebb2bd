/*
 * Fills one slot per picture on its first request, by decoding a file or drawing a shape, and
 * hands out references into those slots. The getters all go through `get`, whose once_flag lets
 * one thread make the value while others wait. A filled slot is never refilled, so a file changed
 * later does not show.
 */
#include "faces/shipped_images.hpp"

#include <algorithm>

#include "codec/image_decode.hpp"
#include "faces/away_mark.hpp"
#include "files/fatal.hpp"
#include "files/read_file.hpp"
#include "raster/canvas.hpp"
#include "raster/draw_image.hpp"

namespace plugin::faces {

using codec::decode_shipped_image;
using raster::Canvas;
using raster::draw_circle;
using raster::Image;
using raster::make_surface;
using raster::Paint;
using raster::RasterSurface;
using raster::Surface;

namespace {

Image decode_file(const char* path) {
    return decode_shipped_image(files::read_file(path));
}

BadgeShadow draw_badge_shadow(FT_Library library) {
    Canvas canvas{96, make_surface(96, 96), Paint{}};
    if (!canvas.surface) files::fatal("no surface!");
    canvas.paint.anti_alias = true;
    canvas.paint.colour = 0xE1000000;
    canvas.paint.blur_sigma = 8.0f;
    draw_circle(canvas, library, 76.8f, 76.8f, 13.2f, canvas.paint);
    // Only the part the blur reached is kept.
    const RasterSurface& tile = *canvas.surface;
    // Starts as an inside-out box that the first darkened pixel sets right. The right and bottom
    // ends are exclusive: darkened columns 40 to 95 would give left 40, right 96 and a width of
    // 56.
    int left = tile.width(), top = tile.height(), right = 0, bottom = 0;
    for (int y = 0; y < tile.height(); ++y)
        for (int x = 0; x < tile.width(); ++x)
            if (tile.row(y)[x] != 0) {
                left = std::min(left, x), right = std::max(right, x + 1);
                top = std::min(top, y), bottom = std::max(bottom, y + 1);
            }
    // Were no pixel darkened, right - left would be 0 - 96; the floor of 1 keeps the size valid,
    // and the copy loop does not run.
    Surface part = make_surface(std::max(1, right - left), std::max(1, bottom - top));
    if (!part) files::fatal("no surface!");
    for (int y = top; y < bottom; ++y)
        std::copy(tile.row(y) + left, tile.row(y) + right, part->row(y - top));
    return BadgeShadow{Image(std::move(part)), left, top};
}

}  // namespace

template <class T, class Make>
const T& ShippedImages::get(Once<T>& once, Make&& make) {
    std::call_once(once.made, [&] { once.value.emplace(make()); });
    return *once.value;
}

const Image& ShippedImages::exotic_frame() {
    return get(exotic_frame_, [] { return decode_file("./images/item/exotic.png"); });
}

const Image& ShippedImages::legendary_frame() {
    return get(legendary_frame_, [] { return decode_file("./images/item/legendary.png"); });
}

const Image& ShippedImages::equipped_mark() {
    return get(equipped_mark_, [] { return decode_file("./images/item/equipped-mark.png"); });
}

const Image& ShippedImages::battle_pass_shadow() {
    return get(battle_pass_shadow_, [] { return decode_file("./images/shadow.png"); });
}

const BadgeShadow& ShippedImages::badge_shadow() {
    return get(badge_shadow_, [this] { return draw_badge_shadow(typefaces_.library()); });
}

const Image& ShippedImages::away_mark(int side) {
    const float scale = away_mark_scale(side);
    // Each slot keeps the scale of the call that fills it, so canvases with a scale below 1 share
    // one picture and must have the same side.
    return get(scale >= 1.0f ? key_away_mark_ : small_away_mark_,
               [&] { return make_away_mark(typefaces_.library(), scale); });
}

}  // namespace plugin::faces
