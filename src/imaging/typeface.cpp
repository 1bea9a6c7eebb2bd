#include "imaging/typeface.hpp"

#include <map>
#include <mutex>
#include <vector>

#include "files/read_file.hpp"
#include "platform/file_stamp.hpp"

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

FT_Library freetype_library() {
    return library().handle;
}

struct Typeface::Parts {
    std::shared_ptr<const std::string> bytes;
    FT_Face face = nullptr;
    hb_font_t* font = nullptr;
    GlyphMasks masks;
    // For a face lent by `of_file`: its file and the stamp of the version parsed.
    std::string path;
    platform::FileStamp stamp;

    ~Parts() {
        if (font) hb_font_destroy(font);
        if (face) {
            std::lock_guard lock(library().faces);
            FT_Done_Face(face);
        }
    }
};

namespace {

// Parsed faces of each file, ready to be lent; only faces of the file's latest known stamp.
struct Lender {
    // More faces than tasks that draw at once are never needed: one per processor of this
    // kind of machine; a busier moment parses one more and lets it go.
    static constexpr std::size_t kept_per_file = 2;

    struct File {
        platform::FileStamp stamp;
        std::shared_ptr<const std::string> bytes;
        std::vector<std::unique_ptr<Typeface::Parts>> ready;
    };
    std::mutex mutex;
    std::map<std::string, File, std::less<>> files;
};

Lender& lender() {
    static Lender instance;
    return instance;
}

std::unique_ptr<Typeface::Parts> parse(std::shared_ptr<const std::string> bytes) {
    auto parts = std::make_unique<Typeface::Parts>();
    parts->bytes = std::move(bytes);
    Library& lib = library();
    if (!lib.handle) return nullptr;
    {
        std::lock_guard lock(lib.faces);
        if (FT_New_Memory_Face(lib.handle, reinterpret_cast<const FT_Byte*>(parts->bytes->data()),
                               static_cast<FT_Long>(parts->bytes->size()), 0, &parts->face) != 0) {
            parts->face = nullptr;
            return nullptr;
        }
    }
    if (!FT_IS_SCALABLE(parts->face)) return nullptr;

    hb_blob_t* blob =
        hb_blob_create(parts->bytes->data(), static_cast<unsigned>(parts->bytes->size()),
                       HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    parts->font = hb_font_create(face);
    hb_face_destroy(face);
    return parts;
}

}  // namespace

std::optional<Typeface> Typeface::load(std::string bytes) {
    auto parts = parse(std::make_shared<const std::string>(std::move(bytes)));
    if (!parts) return std::nullopt;
    return Typeface(std::move(parts));
}

std::optional<Typeface> Typeface::of_file(const std::string& path) {
    const auto stamp = platform::file_stamp(path);
    // A file that cannot be measured: read_file stops the process with the system's reason.
    if (!stamp) files::read_file(path);

    Lender& l = lender();
    std::shared_ptr<const std::string> bytes;
    {
        std::lock_guard lock(l.mutex);
        auto found = l.files.find(path);
        if (found != l.files.end() && stamp && found->second.stamp == *stamp) {
            auto& ready = found->second.ready;
            if (!ready.empty()) {
                auto parts = std::move(ready.back());
                ready.pop_back();
                return Typeface(std::move(parts));
            }
            bytes = found->second.bytes;
        }
    }
    if (!bytes) bytes = std::make_shared<const std::string>(files::read_file(path));
    auto parts = parse(bytes);
    if (!parts) return std::nullopt;
    parts->path = path;
    parts->stamp = stamp.value_or(platform::FileStamp{});

    std::vector<std::unique_ptr<Parts>> stale;  // released outside the lock
    {
        std::lock_guard lock(l.mutex);
        auto& file = l.files[path];
        if (!(file.stamp == parts->stamp) || !file.bytes) {
            stale = std::move(file.ready);
            file = Lender::File{parts->stamp, std::move(bytes), {}};
        }
    }
    return Typeface(std::move(parts));
}

void Typeface::give_back() noexcept {
    if (!parts_ || parts_->path.empty()) return;
    Lender& l = lender();
    std::unique_ptr<Parts> parts = std::move(parts_);
    {
        std::lock_guard lock(l.mutex);
        const auto found = l.files.find(parts->path);
        if (found != l.files.end() && found->second.stamp == parts->stamp &&
            found->second.ready.size() < Lender::kept_per_file) {
            found->second.ready.push_back(std::move(parts));
            return;
        }
    }
}

Typeface::Typeface(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
Typeface::Typeface(Typeface&&) noexcept = default;
Typeface& Typeface::operator=(Typeface&& other) noexcept {
    if (this != &other) {
        give_back();
        parts_ = std::move(other.parts_);
    }
    return *this;
}
Typeface::~Typeface() {
    give_back();
}

FT_Face Typeface::ft_face() const {
    return parts_->face;
}
hb_font_t* Typeface::hb_font() const {
    return parts_->font;
}
GlyphMasks& Typeface::glyph_masks() const {
    return parts_->masks;
}

}  // namespace plugin::imaging
