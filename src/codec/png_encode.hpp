#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "raster/surface.hpp"

namespace plugin::codec {

// The PNG row filter applied to every row, or `adaptive`: per row, the filter whose output has
// the smallest sum of absolute values (the usual heuristic).
enum class PngFilter { none, sub, up, average, paeth, adaptive };

// Deflate level and row filter of the PNG encoder. The defaults are the measured best trade of
// encoding time against data-URL size for display keys (see bench/key_imagery_bench.cpp).
struct PngOptions {
    // Deflate level: 0 stores, 1 is fastest, up to 12 (libdeflate's levels).
    int compression_level = 1;
    PngFilter filter = PngFilter::none;
};

// Tells the encoder that `surface` began as a pixel-for-pixel copy of `background`, a kept image
// that never changes: the leading rows that still equal the background's are then compressed
// once per background, level, filter and thread and reused in later images (the rows above a
// key's text). The surface keeps the background alive.
void note_background(raster::RasterSurface& surface,
                     std::shared_ptr<const raster::Image> background);

// Encodes a surface as an 8-bit RGBA PNG (alpha unpremultiplied). None for no surface and when
// the encoder fails. Reuses nothing: see PngEncoders.
std::optional<std::string> encode_png(const raster::RasterSurface* surface,
                                      const PngOptions& options = {});

// PNG encoders kept for reuse, one for each encode running at a time: their compressors and
// buffers, and the compressed leading rows of the backgrounds they met (note_background). Any
// thread.
class PngEncoders {
public:
    PngEncoders();
    ~PngEncoders();
    PngEncoders(const PngEncoders&) = delete;
    PngEncoders& operator=(const PngEncoders&) = delete;

    // Calls `use` with the PNG of `surface` as `encode_png` makes it (empty where that gives
    // none) and returns what `use` returns. The PNG lies in the buffers of an encoder that no
    // other encode uses meanwhile: the view is valid during the call only.
    template <class Use>
    decltype(auto) encode(const raster::RasterSurface* surface, const PngOptions& options,
                          Use&& use) {
        const Lease lease(*this);
        return std::forward<Use>(use)(encode_into(*lease.encoder, surface, options));
    }

    struct Encoder;
    // Encodes into the buffers of `encoder`; the view is valid until its next encode.
    static std::string_view encode_into(Encoder& encoder, const raster::RasterSurface* surface,
                                        const PngOptions& options);

private:
    struct Lease {
        explicit Lease(PngEncoders& from);
        ~Lease();
        PngEncoders& owner;
        std::unique_ptr<Encoder> encoder;
    };
    std::mutex mutex_;
    std::vector<std::unique_ptr<Encoder>> idle_;  // mutex_
};

}  // namespace plugin::codec
