#include "imaging/typeface.hpp"

#include <mutex>

namespace plugin::imaging {

namespace {

// One FreeType library for the process. FreeType requires that faces are created and released
// on a library one at a time; everything else on a face is the owning task's business.
struct Library {
    FT_Library handle = nullptr;
    std::mutex faces;

    Library() {
        if (FT_Init_FreeType(&handle) != 0) handle = nullptr;
    }
};

Library& library() {
    static Library instance;
    return instance;
}

}  // namespace

struct Typeface::Parts {
    std::string bytes;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;

    ~Parts() {
        if (font) hb_font_destroy(font);
        if (face) {
            std::lock_guard lock(library().faces);
            FT_Done_Face(face);
        }
    }
};

std::optional<Typeface> Typeface::load(std::string bytes) {
    auto parts = std::make_unique<Parts>();
    parts->bytes = std::move(bytes);
    Library& lib = library();
    if (!lib.handle) return std::nullopt;
    {
        std::lock_guard lock(lib.faces);
        if (FT_New_Memory_Face(lib.handle, reinterpret_cast<const FT_Byte*>(parts->bytes.data()),
                               static_cast<FT_Long>(parts->bytes.size()), 0, &parts->face) != 0) {
            parts->face = nullptr;
            return std::nullopt;
        }
    }
    if (!FT_IS_SCALABLE(parts->face)) return std::nullopt;

    hb_blob_t* blob =
        hb_blob_create(parts->bytes.data(), static_cast<unsigned>(parts->bytes.size()),
                       HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    parts->font = hb_font_create(face);
    hb_face_destroy(face);
    return Typeface(std::move(parts));
}

Typeface::Typeface(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
Typeface::Typeface(Typeface&&) noexcept = default;
Typeface& Typeface::operator=(Typeface&&) noexcept = default;
Typeface::~Typeface() = default;

FT_Face Typeface::ft_face() const {
    return parts_->face;
}
hb_font_t* Typeface::hb_font() const {
    return parts_->font;
}

}  // namespace plugin::imaging
