#include "text/typeface.hpp"

#include <map>
#include <mutex>
#include <vector>

#include "files/read_file.hpp"
#include "platform/file_stamp.hpp"

namespace plugin::text {

// Parsed faces of one file, ready to be lent; only faces of the file's latest known stamp.
struct LentFile {
    platform::FileStamp stamp;
    std::shared_ptr<const std::string> bytes;
    std::vector<std::unique_ptr<Typeface::Parts>> ready;
};

struct Typefaces::State {
    // More faces than tasks that draw at once are never needed: one per processor of this kind
    // of machine; a busier moment parses one more and lets it go.
    static constexpr std::size_t kept_per_file = 2;

    // Started with the first face: a plugin that draws nothing never loads FreeType's modules.
    std::once_flag started;
    FT_Library library = nullptr;
    // FreeType requires that faces are created and released on a library one at a time;
    // everything else on a face is the owning task's business.
    std::mutex faces;
    std::mutex mutex;
    std::map<std::string, LentFile, std::less<>> files;  // mutex

    FT_Library start();
    std::unique_ptr<Typeface::Parts> parse(std::shared_ptr<const std::string> bytes);
    void give_back(std::unique_ptr<Typeface::Parts> parts) noexcept;
};

struct Typeface::Parts {
    Typefaces::State* owner = nullptr;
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
            std::lock_guard lock(owner->faces);
            FT_Done_Face(face);
        }
    }
};

FT_Library Typefaces::State::start() {
    std::call_once(started, [this] {
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    });
    return library;
}

std::unique_ptr<Typeface::Parts> Typefaces::State::parse(std::shared_ptr<const std::string> bytes) {
    if (!start()) return nullptr;
    auto parts = std::make_unique<Typeface::Parts>();
    parts->owner = this;
    parts->bytes = std::move(bytes);
    {
        std::lock_guard lock(faces);
        if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(parts->bytes->data()),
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

void Typefaces::State::give_back(std::unique_ptr<Typeface::Parts> parts) noexcept {
    {
        std::lock_guard lock(mutex);
        const auto found = files.find(parts->path);
        if (found != files.end() && found->second.stamp == parts->stamp &&
            found->second.ready.size() < kept_per_file) {
            found->second.ready.push_back(std::move(parts));
            return;
        }
    }
    // A face of an older version of the file, or one more than is kept: released outside the
    // lock.
}

Typefaces::Typefaces() : state_(std::make_unique<State>()) {}

Typefaces::~Typefaces() {
    state_->files.clear();
    if (state_->library) FT_Done_FreeType(state_->library);
}

FT_Library Typefaces::library() {
    return state_->start();
}

std::optional<Typeface> Typefaces::load(std::string bytes) {
    auto parts = state_->parse(std::make_shared<const std::string>(std::move(bytes)));
    if (!parts) return std::nullopt;
    return Typeface(std::move(parts));
}

std::optional<Typeface> Typefaces::of_file(const std::string& path) {
    const auto stamp = platform::file_stamp(path);
    // A file that cannot be measured: read_file stops the process with the system's reason.
    if (!stamp) files::read_file(path);

    State& l = *state_;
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
    auto parts = l.parse(bytes);
    if (!parts) return std::nullopt;
    parts->path = path;
    parts->stamp = stamp.value_or(platform::FileStamp{});

    std::vector<std::unique_ptr<Typeface::Parts>> stale;  // released outside the lock
    {
        std::lock_guard lock(l.mutex);
        auto& file = l.files[path];
        if (!(file.stamp == parts->stamp) || !file.bytes) {
            stale = std::move(file.ready);
            file = LentFile{parts->stamp, std::move(bytes), {}};
        }
    }
    return Typeface(std::move(parts));
}

void Typeface::give_back() noexcept {
    if (!parts_ || parts_->path.empty()) return;
    Typefaces::State* owner = parts_->owner;
    owner->give_back(std::move(parts_));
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
FT_Library Typeface::library() const {
    return parts_->owner->library;
}

}  // namespace plugin::text
