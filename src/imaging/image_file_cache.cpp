#include "imaging/image_file_cache.hpp"

#include <map>
#include <mutex>

#include "files/read_file.hpp"
#include "platform/file_stamp.hpp"

namespace plugin::imaging {

namespace {

struct Entry {
    platform::FileStamp stamp;
    std::shared_ptr<const Image> image;
};

// The shipped images are a few dozen small files: every one is kept.
struct Cache {
    std::mutex mutex;
    std::map<std::string, Entry, std::less<>> entries;
};

Cache& cache() {
    static Cache instance;
    return instance;
}

}  // namespace

std::shared_ptr<const Image> cached_plugin_image(const std::string& path) {
    const auto stamp = platform::file_stamp(path);
    Cache& c = cache();
    if (stamp) {
        std::lock_guard lock(c.mutex);
        const auto found = c.entries.find(path);
        if (found != c.entries.end() && found->second.stamp == *stamp) return found->second.image;
    }
    // Read and decoded outside the lock; a file that cannot be read stops the process here.
    auto image = std::make_shared<const Image>(decode_shipped_image(files::read_file(path)));
    if (stamp) {
        std::lock_guard lock(c.mutex);
        c.entries.insert_or_assign(path, Entry{*stamp, image});
    }
    return image;
}

}  // namespace plugin::imaging
