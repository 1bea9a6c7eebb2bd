#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>

namespace plugin::imaging {

// Releases a Cairo surface reference.
struct SurfaceRelease {
    void operator()(cairo_surface_t* surface) const noexcept { cairo_surface_destroy(surface); }
};
// An owned raster surface; never shared between tasks.
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

// Releases a Cairo drawing context.
struct ContextRelease {
    void operator()(cairo_t* context) const noexcept { cairo_destroy(context); }
};
// An owned drawing context on a surface, made for one drawing step.
using Context = std::unique_ptr<cairo_t, ContextRelease>;

// A fully transparent width × height surface of 32-bit premultiplied ARGB pixels (native byte
// order); null when it cannot be made (no memory, a side of 0 or beyond Cairo's limit).
Surface make_surface(int width, int height);

// A copy of the pixels of an ARGB32 image surface, made by reading them only (the source may be
// shared between tasks); null when it cannot be made.
Surface copy_surface(cairo_surface_t* surface);

// A drawing context on `surface`; null when it cannot be made.
Context make_context(cairo_surface_t* surface);

// A 32-bit ARGB colour with straight (not premultiplied) alpha.
using Argb = std::uint32_t;

// Sets `colour` as the context's solid source.
void set_source_colour(cairo_t* context, Argb colour);

}  // namespace plugin::imaging
