#include "imaging/jpeg_decode.hpp"

#include <turbojpeg.h>

#include <memory>

#include "imaging/image_bounds.hpp"

namespace plugin::imaging {

namespace {

struct HandleRelease {
    void operator()(void* handle) const noexcept { tjDestroy(handle); }
};

// One decompressor for each thread that decodes, made on its first JPEG: TurboJPEG reports
// errors through return values and keeps no state between images.
tjhandle decompressor() {
    thread_local std::unique_ptr<void, HandleRelease> handle(tjInitDecompress());
    return handle.get();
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

}  // namespace plugin::imaging
