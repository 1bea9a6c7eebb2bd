/*
 * Creates surfaces and converts colours to their pixel format. The other makers go through
 * make_surface_for_overwrite, so its size limits and null result on failure hold for them too.
 */
#include "raster/surface.hpp"

#include <algorithm>
#include <new>

namespace plugin::raster {

Surface make_surface_for_overwrite(int width, int height) {
    if (width <= 0 || height <= 0 || width > max_surface_side || height > max_surface_side)
        return nullptr;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The nothrow form turns a failed allocation into a null result instead of an exception.
    std::unique_ptr<std::uint32_t[]> pixels(new (std::nothrow) std::uint32_t[count]);
    if (!pixels) return nullptr;
    return Surface(new (std::nothrow) RasterSurface(width, height, std::move(pixels)));
}

Surface make_surface(int width, int height) {
    Surface surface = make_surface_for_overwrite(width, height);
    if (surface) std::fill_n(surface->data(), surface->size(), 0u);
    return surface;
}

Surface copy_surface(const RasterSurface& surface) {
    // Only size and pixels carry over; the copy starts without a background().
    Surface copy = make_surface_for_overwrite(surface.width(), surface.height());
    if (copy) std::copy_n(surface.data(), surface.size(), copy->data());
    return copy;
}

std::uint32_t premultiplied(Argb colour) {
    const std::uint32_t a = colour >> 24;
    auto channel = [&](int shift) {
        // For 0x80FF0000 the red becomes 255 × 128 ÷ 255 = 128, giving 0x80800000.
        const std::uint32_t t = ((colour >> shift) & 0xFF) * a + 0x80;
        return ((t + (t >> 8)) >> 8) << shift;
    };
    return a << 24 | channel(16) | channel(8) | channel(0);
}

}  // namespace plugin::raster
