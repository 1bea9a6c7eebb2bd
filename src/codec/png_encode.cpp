#include "codec/png_encode.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace plugin::codec {

using raster::Image;
using raster::RasterSurface;

namespace {

// For every alpha, the 16.16 factor that turns a premultiplied component back into a straight
// one, rounded.
constexpr std::array<std::uint32_t, 256> unpremultiply_factors = [] {
    std::array<std::uint32_t, 256> f{};
    for (std::uint32_t a = 1; a < 256; ++a) f[a] = (255u * 65536u + a / 2) / a;
    return f;
}();

std::uint8_t unpremultiply(std::uint32_t c, std::uint32_t factor) {
    const std::uint32_t v = (c * factor + 32768u) >> 16;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// One row of premultiplied native ARGB32 as straight RGBA bytes.
void straight_rgba(const std::uint32_t* row, int width, std::uint8_t* out) {
    for (int x = 0; x < width; ++x, out += 4) {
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

std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Writes the filter type byte and the filtered row (`n` bytes of 4-byte pixels) to `out`.
void filter_row(PngFilter filter, const std::uint8_t* row, const std::uint8_t* prev, std::size_t n,
                std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(filter);
    std::uint8_t* o = out + 1;
    switch (filter) {
        case PngFilter::none:
        case PngFilter::adaptive:
            std::memcpy(o, row, n);
            break;
        case PngFilter::sub:
            for (std::size_t i = 0; i < n; ++i)
                o[i] = static_cast<std::uint8_t>(row[i] - (i >= 4 ? row[i - 4] : 0));
            break;
        case PngFilter::up:
            for (std::size_t i = 0; i < n; ++i) o[i] = static_cast<std::uint8_t>(row[i] - prev[i]);
            break;
        case PngFilter::average:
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
        for (std::size_t i = 1; i <= n; ++i)
            sum += std::abs(static_cast<int>(static_cast<std::int8_t>(trial[i])));
        if (best < 0 || sum < best) {
            best = sum;
            std::memcpy(out, trial.data(), n + 1);
        }
    }
}

// Leading rows equal to a kept background's, compressed once: a raw deflate segment that ends
// on a byte boundary without the final-block mark and refers to nothing before it (a zlib full
// flush), so that the compressed rest of an image can follow it in the same stream.
struct RowSegment {
    std::weak_ptr<const Image> background;
    int level = 0;
    PngFilter filter = PngFilter::none;
    int rows = 0;
    std::vector<std::uint8_t> bytes;
    std::uint32_t adler = 1;  // of the filtered rows it holds
};

// Fewer leading rows than this are not worth a segment.
constexpr int min_segment_rows = 16;
// The backgrounds a thread keeps segments for; then they are made anew.
constexpr std::size_t kept_segments = 64;

// How many leading rows of the surface's pixels equal the background's.
int equal_leading_rows(const unsigned char* data, int stride, const Image& background,
                       std::size_t row_bytes) {
    const auto* kept = reinterpret_cast<const unsigned char*>(background.surface()->data());
    const auto kept_stride = static_cast<std::ptrdiff_t>(row_bytes);
    int y = 0;
    while (y < background.height() &&
           std::memcmp(data + static_cast<std::ptrdiff_t>(y) * stride,
                       kept + static_cast<std::ptrdiff_t>(y) * kept_stride, row_bytes) == 0)
        ++y;
    return y;
}

// Compresses `size` filtered bytes into `segment` as described for RowSegment, through
// `scratch` (the worst case is about the size of the rows): the segment keeps only its bytes, as
// it lives as long as its background. Made once and reused, a segment is compressed as well as
// zlib can (stored when the caller asked for that).
bool make_segment(const std::uint8_t* rows, std::size_t size, int level, RowSegment& segment,
                  std::vector<std::uint8_t>& scratch) {
    z_stream z{};
    if (deflateInit2(&z, level == 0 ? 0 : 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    scratch.resize(deflateBound(&z, static_cast<uLong>(size)) + 16);
    z.next_in = const_cast<std::uint8_t*>(rows);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = scratch.data();
    z.avail_out = static_cast<uInt>(scratch.size());
    const int status = deflate(&z, Z_FULL_FLUSH);
    const bool whole = status == Z_OK && z.avail_in == 0 && z.avail_out > 0;
    segment.bytes.assign(scratch.data(), scratch.data() + (scratch.size() - z.avail_out));
    deflateEnd(&z);
    segment.adler = static_cast<std::uint32_t>(libdeflate_adler32(1, rows, size));
    return whole;
}

struct CompressorRelease {
    void operator()(libdeflate_compressor* c) const noexcept { libdeflate_free_compressor(c); }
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
    put_u32(type - 4, length);
    put_u32(type + 4 + length, static_cast<std::uint32_t>(libdeflate_crc32(
                                   0, type, 4 + static_cast<std::size_t>(length))));
}

}  // namespace

// What one encode reuses from the encodes before it: a compressor per level, the buffers, and
// the compressed rows of the backgrounds it has met.
struct PngEncoders::Encoder {
    std::array<std::unique_ptr<libdeflate_compressor, CompressorRelease>, 13> compressors;
    std::vector<std::uint8_t> rows, straight, previous, trial, png;
    std::unordered_map<const Image*, RowSegment> segments;

    libdeflate_compressor* compressor(int level) {
        level = std::clamp(level, 0, 12);
        auto& c = compressors[static_cast<std::size_t>(level)];
        if (!c) c.reset(libdeflate_alloc_compressor(level));
        return c.get();
    }
};

PngEncoders::PngEncoders() = default;
PngEncoders::~PngEncoders() = default;

PngEncoders::Lease::Lease(PngEncoders& from) : owner(from) {
    {
        std::lock_guard lock(owner.mutex_);
        if (!owner.idle_.empty()) {
            encoder = std::move(owner.idle_.back());
            owner.idle_.pop_back();
        }
    }
    if (!encoder) encoder = std::make_unique<Encoder>();
}

PngEncoders::Lease::~Lease() {
    std::lock_guard lock(owner.mutex_);
    owner.idle_.push_back(std::move(encoder));
}

std::string_view PngEncoders::encode_into(Encoder& encoder, const RasterSurface* surface,
                                          const PngOptions& options) {
    if (!surface) return {};
    const auto* data = reinterpret_cast<const unsigned char*>(surface->data());
    const int width = surface->width(), height = surface->height();
    const int stride = width * 4;
    if (!data || width <= 0 || height <= 0) return {};

    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    const std::size_t rows_size = (row_bytes + 1) * static_cast<std::size_t>(height);
    encoder.rows.resize(rows_size);
    libdeflate_compressor* compressor = encoder.compressor(options.compression_level);
    if (!compressor) return {};

    // Rows still equal to the kept background come compressed from an earlier image: they are
    // not converted or filtered again, only the row above the first new one (the filters look
    // at it). Without a fitting segment every row is, and a segment is made of the equal ones.
    const std::shared_ptr<const Image>& noted = surface->background();
    int equal = 0;
    RowSegment* kept = nullptr;
    if (noted && noted->width() == width && noted->height() == height) {
        equal = std::min(height - 1, equal_leading_rows(data, stride, *noted, row_bytes));
        if (equal >= min_segment_rows) {
            const auto found = encoder.segments.find(noted.get());
            if (found == encoder.segments.end() && encoder.segments.size() >= kept_segments)
                encoder.segments.clear();
            kept = &encoder.segments[noted.get()];
        }
    }
    const RowSegment* segment =
        kept && kept->background.lock() == noted && kept->level == options.compression_level &&
                kept->filter == options.filter && kept->rows > 0 && kept->rows <= equal
            ? kept
            : nullptr;

    const int first = segment ? segment->rows : 0;
    auto row_at = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(data +
                                                      static_cast<std::ptrdiff_t>(y) * stride);
    };
    encoder.straight.resize(row_bytes);
    encoder.previous.assign(row_bytes, 0);  // the row above the first is zeros
    if (first > 0) straight_rgba(row_at(first - 1), width, encoder.previous.data());
    for (int y = first; y < height; ++y) {
        straight_rgba(row_at(y), width, encoder.straight.data());
        std::uint8_t* out = encoder.rows.data() + static_cast<std::size_t>(y) * (row_bytes + 1);
        if (options.filter == PngFilter::adaptive)
            adaptive_row(encoder.straight.data(), encoder.previous.data(), row_bytes, out,
                         encoder.trial);
        else
            filter_row(options.filter, encoder.straight.data(), encoder.previous.data(), row_bytes,
                       out);
        std::swap(encoder.straight, encoder.previous);
    }

    if (kept && !segment) {
        *kept = RowSegment{noted, options.compression_level, options.filter, equal, {}, 1};
        if (make_segment(encoder.rows.data(), static_cast<std::size_t>(equal) * (row_bytes + 1),
                         options.compression_level, *kept, encoder.png))
            segment = kept;
        else
            kept->rows = 0;
    }
    const std::size_t reused =
        segment ? static_cast<std::size_t>(segment->rows) * (row_bytes + 1) : 0;

    // Signature, IHDR (8 + 13 + 4), IDAT header (8), the zlib stream, IDAT CRC, IEND (12).
    constexpr std::size_t before_idat = 8 + 25 + 8;
    const std::size_t bound =
        segment ? 2 + segment->bytes.size() +
                      libdeflate_deflate_compress_bound(compressor, rows_size - reused) + 4
                : libdeflate_zlib_compress_bound(compressor, rows_size);
    encoder.png.resize(before_idat + bound + 4 + 12);
    std::uint8_t* png = encoder.png.data();
    std::memcpy(png, "\x89PNG\r\n\x1a\n", 8);
    std::memcpy(png + 12, "IHDR", 4);
    put_u32(png + 16, static_cast<std::uint32_t>(width));
    put_u32(png + 20, static_cast<std::uint32_t>(height));
    png[24] = 8;                      // bits per channel
    png[25] = 6;                      // truecolour with alpha
    png[26] = png[27] = png[28] = 0;  // deflate, adaptive filtering, no interlace
    seal_chunk(png + 12, 13);
    std::memcpy(png + before_idat - 4, "IDAT", 4);
    std::size_t compressed = 0;
    if (segment) {
        // zlib header (deflate, 32 KiB window), the kept segment, the rest, the Adler-32 of all.
        std::uint8_t* out = png + before_idat;
        out[0] = 0x78;
        out[1] = 0x01;
        std::memcpy(out + 2, segment->bytes.data(), segment->bytes.size());
        const std::size_t at = 2 + segment->bytes.size();
        const std::size_t rest = libdeflate_deflate_compress(
            compressor, encoder.rows.data() + reused, rows_size - reused, out + at, bound - at - 4);
        if (rest == 0) return {};
        put_u32(out + at + rest,
                static_cast<std::uint32_t>(libdeflate_adler32(
                    segment->adler, encoder.rows.data() + reused, rows_size - reused)));
        compressed = at + rest + 4;
    } else {
        compressed = libdeflate_zlib_compress(compressor, encoder.rows.data(), rows_size,
                                              png + before_idat, bound);
    }
    if (compressed == 0 || compressed > 0x7FFFFFFFu) return {};
    seal_chunk(png + before_idat - 4, static_cast<std::uint32_t>(compressed));
    std::uint8_t* iend = png + before_idat + compressed + 4;
    std::memcpy(iend + 4, "IEND", 4);
    seal_chunk(iend + 4, 0);
    return {reinterpret_cast<const char*>(png), before_idat + compressed + 4 + 12};
}

void note_background(RasterSurface& surface, std::shared_ptr<const Image> background) {
    surface.set_background(std::move(background));
}

std::optional<std::string> encode_png(const RasterSurface* surface, const PngOptions& options) {
    PngEncoders::Encoder encoder;
    const std::string_view png = PngEncoders::encode_into(encoder, surface, options);
    if (png.empty()) return std::nullopt;
    return std::string(png);
}

}  // namespace plugin::codec
