#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <memory>
#include <optional>
#include <string>

namespace plugin::imaging {

// A typeface parsed from font file bytes: a FreeType face for outlines and measures, and a
// HarfBuzz font on the same bytes for shaping. Owned by one canvas and used by one task at a
// time; it keeps the bytes alive as long as it lives.
class Typeface {
public:
    // Loads face 0 of `bytes`; none when they hold no usable scalable face.
    static std::optional<Typeface> load(std::string bytes);

    // Movable, not copyable; a moved-from typeface may only be destroyed or assigned to.
    Typeface(Typeface&&) noexcept;
    Typeface& operator=(Typeface&&) noexcept;
    ~Typeface();

    // The FreeType face: glyph outlines and their bounds. Its size is set by each text line.
    FT_Face ft_face() const;
    // The HarfBuzz font over the same bytes, for shaping; its scale is set by each text line.
    hb_font_t* hb_font() const;

private:
    struct Parts;
    explicit Typeface(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace plugin::imaging
