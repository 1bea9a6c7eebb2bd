/*
 * Writes a cairo ARGB32 image surface as a PNG, laying out the chunks by hand and compressing with
 * libdeflate. Each row is turned into straight RGBA, filtered against the row above and collected;
 * the collected rows are then compressed in one call, directly into their place in the output.
 * Buffers and compressors are kept per thread, so the view from encode_png_reusing is valid only
 * until the same thread encodes again, while encode_png returns a copy.
 */
#include "util/png_encode.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace plugin::util {

namespace {

// For every alpha, the 16.16 factor that turns a premultiplied component back into a straight
// one, rounded.
constexpr std::array<std::uint32_t, 256> unpremultiply_factors = [] {
    std::array<std::uint32_t, 256> f{};
    // Starts at 1 to avoid dividing by zero; the entry for alpha 0 stays 0. Alpha 128 gives
    // 130560, with which a component of 64 becomes 128.
    for (std::uint32_t a = 1; a < 256; ++a) f[a] = (255u * 65536u + a / 2) / a;
    return f;
}();

std::uint8_t unpremultiply(std::uint32_t c, std::uint32_t factor) {
    // The largest case, 255 times the factor of alpha 1, still fits 32 bits with the rounding half
    // added. The cap catches a component greater than its alpha, which would come out above 255.
    const std::uint32_t v = (c * factor + 32768u) >> 16;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// One row of premultiplied native ARGB32 as straight RGBA bytes.
void straight_rgba(const std::uint32_t* row, int width, std::uint8_t* out) {
    for (int x = 0; x < width; ++x, out += 4) {
        // Cairo keeps the pixel as a native 32-bit number with alpha in the top byte, so shifting
        // gives R, G, B, A order whatever the machine's byte order.
        const std::uint32_t p = row[x];
        const std::uint32_t a = p >> 24;
        if (a == 255 || a == 0) {  // nothing to undo
            out[0] = static_cast<std::uint8_t>(p >> 16);
            out[1] = static_cast<std::uint8_t>(p >> 8);
            out[2] = static_cast<std::uint8_t>(p);
            out[3] = static_cast<std::uint8_t>(a);
            continue;
        }
        const std::uint32_t f = unpremultiply_factors[a];
        out[0] = unpremultiply((p >> 16) & 0xFF, f);
        out[1] = unpremultiply((p >> 8) & 0xFF, f);
        out[2] = unpremultiply(p & 0xFF, f);
        out[3] = static_cast<std::uint8_t>(a);
    }
}

// Predicts from left (a), above (b) or upper left (c), whichever is nearest to a + b - c. For 10,
// 20, 12 the estimate is 18 and b wins. Ties go to a, then b; a PNG decoder resolves them the same
// way, so another order would corrupt the image.
std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Writes the filter type byte and the filtered row (`n` bytes of 4-byte pixels) to `out`.
void filter_row(PngFilter filter, const std::uint8_t* row, const std::uint8_t* prev, std::size_t n,
                std::uint8_t* out) {
    // The enumerator's own number goes into the file, so those from none to paeth must equal PNG's
    // filter types 0 to 4. Both callers pass a concrete filter here, not adaptive.
    out[0] = static_cast<std::uint8_t>(filter);
    std::uint8_t* o = out + 1;
    switch (filter) {
        case PngFilter::none:
        case PngFilter::adaptive:
            std::memcpy(o, row, n);
            break;
        case PngFilter::sub:
            // Differences wrap modulo 256, which the decoder's addition undoes. The first four
            // bytes have no pixel to their left and use 0.
            for (std::size_t i = 0; i < n; ++i)
                o[i] = static_cast<std::uint8_t>(row[i] - (i >= 4 ? row[i - 4] : 0));
            break;
        case PngFilter::up:
            for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<std::uint8_t>(row[i] - prev[i]);
            break;
        case PngFilter::average:
            // The sum of both neighbours is an int, so 255 + 255 is halved to 255 without wrapping
            // first.
            for (std::size_t i = 0; i < n; ++i)
                o[i] =
                    static_cast<std::uint8_t>(row[i] - ((i >= 4 ? row[i - 4] : 0) + prev[i]) / 2);
            break;
        case PngFilter::paeth:
            for (std::size_t i = 0; i < n; ++i)
                o[i] = static_cast<std::uint8_t>(
                    row[i] - paeth(i >= 4 ? row[i - 4] : 0, prev[i], i >= 4 ? prev[i - 4] : 0));
            break;
    }
}

// The filtered row with the smallest sum of absolute (signed) values.
void adaptive_row(const std::uint8_t* row, const std::uint8_t* prev, std::size_t n,
                  std::uint8_t* out, std::vector<std::uint8_t>& trial) {
    trial.resize(n + 1);
    long best = -1;
    for (PngFilter f :
         {PngFilter::none, PngFilter::sub, PngFilter::up, PngFilter::average, PngFilter::paeth}) {
        filter_row(f, row, prev, n, trial.data());
        long sum = 0;
        // Skips the filter type byte. Read as signed, a difference of 255 counts as 1, since it
        // stands for -1.
        for (std::size_t i = 1; i <= n; ++i)
            sum += std::abs(static_cast<int>(static_cast<std::int8_t>(trial[i])));
        // Strictly smaller, so on a tie the filter tried earlier stays; the initial -1 lets the
        // first one in.
        if (best < 0 || sum < best) {
            best = sum;
            std::memcpy(out, trial.data(), n + 1);
        }
    }
}

struct CompressorRelease {
    void operator()(libdeflate_compressor* c) const noexcept { libdeflate_free_compressor(c); }
};

// What one thread reuses from image to image: a compressor per level and the buffers.
struct Encoder {
    // One slot for each libdeflate level, 0 to 12.
    std::array<std::unique_ptr<libdeflate_compressor, CompressorRelease>, 13> compressors;
    std::vector<std::uint8_t> rows, straight, previous, trial, png;

    libdeflate_compressor* compressor(int level) {
        // Keeps the index inside the array: level 15 uses 12, level -1 uses 0.
        level = std::clamp(level, 0, 12);
        auto& c = compressors[static_cast<std::size_t>(level)];
        // Allocated on first use of the level. A failed allocation leaves the slot null, which the
        // caller checks, and the next call tries again.
        if (!c) c.reset(libdeflate_alloc_compressor(level));
        return c.get();
    }
};

void put_u32(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v >> 24);
    at[1] = static_cast<std::uint8_t>(v >> 16);
    at[2] = static_cast<std::uint8_t>(v >> 8);
    at[3] = static_cast<std::uint8_t>(v);
}

// Sets the length and CRC of the chunk whose type starts at `type` and whose data has `length`
// bytes; the CRC covers type and data.
void seal_chunk(std::uint8_t* type, std::uint32_t length) {
    // The length sits in the four bytes before the type and the CRC right after the data. The data
    // must be complete before this call, or the CRC will not match it. For IHDR, with its type at
    // 12 and 13 data bytes, the length is at 8 and the CRC at 29.
    put_u32(type - 4, length);
    put_u32(type + 4 + length, static_cast<std::uint32_t>(libdeflate_crc32(
                                   0, type, 4 + static_cast<std::size_t>(length))));
}

}  // namespace

