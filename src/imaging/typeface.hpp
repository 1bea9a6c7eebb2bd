#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <memory>
#include <optional>
#include <string>

#include "imaging/glyph_masks.hpp"

namespace plugin::imaging {

// The process's FreeType library, for rendering outlines (glyphs, shapes). Null if FreeType
// could not start.
FT_Library freetype_library();

// A typeface parsed from font file bytes: a FreeType face for outlines and measures, a HarfBuzz
// font on the same bytes for shaping, and the glyph masks rendered from it so far. Used by one
// task at a time; it keeps the bytes alive as long as it lives.
class Typeface {
public:
    // Loads face 0 of `bytes`; none when they hold no usable scalable face.
    static std::optional<Typeface> load(std::string bytes);

    // The typeface of the plugin file at `path` (relative to the working directory). Parsed
    // faces are kept and lent out, one to each typeface alive: every call checks the file's
    // stamp (`file_stamp`) and parses it anew when the file was replaced or rewritten, so a
    // changed file is what the next caller gets. A file that cannot be read stops the process as
    // `read_file` does; none when it holds no usable face. Any thread.
    static std::optional<Typeface> of_file(const std::string& path);

    // Movable, not copyable; a moved-from typeface may only be destroyed or assigned to. A
    // typeface from `of_file` goes back to be lent again when destroyed.
    Typeface(Typeface&&) noexcept;
    Typeface& operator=(Typeface&&) noexcept;
    ~Typeface();

    // The FreeType face: glyph outlines and their bounds. Its size is set by each text line.
    FT_Face ft_face() const;
    // The HarfBuzz font over the same bytes, for shaping; its scale is set by each text line.
    hb_font_t* hb_font() const;
    // The glyph masks of this face.
    GlyphMasks& glyph_masks() const;

    // True when both are the same parsed face (the masks of one serve the other).
    bool same_face(const Typeface& other) const { return parts_ == other.parts_; }

    struct Parts;

private:
    explicit Typeface(std::unique_ptr<Parts> parts);
    void give_back() noexcept;
    std::unique_ptr<Parts> parts_;
};

}  // namespace plugin::imaging
