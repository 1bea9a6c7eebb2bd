#include "raster/gaussian_blur.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace plugin::raster {

namespace {

// The box size whose three passes approximate a Gaussian of `sigma` (the rule of SVG's
// feGaussianBlur, which raster libraries follow).
int box_size(float sigma) {
    if (sigma <= 0.0f) return 1;
    const double d = std::floor(
        static_cast<double>(sigma) * 3.0 * std::sqrt(2.0 * std::numbers::pi) / 4.0 + 0.5);
    return std::max(1, static_cast<int>(d));
}

// One box pass over a line of `n` pixels of four 8-bit channels, on channels First to
// First + Count - 1: out[i] is the mean of in[i - before .. i + after], with zeros beyond the
// line. The sum is at most 255 × size and the scale at most 2^24 ÷ size, so the product with its
// rounding stays below 2^32.
template <int First, int Count>
void box_pass(const std::uint8_t* in, std::uint8_t* out, int n, int before, int after) {
    const int size = before + after + 1;
    const std::uint32_t scale = (1u << 24) / static_cast<std::uint32_t>(size);
    std::uint32_t sum[Count] = {};
    for (int k = 0; k < after && k < n; ++k)
        for (int c = 0; c < Count; ++c) sum[c] += in[k * 4 + First + c];
    for (int i = 0; i < n; ++i) {
        const int enter = i + after;
        if (enter < n)
            for (int c = 0; c < Count; ++c) sum[c] += in[enter * 4 + First + c];
        for (int c = 0; c < Count; ++c)
            out[i * 4 + First + c] = static_cast<std::uint8_t>((sum[c] * scale + (1u << 23)) >> 24);
        const int leave = i - before;
        if (leave >= 0)
            for (int c = 0; c < Count; ++c) sum[c] -= in[leave * 4 + First + c];
    }
}

// Three passes that together approximate the Gaussian; `a` holds the line and gets the result.
template <int First, int Count>
void blur_line(std::vector<std::uint8_t>& a, std::vector<std::uint8_t>& b, int n, int d) {
    const int half = d / 2;
    if (d % 2 == 1) {
        box_pass<First, Count>(a.data(), b.data(), n, half, half);
        box_pass<First, Count>(b.data(), a.data(), n, half, half);
        box_pass<First, Count>(a.data(), b.data(), n, half, half);
    } else {
        box_pass<First, Count>(a.data(), b.data(), n, half, half - 1);
        box_pass<First, Count>(b.data(), a.data(), n, half - 1, half);
        box_pass<First, Count>(a.data(), b.data(), n, half, half);
    }
    std::copy_n(b.begin(), static_cast<std::size_t>(n) * 4, a.begin());
}

// Content without colour (a shadow) has only alpha to blur: the byte of the native-endian
// word that holds alpha.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr int alpha_byte = 3;
#else
constexpr int alpha_byte = 0;
#endif

void blur_line(std::vector<std::uint8_t>& a, std::vector<std::uint8_t>& b, int n, int d,
               bool colour) {
    if (colour)
        blur_line<0, 4>(a, b, n, d);
    else
        blur_line<alpha_byte, 1>(a, b, n, d);
}

}  // namespace

int blur_extent(float sigma) {
    if (sigma <= 0.0f) return 0;
    return 3 * (box_size(sigma) / 2) + 1;
}

void gaussian_blur(RasterSurface& surface, float sigma_x, float sigma_y) {
    const int width = surface.width(), height = surface.height();
    auto pixel = [&](int x, int y) { return surface.row(y) + x; };

    // Only the content's bounds, widened by the blur's reach, can change.
    int x0 = width, x1 = 0, y0 = height, y1 = 0;
    std::uint32_t colour = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* begin = pixel(0, y);
        const std::uint32_t* end = begin + width;
        const std::uint32_t* first =
            std::find_if(begin, end, [](std::uint32_t p) { return p != 0; });
        if (first == end) continue;
        const std::uint32_t* last = end - 1;
        while (*last == 0) --last;
        for (const std::uint32_t* p = first; p <= last; ++p) colour |= *p;
        x0 = std::min(x0, static_cast<int>(first - begin));
        x1 = std::max(x1, static_cast<int>(last - begin) + 1);
        y0 = std::min(y0, y);
        y1 = y + 1;
    }
    colour &= 0x00FFFFFF;
    if (x0 >= x1) return;

    const int dx = box_size(sigma_x), dy = box_size(sigma_y);
    // The passes run over the content widened by the blur's reach, also where that lies
    // outside the surface: what spreads out there in one pass comes back in the next.
    const int left = x0 - blur_extent(sigma_x), right = x1 + blur_extent(sigma_x);
    const int top = y0 - blur_extent(sigma_y), bottom = y1 + blur_extent(sigma_y);
    const auto longest = static_cast<std::size_t>(std::max(right - left, bottom - top)) * 4;
    std::vector<std::uint8_t> line(longest), scratch(longest);
    auto slot = [&line](int i) { return &line[static_cast<std::size_t>(i) * 4]; };

    if (dx > 1) {
        const int n = right - left, from = std::max(0, left), to = std::min(width, right);
        for (int y = y0; y < y1; ++y) {
            std::fill(line.begin(), line.end(), 0);
            auto* row = reinterpret_cast<std::uint8_t*>(pixel(from, y));
            std::copy_n(row, (to - from) * 4, slot(from - left));
            blur_line(line, scratch, n, dx, colour != 0);
            std::copy_n(slot(from - left), (to - from) * 4, row);
        }
    }
    if (dy > 1) {
        const int n = bottom - top, from = std::max(0, top), to = std::min(height, bottom);
        for (int x = std::max(0, left); x < std::min(width, right); ++x) {
            std::fill(line.begin(), line.end(), 0);
            for (int y = from; y < to; ++y)
                std::copy_n(reinterpret_cast<std::uint8_t*>(pixel(x, y)), 4, slot(y - top));
            blur_line(line, scratch, n, dy, colour != 0);
            for (int y = from; y < to; ++y)
                std::copy_n(slot(y - top), 4, reinterpret_cast<std::uint8_t*>(pixel(x, y)));
        }
    }
}

}  // namespace plugin::raster
