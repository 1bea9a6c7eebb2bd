#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace plugin::raster {

class Image;

// A 32-bit ARGB colour with straight (not premultiplied) alpha.
using Argb = std::uint32_t;

// A raster surface: width × height pixels of 32-bit premultiplied ARGB (alpha in the top byte,
// native byte order), rows packed one after the other. Owned by one task; a kept surface that
// is shared is only read.
class RasterSurface {
public:
    // The size in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    // The pixels of row `y`, `width()` of them.
    std::uint32_t* row(int y) { return pixels_.get() + static_cast<std::ptrdiff_t>(y) * width_; }
    const std::uint32_t* row(int y) const {
        return pixels_.get() + static_cast<std::ptrdiff_t>(y) * width_;
    }
    // All pixels, row after row.
    std::uint32_t* data() { return pixels_.get(); }
    const std::uint32_t* data() const { return pixels_.get(); }
    std::size_t size() const {
        return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    }

    // The kept background that this surface began as a pixel-for-pixel copy of, if any
    // (`note_background`).
    const std::shared_ptr<const Image>& background() const { return background_; }
    void set_background(std::shared_ptr<const Image> background) {
        background_ = std::move(background);
    }

private:
    friend std::unique_ptr<RasterSurface> make_surface_for_overwrite(int width, int height);
    RasterSurface(int width, int height, std::unique_ptr<std::uint32_t[]> pixels)
        : width_(width), height_(height), pixels_(std::move(pixels)) {}

    int width_ = 0, height_ = 0;
    std::unique_ptr<std::uint32_t[]> pixels_;
    std::shared_ptr<const Image> background_;
};

// An owned raster surface; never shared between tasks while drawn into.
using Surface = std::unique_ptr<RasterSurface>;

// The widest and tallest surface made.
inline constexpr int max_surface_side = 32767;

// A fully transparent width × height surface; null when it cannot be made (no memory, a side of
// 0 or beyond `max_surface_side`).
Surface make_surface(int width, int height);

// The same with its pixels not yet set, for a caller that writes every one of them (a decoder).
Surface make_surface_for_overwrite(int width, int height);

// A copy of the pixels of `surface` (read only: the source may be shared between tasks); null
// when it cannot be made.
Surface copy_surface(const RasterSurface& surface);

// `colour` premultiplied: the pixel value of that colour.
std::uint32_t premultiplied(Argb colour);

// A decoded image: premultiplied ARGB32 pixels owned by one task.
class Image {
public:
    // Takes a surface (a composed canvas may become an image too).
    explicit Image(Surface surface) : surface_(std::move(surface)) {}

    // The size in pixels.
    int width() const { return surface_->width(); }
    int height() const { return surface_->height(); }
    // The pixels, which this image keeps owning.
    RasterSurface* surface() const { return surface_.get(); }

private:
    Surface surface_;
};

}  // namespace plugin::raster
