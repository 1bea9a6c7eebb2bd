#include "imaging/surface.hpp"

namespace plugin::imaging {

Surface make_surface(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return surface;
}

Context make_context(cairo_surface_t* surface) {
    Context context(cairo_create(surface));
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return context;
}

void set_source_colour(cairo_t* context, Argb colour) {
    auto channel = [colour](int shift) {
        return static_cast<double>((colour >> shift) & 0xFF) / 255.0;
    };
    cairo_set_source_rgba(context, channel(16), channel(8), channel(0), channel(24));
}

}  // namespace plugin::imaging
