#include "faces/shared_images.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "codec/image_decode.hpp"

namespace plugin::faces {

using codec::decode_image;
using raster::Image;

namespace {

struct Entry {
    std::size_t hash = 0;
    std::string bytes;
    std::shared_ptr<const Image> image;
    std::uint64_t used = 0;  // the use count when it was last asked for
};

// The memory an entry takes: its pixels and its key.
std::size_t memory_of(const Image& image, std::string_view bytes) {
    return static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) * 4 +
           bytes.size();
}

}  // namespace

// A few entries, searched in order: cheaper than any index at this size.
struct SharedImages::Kept {
    std::mutex mutex;
    std::vector<Entry> entries;
    std::uint64_t uses = 0;

    std::shared_ptr<const Image> find(std::size_t hash, std::string_view bytes) {
        for (Entry& e : entries)
            if (e.hash == hash && e.bytes == bytes) {
                e.used = ++uses;
                return e.image;
            }
        return nullptr;
    }

    void keep(std::size_t hash, std::string_view bytes, std::shared_ptr<const Image> image) {
        if (find(hash, bytes)) return;  // another thread decoded the same bytes meanwhile
        entries.push_back(Entry{hash, std::string(bytes), std::move(image), ++uses});
        auto total = [&] {
            std::size_t sum = 0;
            for (const Entry& e : entries) sum += memory_of(*e.image, e.bytes);
            return sum;
        };
        while (entries.size() > shared_images_kept || total() > shared_images_memory) {
            const auto oldest =
                std::min_element(entries.begin(), entries.end(),
                                 [](const Entry& a, const Entry& b) { return a.used < b.used; });
            entries.erase(oldest);
        }
    }
};

SharedImages::SharedImages() : kept_(std::make_unique<Kept>()) {}
SharedImages::~SharedImages() = default;

std::shared_ptr<const Image> SharedImages::decode(std::string_view bytes) {
    const std::size_t hash = std::hash<std::string_view>{}(bytes);
    Kept& k = *kept_;
    {
        std::lock_guard lock(k.mutex);
        if (auto image = k.find(hash, bytes)) return image;
    }
    // Decoded outside the lock: other threads go on drawing meanwhile.
    auto decoded = decode_image(bytes);
    if (!decoded) return nullptr;
    auto image = std::make_shared<const Image>(std::move(*decoded));
    if (memory_of(*image, bytes) <= shared_images_memory) {
        std::lock_guard lock(k.mutex);
        k.keep(hash, bytes, image);
    }
    return image;
}

}  // namespace plugin::faces
