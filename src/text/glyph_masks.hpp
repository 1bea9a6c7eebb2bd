#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace plugin::text {

// Sub-pixel positions a glyph is rendered at: its origin is rounded to 1/16 pixel across and
// 1/4 pixel down (texts sit on whole-pixel baselines; centred texts start anywhere).
inline constexpr int glyph_phases_x = 16;
inline constexpr int glyph_phases_y = 4;

// A glyph rendered to 8-bit coverage (FreeType's smooth rasterizer, no hinting).
struct GlyphMask {
    // The mask's top-left pixel relative to the pixel of the glyph origin, y downwards.
    int left = 0, top = 0;
    // Empty for a glyph without ink (a space).
    int width = 0, height = 0;
    // width × height coverage values, rows packed.
    std::vector<std::uint8_t> coverage;
};

// The masks of one face, each rendered on first use and kept (at most `capacity`, then they are
// rendered anew). Belongs to its typeface and so to one task at a time.
class GlyphMasks {
public:
    static constexpr std::size_t capacity = 4096;

    // The mask of `glyph` at `scale` (26.6 pixels per em), its origin moved right by
    // phase_x ÷ glyph_phases_x and down by phase_y ÷ glyph_phases_y of a pixel. Sets the face's
    // size when it renders. An empty mask for a glyph that cannot be loaded or has no outline.
    const GlyphMask& get(FT_Face face, unsigned glyph, long scale, int phase_x, int phase_y);

private:
    std::unordered_map<std::uint64_t, GlyphMask> masks_;
};

}  // namespace plugin::text
