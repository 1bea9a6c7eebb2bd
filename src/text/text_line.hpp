#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "raster/canvas.hpp"
#include "text/glyph_masks.hpp"
#include "text/typeface.hpp"

namespace plugin::text {

// The most characters (code points) of a text that `make_text` shapes; the rest is dropped. The
// narrowest inked glyph of the key typeface (U+2044, 0.14 em) is 3.6 pixels wide at the
// smallest key text size (26 pixels), so 40 characters already overflow a 144-pixel key; 64
// leaves room for kerning and blank characters.
inline constexpr std::size_t max_text_chars = 64;

// A glyph of a shaped line: its index in the face and its origin relative to the line's.
struct PlacedGlyph {
    unsigned index = 0;
    double x = 0, y = 0;
};

// The outlines of a line's glyphs as one FreeType outline: 26.6 pixels relative to the line's
// origin, y upwards as FreeType has it.
struct LineOutline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    // The index of each contour's last point.
    std::vector<short> contours;

    bool empty() const { return points.empty(); }
};

// A shaped run of text ready to draw: the glyphs and their outlines relative to the origin (the
// left end of the baseline, y downwards) and the tight bounding box of those outlines. An empty
// text gives an empty line: nothing to draw, a box of 0 × 0 at the origin.
struct TextLine {
    // The glyphs' outlines, origin at (0, 0); empty for an empty text.
    LineOutline outlines;
    // The box's offset from the origin; `top` is negative for glyphs above the baseline.
    float left = 0, top = 0;
    // The box's size: the ink of the glyphs, not their advance.
    float width = 0, height = 0;
    // How many glyphs the text was shaped into.
    std::size_t glyphs = 0;
    // The glyphs that have an outline, and the face and size (26.6) they were shaped with; the
    // face's glyph masks and FreeType library. The line must not outlive its typeface.
    std::vector<PlacedGlyph> placed;
    FT_Face face = nullptr;
    long scale = 0;
    GlyphMasks* masks = nullptr;
    FT_Library library = nullptr;
};

// Shapes UTF-8 `text` with `typeface` at `size` pixels (horizontal scale 1, no skew) and
// measures the glyph outlines. Only the first `max_text_chars` characters are shaped (see
// `utf8_prefix`); each byte that is not part of valid UTF-8 is shaped as one replacement
// character.
TextLine make_text(std::string_view text, const Typeface& typeface, float size);

// Fills the line's glyphs with the paint's colour, the line's origin at (x, y). With a plain
// anti-aliased paint, the glyphs are blended from the masks their typeface keeps (each glyph at
// 1/16 pixel across, 1/4 pixel down); otherwise their outlines are filled.
void draw_text(raster::Canvas& canvas, const TextLine& line, float x, float y,
               const raster::Paint& paint);

}  // namespace plugin::text
