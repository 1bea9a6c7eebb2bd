#include "util/data_url.hpp"

#include "util/base64.hpp"
#include "util/png_encode.hpp"

namespace plugin::util {

std::string to_data_url(cairo_surface_t* surface) {
    return "data:image/png;base64," + base64_encode(encode_png(surface));
}

}  // namespace plugin::util
