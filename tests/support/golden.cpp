/*
 * Compares a rendered surface with a stored PNG, pixel by pixel and with some tolerance. Both
 * public functions first ask the environment whether goldens are being rewritten; if not, they
 * share one comparison that returns a text, empty for a match. One turns that text into a test
 * failure and saves the actual image, the other only reports whether it is empty.
 */
#include "support/golden.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "codec/image_decode.hpp"
#include "codec/png_encode.hpp"
#include "support/image_samples.hpp"

namespace plugin::test {

namespace {

void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The largest gap among the four bytes of two pixels, alpha included: 0xFF102030 against
// 0xFF182031 gives 8. One strongly changed channel therefore counts in full instead of being
// averaged away.
int channel_difference(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        most = std::max(most, std::abs(d));
    }
    return most;
}

// How `surface` compares with the golden `name`: empty when it matches, else what differs.
std::string golden_difference(const raster::RasterSurface* surface, const std::string& name) {
    const std::filesystem::path golden = std::filesystem::path(VORN_GOLDEN_DIR) / (name + ".png");
    std::ifstream in(golden, std::ios::binary);
    if (!in) return "no golden " + golden.string() + " (run with VORN_UPDATE_GOLDEN=1 to make it)";
    std::stringstream bytes;
    bytes << in.rdbuf();
    const auto expected = codec::decode_image(bytes.str());
    if (!expected) return "undecodable golden " + golden.string();

    const auto want = surface_pixels(expected->surface());
    const auto got = surface_pixels(surface);
    bool same_size =
        expected->width() == surface->width() && expected->height() == surface->height();
    std::size_t differing = 0;
    int worst = 0;
    // `want` and `got` are indexed together, so pixels are compared only when the sizes agree;
    // otherwise both counts stay 0 and the message leads with the size.
    if (same_size)
        for (std::size_t i = 0; i < want.size(); ++i) {
            const int d = channel_difference(want[i], got[i]);
            worst = std::max(worst, d);
            if (d > 24) ++differing;
        }
    // 0.5 % in whole numbers: an image of 72 by 72 has 5184 pixels, so 25 may differ (5000 <=
    // 5184) and 26 may not (5200).
    if (same_size && differing * 200 <= want.size()) return {};
    std::ostringstream text;
    text << name << ": " << (same_size ? "" : "size differs; ") << differing << " of "
         << want.size() << " pixels differ by more than 24 (worst " << worst << ")";
    return text.str();
}

bool updating_goldens() {
    const char* update = std::getenv("VORN_UPDATE_GOLDEN");
    return update && std::string(update) == "1";
}

}  // namespace

void expect_matches_golden(const raster::RasterSurface* surface, const std::string& name) {
    if (updating_goldens()) {
        const std::filesystem::path golden =
            std::filesystem::path(VORN_GOLDEN_DIR) / (name + ".png");
        write(golden, codec::encode_png(surface, codec::PngOptions{9}).value_or(""));
        std::cout << "updated golden " << golden << '\n';
        return;
    }
    if (const std::string difference = golden_difference(surface, name); !difference.empty()) {
        const auto path = std::filesystem::temp_directory_path() / (name + ".actual.png");
        write(path, codec::encode_png(surface, codec::PngOptions{9}).value_or(""));
        // A non-fatal failure: the test goes on and can report further images.
        ADD_FAILURE() << difference << "; actual image in " << path;
    }
}

bool matches_golden(const raster::RasterSurface* surface, const std::string& name) {
    return updating_goldens() ? (expect_matches_golden(surface, name), true)
                              : golden_difference(surface, name).empty();
}

}  // namespace plugin::test
