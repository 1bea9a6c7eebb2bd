// Writes the binary seeds of the image and cache fuzz targets: small real images in the forms
// the decoders meet (PNG colour types, bit depths and interlacing; baseline, progressive, grey
// and CMYK JPEG; lossy, lossless, alpha and animated WebP), images over the size limit, damaged
// copies, and cache entries intact and damaged. Run once by hand:
//   fuzz_make_seeds fuzz/corpus/image_decode fuzz/corpus/image_cache
#include <spng.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_cache_key.hpp"
#include "net/image_cache.hpp"
#include "support/sample_encoders.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A w × h test pattern: channel c of pixel (x, y), with `channels` channels.
Bytes pattern(int w, int h, int channels) {
    // Bytes run row by row with the channels of a pixel side by side. Sums are cut to eight bits:
    // x=1, y=2, c=1 gives 279 ^ 2 = 277, stored as 21. Nothing is random, so each run makes the
    // same pixels.
    Bytes out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                out.push_back(static_cast<std::uint8_t>((x * 37 + y * 91 + c * 60) ^ (x * y)));
    return out;
}

using plugin::test::PngForm;

std::string png(int w, int h, PngForm form) {
    std::size_t channels = 1;
    if (form.colour_type == SPNG_COLOR_TYPE_TRUECOLOR) channels = 3;
    if (form.colour_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA) channels = 2;
    if (form.colour_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA) channels = 4;
    // Rows are sized in bits and rounded up to whole bytes, as PNG packs small samples: 9 grey
    // pixels of 1 bit need 2 bytes, 7 RGB pixels of 16 bits need 42. The pattern then fills plain
    // bytes, whatever samples they hold.
    const std::size_t row_bits =
        static_cast<std::size_t>(w) * channels * std::size_t{form.bit_depth};
    Bytes image = pattern(static_cast<int>((row_bits + 7) / 8), h, 1);
    if (form.colour_type == SPNG_COLOR_TYPE_INDEXED) {
        // The mask clears the upper bit of each 2-bit sample, so only indices 0 and 1 occur: 0xFF
        // becomes four samples of 1.
        for (auto& b : image) b &= 0x55;  // indices 0..3 in 2-bit samples
    }
    return plugin::test::encode_png(w, h, form, image);
}

// The form is a copy, so setting the quality here overrides the caller's value without touching
// the caller's object. The pattern takes its channel count from the same form, which keeps buffer
// and header in step.
std::string jpeg(int w, int h, plugin::test::JpegForm form) {
    form.quality = 85;
    return plugin::test::encode_jpeg(w, h, form, pattern(w, h, form.components));
}

std::string webp(int w, int h, bool lossless, bool alpha) {
    Bytes rgba = pattern(w, h, 4);
    if (!alpha) {
        // Alpha is the fourth byte of each pixel, hence the start at 3 and the step of 4; 255
        // makes the image opaque.
        for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    }
    return plugin::test::encode_webp(w, h, rgba, lossless);
}

