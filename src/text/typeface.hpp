#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <memory>
#include <optional>
#include <string>

#include "text/glyph_masks.hpp"

namespace plugin::text {

class Typefaces;

// A typeface parsed from font file bytes: a FreeType face for outlines and measures, a HarfBuzz
// font on the same bytes for shaping, and the glyph masks rendered from it so far. Used by one
// task at a time; it keeps the bytes alive as long as it lives. Its Typefaces must outlive it.
class Typeface {
public:
    // Movable, not copyable; a moved-from typeface may only be destroyed or assigned to. A
    // typeface from `Typefaces::of_file` goes back to be lent again when destroyed.
    Typeface(Typeface&&) noexcept;
    Typeface& operator=(Typeface&&) noexcept;
    ~Typeface();

    // The FreeType face: glyph outlines and their bounds. Its size is set by each text line.
    FT_Face ft_face() const;
    // The HarfBuzz font over the same bytes, for shaping; its scale is set by each text line.
    hb_font_t* hb_font() const;
    // The glyph masks of this face.
    GlyphMasks& glyph_masks() const;
    // The FreeType library the face belongs to, for rendering outlines (glyphs, shapes).
    FT_Library library() const;

    // True when both are the same parsed face (the masks of one serve the other).
    bool same_face(const Typeface& other) const { return parts_ == other.parts_; }

    struct Parts;

private:
    friend class Typefaces;
    explicit Typeface(std::unique_ptr<Parts> parts);
    void give_back() noexcept;
    std::unique_ptr<Parts> parts_;
};

// The typefaces that key images are drawn with: a FreeType library, and the faces parsed from
// font files, kept and lent out. Any thread; outlives every typeface it made.
class Typefaces {
public:
    Typefaces();
    ~Typefaces();
    Typefaces(const Typefaces&) = delete;
    Typefaces& operator=(const Typefaces&) = delete;

    // Loads face 0 of `bytes`; none when they hold no usable scalable face or FreeType could not
    // start.
    std::optional<Typeface> load(std::string bytes);

    // The FreeType library the faces are parsed on, started on first use, for rendering outlines
    // (glyphs, shapes); null when FreeType could not start.
    FT_Library library();

    // The typeface of the plugin file at `path` (relative to the working directory). Parsed
    // faces are kept and lent out, one to each typeface alive: every call checks the file's
    // stamp (`file_stamp`) and parses it anew when the file was replaced or rewritten, so a
    // changed file is what the next caller gets. A file that cannot be read stops the process as
    // `read_file` does; none when it holds no usable face.
    std::optional<Typeface> of_file(const std::string& path);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace plugin::text
