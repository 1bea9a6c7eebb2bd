/*
 * Renders single glyphs to coverage bitmaps at sub-pixel offsets and caches them by glyph, size
 * and phase. A lookup that misses calls render, which sets the face's size, loads the outline,
 * shifts it by the phase and copies out FreeType's bitmap. A failed render is cached too, as an
 * empty mask.
 */
#include "text/glyph_masks.hpp"

#include <freetype/ftoutln.h>

#include <cstring>

namespace plugin::text {

namespace {

GlyphMask render(FT_Face face, unsigned glyph, long scale, int phase_x, int phase_y) {
    GlyphMask mask;
    if (FT_Set_Char_Size(face, 0, scale, 72, 72) != 0) return mask;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return mask;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return mask;
    // 26.6 units; FreeType's y points up.
    FT_Outline_Translate(&slot->outline, phase_x * 64 / glyph_phases_x,
                         -(phase_y * 64 / glyph_phases_y));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return mask;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return mask;
    mask.left = slot->bitmap_left;
    mask.top = -slot->bitmap_top;
    mask.width = static_cast<int>(bitmap.width);
    mask.height = static_cast<int>(bitmap.rows);
    mask.coverage.resize(static_cast<std::size_t>(mask.width) *
                         static_cast<std::size_t>(mask.height));
    for (int y = 0; y < mask.height; ++y) {
        // FreeType's rows lie pitch bytes apart, which can differ from the width.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        std::memcpy(mask.coverage.data() + static_cast<std::size_t>(y * mask.width), row,
                    static_cast<std::size_t>(mask.width));
    }
    return mask;
}

}  // namespace

const GlyphMask& GlyphMasks::get(FT_Face face, unsigned glyph, long scale, int phase_x,
                                 int phase_y) {
    // The glyph starts at bit 40, scale fills bits 8 to 39, phase_x bits 2 to 5 and phase_y bits 0
    // and 1; phases must stay below 16 and 4 to keep the fields apart.
    const std::uint64_t key = static_cast<std::uint64_t>(glyph) << 40 |
                              (static_cast<std::uint64_t>(scale) & 0xFFFFFFFFu) << 8 |
                              static_cast<std::uint64_t>(phase_x) << 2 |
                              static_cast<std::uint64_t>(phase_y);
    if (const auto found = masks_.find(key); found != masks_.end()) return found->second;
    // Clearing invalidates masks returned earlier, so a caller must finish with one before asking
    // for the next.
    if (masks_.size() >= capacity) masks_.clear();
    return masks_.emplace(key, render(face, glyph, scale, phase_x, phase_y)).first->second;
}

}  // namespace plugin::text
