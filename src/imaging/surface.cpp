/*
 * Creates, copies and prepares Cairo image surfaces for drawing. Cairo reports failure through a
 * status on the object it returns, not through a null pointer; the makers here translate that into
 * null, and the owning pointer still releases the failed object.
 */
#include "imaging/surface.hpp"

#include <cstring>

namespace plugin::imaging {

Surface make_surface(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return surface;
}

Surface copy_surface(cairo_surface_t* surface) {
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    Surface copy = make_surface(width, height);
    if (!copy) return nullptr;
    // Direct writes to a surface's pixels must stand between a flush and
    // `cairo_surface_mark_dirty`. The source gets neither call.
    cairo_surface_flush(copy.get());
    const int from_stride = cairo_image_surface_get_stride(surface);
    const int to_stride = cairo_image_surface_get_stride(copy.get());
    const unsigned char* from = cairo_image_surface_get_data(surface);
    unsigned char* to = cairo_image_surface_get_data(copy.get());
    // Row by row, since the two strides may differ; padding is not copied.
    for (int y = 0; y < height; ++y)
        std::memcpy(to + static_cast<std::ptrdiff_t>(y) * to_stride,
                    from + static_cast<std::ptrdiff_t>(y) * from_stride,
                    static_cast<std::size_t>(width) * 4);
    cairo_surface_mark_dirty(copy.get());
    return copy;
}

Context make_context(cairo_surface_t* surface) {
    Context context(cairo_create(surface));
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return context;
}

// Cairo takes straight alpha and premultiplies it itself. 0x80FF0000 becomes red 1.0 with alpha
// 128/255, about 0.50.
void set_source_colour(cairo_t* context, Argb colour) {
    auto channel = [colour](int shift) {
        return static_cast<double>((colour >> shift) & 0xFF) / 255.0;
    };
    cairo_set_source_rgba(context, channel(16), channel(8), channel(0), channel(24));
}

}  // namespace plugin::imaging