std::string_view encode_png_reusing(cairo_surface_t* surface, const PngOptions& options) {
    // Anything but a healthy ARGB32 image surface yields an empty view, as do the later failures.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        return {};
    }
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (!data || width <= 0 || height <= 0) return {};

    thread_local Encoder encoder;
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    // One extra byte a row for the filter type: a 2 by 2 image takes (8 + 1) * 2 = 18.
    const std::size_t rows_size = (row_bytes + 1) * static_cast<std::size_t>(height);
    encoder.rows.resize(rows_size);
    encoder.straight.resize(row_bytes);
    // Uses assign because the buffer still holds a row of the last image, which resize would keep.
    encoder.previous.assign(row_bytes, 0);  // the row above the first is zeros
    for (int y = 0; y < height; ++y) {
        straight_rgba(
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride),
            width, encoder.straight.data());
        std::uint8_t* out = encoder.rows.data() + static_cast<std::size_t>(y) * (row_bytes + 1);
        if (options.filter == PngFilter::adaptive)
            adaptive_row(encoder.straight.data(), encoder.previous.data(), row_bytes, out,
                         encoder.trial);
        else
            filter_row(options.filter, encoder.straight.data(), encoder.previous.data(), row_bytes,
                       out);
        // Filters predict from unfiltered bytes, so the straight row becomes the row above, and
        // the older buffer is overwritten next.
        std::swap(encoder.straight, encoder.previous);
    }

    libdeflate_compressor* compressor = encoder.compressor(options.compression_level);
    if (!compressor) return {};
    // Signature, IHDR (8 + 13 + 4), IDAT header (8), the zlib stream, IDAT CRC, IEND (12).
    constexpr std::size_t before_idat = 8 + 25 + 8;
    // The bound is the worst case for this input, so the buffer gets its full size before `png`
    // points into it and is not resized afterwards.
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor, rows_size);
    encoder.png.resize(before_idat + bound + 4 + 12);
    std::uint8_t* png = encoder.png.data();
    std::memcpy(png, "\x89PNG\r\n\x1a\n", 8);
    // Bytes 8 to 11 are left for the length that seal_chunk fills in. The IDAT type lands likewise
    // at 37 and its stream at 41.
    std::memcpy(png + 12, "IHDR", 4);
    put_u32(png + 16, static_cast<std::uint32_t>(width));
    put_u32(png + 20, static_cast<std::uint32_t>(height));
    png[24] = 8;                      // bits per channel
    png[25] = 6;                      // truecolour with alpha
    png[26] = png[27] = png[28] = 0;  // deflate, adaptive filtering, no interlace
    seal_chunk(png + 12, 13);
    std::memcpy(png + before_idat - 4, "IDAT", 4);
    const std::size_t compressed = libdeflate_zlib_compress(compressor, encoder.rows.data(),
                                                            rows_size, png + before_idat, bound);
    // Zero is libdeflate's sign of failure, and PNG limits a chunk's length to 2^31 - 1.
    if (compressed == 0 || compressed > 0x7FFFFFFFu) return {};
    seal_chunk(png + before_idat - 4, static_cast<std::uint32_t>(compressed));
    // Steps over the IDAT CRC to the start of the last chunk, which has no data.
    std::uint8_t* iend = png + before_idat + compressed + 4;
    std::memcpy(iend + 4, "IEND", 4);
    seal_chunk(iend + 4, 0);
    // The buffer is usually longer than the image, so the length is added up from the parts.
    return {reinterpret_cast<const char*>(png), before_idat + compressed + 4 + 12};
}

std::optional<std::string> encode_png(cairo_surface_t* surface, const PngOptions& options) {
    const std::string_view png = encode_png_reusing(surface, options);
    if (png.empty()) return std::nullopt;
    return std::string(png);
}

}  // namespace plugin::util
