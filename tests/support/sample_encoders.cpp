/*
 * Turns raw pixel rows into PNG, JPEG or WebP bytes in memory, with one self-contained function
 * for each format. All three follow the same path: describe the image to the library, let it fill
 * a buffer it allocates, copy that into a std::string and release the buffer with the matching
 * function. The pixel vectors must hold every row in full, without padding between rows.
 */
#include "support/sample_encoders.hpp"

#include <spng.h>
#include <webp/encode.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace plugin::test {

std::string encode_png(int width, int height, PngForm form, const std::vector<std::uint8_t>& rows) {
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                            &spng_ctx_free);
    // Without this option there would be no internal buffer for spng_get_png_buffer() to hand over
    // at the end.
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(width);
    header.height = static_cast<std::uint32_t>(height);
    header.color_type = form.colour_type;
    header.bit_depth = form.bit_depth;
    header.interlace_method = form.interlace;
    spng_set_ihdr(ctx.get(), &header);
    if (form.colour_type == SPNG_COLOR_TYPE_INDEXED) {
        spng_plte palette{};
        palette.n_entries = 4;
        // Red rises 0, 80, 160, 240 while blue falls 255, 175, 95, 15, so the four entries are
        // easy to tell apart. Alpha comes from the transparency chunk below, which covers two
        // entries; PNG treats the remaining ones as opaque.
        for (std::uint32_t i = 0; i < 4; ++i)
            palette.entries[i] = {static_cast<std::uint8_t>(i * 80), 40,
                                  static_cast<std::uint8_t>(255 - i * 80), 0};
        spng_set_plte(ctx.get(), &palette);
        spng_trns transparency{};
        transparency.n_type3_entries = 2;
        transparency.type3_alpha[0] = 0;
        transparency.type3_alpha[1] = 128;
        spng_set_trns(ctx.get(), &transparency);
    }
    // SPNG_FMT_PNG means that `rows` is already in the layout the header describes, so its size
    // must match width, bit depth and colour type. SPNG_ENCODE_FINALIZE also writes the closing
    // chunk.
    if (spng_encode_image(ctx.get(), rows.data(), rows.size(), SPNG_FMT_PNG,
                          SPNG_ENCODE_FINALIZE) != 0)
        return {};
    std::size_t size = 0;
    int error = 0;
    // The caller owns the returned buffer and releases it with free().
    std::unique_ptr<void, decltype(&std::free)> bytes(spng_get_png_buffer(ctx.get(), &size, &error),
                                                      &std::free);
    return std::string(static_cast<const char*>(bytes.get()), size);
}

std::string encode_jpeg(int width, int height, JpegForm form,
                        const std::vector<std::uint8_t>& samples) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error manager has to be in place before jpeg_create_compress(), which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Starting from a null pointer and size 0 makes the library allocate and grow the buffer.
    // `out` and `size` are final only after jpeg_finish_compress().
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = form.components;
    info.in_color_space = form.components == 1   ? JCS_GRAYSCALE
                          : form.components == 4 ? JCS_CMYK
                                                 : JCS_RGB;
    // The defaults depend on `in_color_space`, so that is set first. Quality, progression and
    // restart interval change those defaults and must follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, form.quality, TRUE);
    if (form.progressive) jpeg_simple_progression(&info);
    info.restart_in_rows = form.restart_rows;
    jpeg_start_compress(&info, TRUE);
    const std::size_t row_size =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(form.components);
    while (info.next_scanline < info.image_height) {
        // jpeg_write_scanlines() advances `next_scanline`, which ends the loop. At width 10 with 3
        // components a row is 30 bytes, so row 2 starts at byte 60.
        auto* row = const_cast<JSAMPLE*>(samples.data()) +
                    static_cast<std::size_t>(info.next_scanline) * row_size;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

std::string encode_webp(int width, int height, const std::vector<std::uint8_t>& rgba, bool lossless,
                        float quality) {
    std::uint8_t* out = nullptr;
    // The stride is width * 4 bytes, and `quality` counts only for the lossy form. A failed encode
    // reports size 0, which gives an empty string.
    const std::size_t size =
        lossless ? WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out)
                 : WebPEncodeRGBA(rgba.data(), width, height, width * 4, quality, &out);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
    return bytes;
}

}  // namespace plugin::test
