#include "codec/jpeg_decode.hpp"

#include <turbojpeg.h>

#include <mutex>
#include <vector>

#include "codec/image_bounds.hpp"

namespace plugin::codec {

using raster::make_surface_for_overwrite;
using raster::Surface;

namespace {

// One decompressor for each thread that decodes, made on its first JPEG and kept for the
// process's life (reachable from one list, so that a leak checker sees it held): TurboJPEG
// reports errors through return values and keeps no state between images. Not a thread_local
// object with a destructor: MinGW's runtime runs those after it has freed the thread's storage.
tjhandle decompressor() {
    thread_local tjhandle mine = nullptr;
    if (mine) return mine;
    static auto* const all = new std::vector<tjhandle>;
    static std::mutex all_mutex;
    mine = tjInitDecompress();
    if (!mine) return nullptr;
    const std::lock_guard lock(all_mutex);
    all->push_back(mine);
    return mine;
}

}  // namespace

Surface decode_jpeg(std::string_view bytes) {
    tjhandle handle = decompressor();
    if (!handle) return nullptr;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colour_space = 0;
    if (tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colour_space) != 0)
        return nullptr;
    if (!within_image_bounds(width, height)) return nullptr;
    Surface surface = make_surface_for_overwrite(width, height);
    if (!surface) return nullptr;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr int format = TJPF_BGRA;
#else
    constexpr int format = TJPF_ARGB;
#endif
    // Warnings (a truncated scan, say) still give the pixels decoded; errors give none.
    if (tjDecompress2(handle, data, size, reinterpret_cast<unsigned char*>(surface->data()), width,
                      width * 4, height, format, TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(handle) == TJERR_FATAL)
        return nullptr;
    return surface;
}

}  // namespace plugin::codec