std::string animated_webp(int w, int h) {
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(w, h, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    Bytes rgba = pattern(w, h, 4);
    for (int frame = 0; frame < 2; ++frame) {
        WebPPicture picture;
        WebPPictureInit(&picture);
        // This flag and the size must be set before the import, which allocates the picture from
        // them and fills its ARGB buffer.
        picture.use_argb = 1;
        picture.width = w;
        picture.height = h;
        WebPPictureImportRGBA(&picture, rgba.data(), w * 4);
        WebPAnimEncoderAdd(encoder, &picture, frame * 100, &config);
        WebPPictureFree(&picture);
        // Inverting every byte, alpha included, makes the second frame differ from the first.
        for (auto& b : rgba) b = static_cast<std::uint8_t>(~b);
    }
    // The closing call without a picture gives the end time, so the second frame lasts from 100 to
    // 200 ms.
    WebPAnimEncoderAdd(encoder, nullptr, 200, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(encoder, &data);
    // The bytes are copied out here because WebPDataClear frees the assembled buffer.
    std::string bytes(reinterpret_cast<const char*>(data.bytes), data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

void write(const fs::path& path, const std::string& bytes) {
    // Empty bytes mean that making the seed failed, as when with_jpeg_height finds no frame
    // header; stopping avoids leaving an empty seed unnoticed.
    if (bytes.empty()) {
        std::cerr << "could not make " << path << '\n';
        std::exit(1);
    }
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string half(const std::string& bytes) {
    return bytes.substr(0, bytes.size() / 2);
}

// A copy with one byte inverted at `at` (from the end when negative).
std::string flipped(std::string bytes, long at) {
    // With 100 bytes, -13 selects index 87. The position must lie inside the data, as it is not
    // checked.
    const auto i = static_cast<std::size_t>(at < 0 ? static_cast<long>(bytes.size()) + at : at);
    bytes[i] = static_cast<char>(~bytes[i]);
    return bytes;
}

// A copy whose frame header claims `height` rows (the data stays that of the original).
std::string with_jpeg_height(std::string bytes, int height) {
    // FF C0 starts a baseline frame header; a progressive one uses FF C2 and is not found. Two
    // marker bytes, two length bytes and one precision byte precede the height, which is stored
    // high byte first: 5000 becomes 0x13, 0x88.
    const auto frame = bytes.find("\xFF\xC0");
    if (frame == std::string::npos) return {};
    bytes[frame + 5] = static_cast<char>(height >> 8);
    bytes[frame + 6] = static_cast<char>(height & 0xFF);
    return bytes;
}

void image_seeds(const fs::path& dir) {
    const std::string png_rgba = png(8, 8, {SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 8, 0});
    write(dir / "png_rgba8.png", png_rgba);
    write(dir / "png_rgb16_interlaced.png", png(7, 5, {SPNG_COLOR_TYPE_TRUECOLOR, 16, 1}));
    write(dir / "png_grey1.png", png(9, 3, {SPNG_COLOR_TYPE_GRAYSCALE, 1, 0}));
    write(dir / "png_grey_alpha8.png", png(4, 4, {SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, 0}));
    write(dir / "png_palette2_transparency.png", png(6, 6, {SPNG_COLOR_TYPE_INDEXED, 2, 1}));
    write(dir / "png_too_wide.png", png(5000, 1, {SPNG_COLOR_TYPE_GRAYSCALE, 1, 0}));
    write(dir / "png_truncated.png", half(png_rgba));
    // A PNG ends with a 12-byte IEND chunk, so the 13th byte from the end is the last CRC byte of
    // the chunk before it.
    write(dir / "png_bad_crc.png", flipped(png_rgba, -13));

    const std::string jpeg_rgb = jpeg(16, 16, {});
    write(dir / "jpeg_rgb.jpg", jpeg_rgb);
    write(dir / "jpeg_grey.jpg", jpeg(8, 8, {.components = 1}));
    write(dir / "jpeg_progressive.jpg", jpeg(16, 8, {.progressive = true}));
    write(dir / "jpeg_restart_markers.jpg", jpeg(8, 32, {.restart_rows = 1}));
    write(dir / "jpeg_cmyk.jpg", jpeg(8, 8, {.components = 4}));
    write(dir / "jpeg_too_tall.jpg", with_jpeg_height(jpeg_rgb, 5000));
    write(dir / "jpeg_truncated.jpg", half(jpeg_rgb));

    const std::string webp_lossless = webp(8, 8, true, true);
    write(dir / "webp_lossless_alpha.webp", webp_lossless);
    write(dir / "webp_lossy.webp", webp(16, 16, false, false));
    write(dir / "webp_lossy_alpha.webp", webp(8, 8, false, true));
    write(dir / "webp_animated.webp", animated_webp(4, 4));
    write(dir / "webp_too_wide.webp", webp(5000, 1, true, false));
    write(dir / "webp_truncated.webp", half(webp_lossless));
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void cache_seeds(const fs::path& dir, const std::string& icon) {
    const fs::path scratch = fs::temp_directory_path() / "vorn-make-seeds";
    const plugin::net::ImageCache cache(scratch);
    if (!cache.store(fuzz_cache_key, icon) || !cache.store("other key", "x")) std::exit(1);
    const std::string entry = read(cache.entry_path(fuzz_cache_key));
    // Writing the intact entry first also stops the run if it was read as empty, before the
    // damaged copies index into it.
    write(dir / "entry_icon", entry);
    write(dir / "entry_other_key", read(cache.entry_path("other key")));
    write(dir / "entry_bytes_damaged", flipped(entry, -1));
    // These fixed offsets depend on the entry layout that ImageCache writes. If that layout
    // changes, they must change too, or the seeds will damage other parts than their names say.
    write(dir / "entry_digest_damaged", flipped(entry, 30));
    write(dir / "entry_key_length_damaged", flipped(entry, 15));
    write(dir / "entry_truncated", entry.substr(0, entry.size() - 3));
    write(dir / "entry_header_only", entry.substr(0, 56));
    fs::remove_all(scratch);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fuzz_make_seeds IMAGE_DIR CACHE_DIR\n";
        return 2;
    }
    fs::create_directories(argv[1]);
    fs::create_directories(argv[2]);
    // The image seeds must be written first, because the cache seeds read png_rgba8.png back as
    // their icon.
    image_seeds(argv[1]);
    cache_seeds(argv[2], read(fs::path(argv[1]) / "png_rgba8.png"));
    return 0;
}
