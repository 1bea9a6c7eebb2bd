/*
 * Keeps decoded pictures in a map by path and checks each hit against the file's current stamp.
 * The lock covers only the map, so threads that miss together may each decode the file, and the
 * last to store wins.
 */
#include "faces/plugin_images.hpp"

#include <map>
#include <mutex>

#include "codec/image_decode.hpp"
#include "files/read_file.hpp"
#include "platform/file_stamp.hpp"

namespace plugin::faces {

using codec::decode_shipped_image;
using raster::Image;

struct PluginImages::State {
    struct Entry {
        platform::FileStamp stamp;
        std::shared_ptr<const Image> image;
    };
    std::mutex mutex;
    std::map<std::string, Entry, std::less<>> entries;  // mutex
};

PluginImages::PluginImages() : state_(std::make_unique<State>()) {}
PluginImages::~PluginImages() = default;

std::shared_ptr<const Image> PluginImages::image(const std::string& path) {
    // Taken before the read: a file replaced in between is kept under its older stamp, so the next
    // call sees a mismatch and decodes again.
    const auto stamp = platform::file_stamp(path);
    if (stamp) {
        std::lock_guard lock(state_->mutex);
        const auto found = state_->entries.find(path);
        if (found != state_->entries.end() && found->second.stamp == *stamp)
            return found->second.image;
    }
    // Read and decoded outside the lock; a file that cannot be read stops the process here.
    auto image = std::make_shared<const Image>(decode_shipped_image(files::read_file(path)));
    if (stamp) {
        std::lock_guard lock(state_->mutex);
        state_->entries.insert_or_assign(path, State::Entry{*stamp, image});
    }
    return image;
}

}  // namespace plugin::faces
