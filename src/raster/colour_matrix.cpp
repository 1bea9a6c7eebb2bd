#include "raster/colour_matrix.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace plugin::raster {

namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba transform(const Rgba& in, const ColourMatrix& m) {
    auto row = [&](int i) {
        const float* c = &m[static_cast<std::size_t>(i) * 5];
        return std::clamp(c[0] * in.r + c[1] * in.g + c[2] * in.b + c[3] * in.a + c[4], 0.0f, 1.0f);
    };
    return {row(0), row(1), row(2), row(3)};
}

// `v` is already clamped to 0..1.
std::uint32_t to_byte(float v) {
    return static_cast<std::uint32_t>(v * 255.0f + 0.5f);
}

std::uint32_t premultiplied_pixel(const Rgba& c) {
    return to_byte(c.a) << 24 | to_byte(c.r * c.a) << 16 | to_byte(c.g * c.a) << 8 |
           to_byte(c.b * c.a);
}

// 1 / alpha for every alpha, 0 for 0.
constexpr std::array<float, 256> reciprocals = [] {
    std::array<float, 256> r{};
    for (int a = 1; a < 256; ++a) r[static_cast<std::size_t>(a)] = 1.0f / static_cast<float>(a);
    return r;
}();

// The matrix for opaque pixels, in 16.16 fixed point over components 0 to 255: per output,
// the red, green and blue coefficients, then the alpha column (alpha is 255) plus the constant.
struct OpaqueMatrix {
    std::int64_t k[4][4];
    // Red, green and blue come out the same (a grey filter): computed once.
    bool grey = false;

    explicit OpaqueMatrix(const ColourMatrix& m) {
        auto fixed = [](float v) { return static_cast<std::int64_t>(std::llround(v * 65536.0)); };
        for (std::size_t i = 0; i < 4; ++i) {
            for (std::size_t j = 0; j < 3; ++j) k[i][j] = fixed(m[i * 5 + j]);
            k[i][3] = fixed((m[i * 5 + 3] + m[i * 5 + 4]) * 255.0f);
        }
        grey = std::equal(k[0], k[0] + 4, k[1]) && std::equal(k[0], k[0] + 4, k[2]);
    }

    std::uint32_t channel(int i, std::int64_t r, std::int64_t g, std::int64_t b) const {
        const auto* c = k[i];
        const std::int64_t v = (c[0] * r + c[1] * g + c[2] * b + c[3] + 32768) >> 16;
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 255));
    }

    std::uint32_t apply(std::uint32_t p) const {
        const std::int64_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        const std::uint32_t a = channel(3, r, g, b);
        const std::uint32_t first = channel(0, r, g, b);
        std::uint32_t out[3] = {first, grey ? first : channel(1, r, g, b),
                                grey ? first : channel(2, r, g, b)};
        if (a != 255)
            for (auto& c : out) c = (c * a + 127) / 255;
        return a << 24 | out[0] << 16 | out[1] << 8 | out[2];
    }
};

// A matrix that keeps alpha and mixes red, green and blue with non-negative weights summing to
// at most 1, without constants (a grey filter): its results never need clamping, so it is linear
// in premultiplied components and applies to them directly, whatever the alpha.
struct LinearMatrix {
    std::int64_t k[3][3]{};
    bool applies = true;
    bool grey = false;

    explicit LinearMatrix(const ColourMatrix& m) {
        constexpr std::array<float, 5> keep_alpha{0, 0, 0, 1, 0};
        applies = std::equal(keep_alpha.begin(), keep_alpha.end(), m.begin() + 15);
        for (std::size_t i = 0; i < 3; ++i) {
            const float* row = &m[i * 5];
            applies = applies && row[3] == 0 && row[4] == 0 && row[0] >= 0 && row[1] >= 0 &&
                      row[2] >= 0 && row[0] + row[1] + row[2] <= 1.0f;
            for (std::size_t j = 0; j < 3; ++j)
                k[i][j] = static_cast<std::int64_t>(std::llround(row[j] * 65536.0));
        }
        grey = std::equal(k[0], k[0] + 3, k[1]) && std::equal(k[0], k[0] + 3, k[2]);
    }

    std::uint32_t channel(int i, std::int64_t r, std::int64_t g, std::int64_t b) const {
        const auto* c = k[i];
        return static_cast<std::uint32_t>(
            std::min<std::int64_t>((c[0] * r + c[1] * g + c[2] * b + 32768) >> 16, 255));
    }

    void apply(RasterSurface& surface) const {
        std::uint32_t* p = surface.data();
        for (std::size_t n = surface.size(); n > 0; --n, ++p) {
            const std::uint32_t v = *p;
            const std::int64_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
            const std::uint32_t first = channel(0, r, g, b);
            const std::uint32_t second = grey ? first : channel(1, r, g, b);
            const std::uint32_t third = grey ? first : channel(2, r, g, b);
            *p = (v & 0xFF000000u) | first << 16 | second << 8 | third;
        }
    }
};

}  // namespace

void apply_colour_matrix(RasterSurface& surface, const ColourMatrix& matrix) {
    if (const LinearMatrix linear(matrix); linear.applies) {
        linear.apply(surface);
        return;
    }
    const int width = surface.width(), height = surface.height();

    constexpr float unit = 1.0f / 255.0f;
    // Most pixels of an icon are opaque: nothing to unpremultiply, integer arithmetic.
    const OpaqueMatrix opaque(matrix);
    // Icons and frames are mostly runs of one colour or transparent: repeat the last result.
    std::uint32_t last_in = 0;
    std::uint32_t last_out = premultiplied_pixel(transform({0, 0, 0, 0}, matrix));
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = surface.row(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            if (p == last_in) {
                row[x] = last_out;
                continue;
            }
            last_in = p;
            if (p >> 24 == 255) {
                last_out = opaque.apply(p);
            } else {
                const std::uint32_t alpha = p >> 24;
                // Unpremultiply: a premultiplied component over alpha is the straight one.
                const float scale = reciprocals[alpha];
                const Rgba in{static_cast<float>((p >> 16) & 0xFF) * scale,
                              static_cast<float>((p >> 8) & 0xFF) * scale,
                              static_cast<float>(p & 0xFF) * scale,
                              static_cast<float>(alpha) * unit};
                last_out = premultiplied_pixel(transform(in, matrix));
            }
            row[x] = last_out;
        }
    }
}

Argb apply_colour_matrix(Argb colour, const ColourMatrix& matrix) {
    constexpr float unit = 1.0f / 255.0f;
    const Rgba in{static_cast<float>((colour >> 16) & 0xFF) * unit,
                  static_cast<float>((colour >> 8) & 0xFF) * unit,
                  static_cast<float>(colour & 0xFF) * unit,
                  static_cast<float>(colour >> 24) * unit};
    const Rgba out = transform(in, matrix);
    return to_byte(out.a) << 24 | to_byte(out.r) << 16 | to_byte(out.g) << 8 | to_byte(out.b);
}

}  // namespace plugin::raster
