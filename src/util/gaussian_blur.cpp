/*
 * Blurs an image surface in place with three running box averages along each row, then along each
 * column. Work is limited to the rectangle of nonzero pixels widened by the blur's reach. Rows
 * must go first: they visit only the rows that have content, and the column pass then spreads
 * their widened result up and down.
 */
#include "util/gaussian_blur.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace plugin::util {

namespace {

// The box size whose three passes approximate a Gaussian of `sigma` (the rule of SVG's
// feGaussianBlur, which raster libraries follow).
int box_size(float sigma) {
    if (sigma <= 0.0f) return 1;
    // Sigma 2 gives floor(3.76 + 0.5) = 4. A sigma below about 0.8 ends at 1, a box that changes
    // nothing, and gaussian_blur skips that direction.
    const double d = std::floor(
        static_cast<double>(sigma) * 3.0 * std::sqrt(2.0 * std::numbers::pi) / 4.0 + 0.5);
    return std::max(1, static_cast<int>(d));
}

// One box pass over a line of `n` pixels of four 8-bit channels: out[i] is the mean of
// in[i - before .. i + after], with zeros beyond the line.
void box_pass(const std::uint8_t* in, std::uint8_t* out, int n, int before, int after) {
    const int size = before + after + 1;
    // The mean is a multiplication by 2^24 / size instead of a division. A sum is at most 255 *
    // size, so the product plus the rounding half stays below 2^32.
    const std::uint32_t scale = (1u << 24) / static_cast<std::uint32_t>(size);
    std::uint32_t sum[4] = {0, 0, 0, 0};
    // Loads the window for pixel 0 except its last member, in[after], which the main loop adds as
    // it enters.
    for (int k = 0; k < after && k < n; ++k)
        for (int c = 0; c < 4; ++c) sum[c] += in[k * 4 + c];
    for (int i = 0; i < n; ++i) {
        const int enter = i + after;
        if (enter < n)
            for (int c = 0; c < 4; ++c) sum[c] += in[enter * 4 + c];
        for (int c = 0; c < 4; ++c)
            out[i * 4 + c] = static_cast<std::uint8_t>((sum[c] * scale + (1u << 23)) >> 24);
        // The pixel leaves the window after out[i] is written, so `in` is still read at places
        // already written in `out`; the two must be different buffers.
        const int leave = i - before;
        if (leave >= 0)
            for (int c = 0; c < 4; ++c) sum[c] -= in[leave * 4 + c];
    }
}

// Three passes that together approximate the Gaussian; `a` holds the line and gets the result.
void blur_line(std::vector<std::uint8_t>& a, std::vector<std::uint8_t>& b, int n, int d) {
    const int half = d / 2;
    if (d % 2 == 1) {
        box_pass(a.data(), b.data(), n, half, half);
        box_pass(b.data(), a.data(), n, half, half);
        box_pass(a.data(), b.data(), n, half, half);
    } else {
        // An even box has no centre pixel: the first pass leans half a pixel one way, the second
        // the other way, and the third is one wider and centred. For d = 4 the windows are -2..+1,
        // -1..+2 and -2..+2, so the image does not shift.
        box_pass(a.data(), b.data(), n, half, half - 1);
        box_pass(b.data(), a.data(), n, half - 1, half);
        box_pass(a.data(), b.data(), n, half, half);
    }
    // After three passes the result lies in the scratch buffer.
    std::copy_n(b.begin(), static_cast<std::size_t>(n) * 4, a.begin());
}

}  // namespace

int blur_extent(float sigma) {
    if (sigma <= 0.0f) return 0;
    // Each pass reaches at most half a box, and one pixel is added as margin: sigma 2 has box 4
    // and gives 3 * 2 + 1 = 7.
    return 3 * (box_size(sigma) / 2) + 1;
}

void gaussian_blur(cairo_surface_t* surface, float sigma_x, float sigma_y) {
    // Cairo must finish pending drawing before the pixels are touched directly, and be told of the
    // change by the mark_dirty call at the end.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data) return;
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    auto pixel = [&](int x, int y) {
        return reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride) + x;
    };

    // Only the content's bounds, widened by the blur's reach, can change.
    int x0 = width, x1 = 0, y0 = height, y1 = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (*pixel(x, y) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y + 1);
            }
    // A surface without any nonzero pixel leaves x0 at the width and x1 at 0.
    if (x0 >= x1) return;

    const int dx = box_size(sigma_x), dy = box_size(sigma_y);
    const int left = std::max(0, x0 - blur_extent(sigma_x));
    const int right = std::min(width, x1 + blur_extent(sigma_x));
    const int top = std::max(0, y0 - blur_extent(sigma_y));
    const int bottom = std::min(height, y1 + blur_extent(sigma_y));

    const auto longest = static_cast<std::size_t>(std::max(right - left, bottom - top)) * 4;
    // Both directions share these buffers, so they are sized for the longer one, at four bytes a
    // pixel.
    std::vector<std::uint8_t> line(longest), scratch(longest);

    if (dx > 1) {
        const int n = right - left;
        for (int y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<std::uint8_t*>(pixel(left, y));
            std::copy_n(row, n * 4, line.begin());
            blur_line(line, scratch, n, dx);
            std::copy_n(line.begin(), n * 4, row);
        }
    }
    if (dy > 1) {
        const int n = bottom - top;
        // Covers the widened columns, since the row pass has already spread content into them.
        for (int x = left; x < right; ++x) {
            for (int i = 0; i < n; ++i)
                std::copy_n(reinterpret_cast<std::uint8_t*>(pixel(x, top + i)), 4,
                            &line[static_cast<std::size_t>(i) * 4]);
            blur_line(line, scratch, n, dy);
            for (int i = 0; i < n; ++i)
                std::copy_n(&line[static_cast<std::size_t>(i) * 4], 4,
                            reinterpret_cast<std::uint8_t*>(pixel(x, top + i)));
        }
    }
    cairo_surface_mark_dirty(surface);
}

}  // namespace plugin::util
