#include "faces/key_canvas.hpp"

#include <algorithm>

#include "codec/image_decode.hpp"
#include "codec/png_encode.hpp"
#include "faces/plugin_images.hpp"
#include "files/fatal.hpp"
#include "files/read_file.hpp"
#include "raster/draw_image.hpp"

namespace plugin::faces {

using codec::decode_image;
using codec::note_background;
using raster::Argb;
using raster::draw_image;
using raster::Image;
using raster::make_surface;
using raster::make_surface_for_overwrite;
using raster::Paint;
using raster::premultiplied;
using raster::Rect;
using raster::Surface;

using files::fatal;
using files::read_file;

namespace {

// A transparent canvas with the canvas paint and the typeface; with `overwritten`, its pixels
// are left unset for the caller to write every one of them.
KeyCanvas blank_canvas(DrawCaches& caches, int side, bool overwritten = false) {
    auto typeface = caches.typefaces.of_file("./GothamBold.ttf");
    if (!typeface) fatal("failed to load the typeface ./GothamBold.ttf");

    Surface surface =
        overwritten ? make_surface_for_overwrite(side, side) : make_surface(side, side);
    if (!surface) fatal("no surface!");

    Paint paint;
    paint.anti_alias = true;
    paint.colour = 0xFFFFFFFF;
    return KeyCanvas{{side, std::move(surface), paint}, std::move(*typeface)};
}

void draw_background(KeyCanvas& canvas, const Image& background) {
    const auto n = static_cast<float>(canvas.side);
    draw_image(canvas, background, Rect{0, 0, n, n}, Paint{});
}

// A kept (shared) background over the fresh canvas. One of the canvas's size lands pixel for
// pixel: drawn over transparency, it is a copy, and the encoder is told so. Any other size is
// drawn scaled (its pixels only read).
void draw_kept_background(KeyCanvas& canvas, const std::shared_ptr<const Image>& kept) {
    const Image& background = *kept;
    if (background.width() == canvas.side && background.height() == canvas.side) {
        std::copy_n(background.surface()->data(), background.surface()->size(),
                    canvas.surface->data());
        note_background(*canvas.surface, kept);
        return;
    }
    draw_background(canvas, background);
}

}  // namespace

KeyCanvas new_canvas(DrawCaches& caches, std::optional<std::string> path,
                     std::optional<std::string_view> bytes, int side) {
    std::shared_ptr<const Image> kept;
    if (path) kept = caches.plugin_images.image(*path);
    // A kept background of the canvas's size is copied over every pixel.
    const bool copied = kept && kept->width() == side && kept->height() == side;
    KeyCanvas canvas = blank_canvas(caches, side, copied);
    if (kept) {
        draw_kept_background(canvas, kept);
    } else if (bytes) {
        if (const auto background = decode_image(*bytes)) draw_background(canvas, *background);
    }
    return canvas;
}

KeyCanvas new_canvas(DrawCaches& caches, const Image& background, int side) {
    KeyCanvas canvas = blank_canvas(caches, side);
    draw_background(canvas, background);
    return canvas;
}

KeyCanvas new_canvas_from_file(DrawCaches& caches, const std::string& path) {
    return new_canvas(caches, path, std::nullopt, 144);
}

KeyCanvas new_item_canvas(DrawCaches& caches) {
    return new_canvas(caches, std::nullopt, std::nullopt, 96);
}

void clear_canvas(KeyCanvas& canvas, Argb colour) {
    std::fill_n(canvas.surface->data(), canvas.surface->size(), premultiplied(colour));
    canvas.surface->set_background(nullptr);
}

float center_x(float width) {
    return (KEY_RECT.right - KEY_RECT.left - width) * 0.5f;
}

}  // namespace plugin::faces
