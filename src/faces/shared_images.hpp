#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "raster/surface.hpp"

namespace plugin::faces {

// How many decoded images `SharedImages` keeps, and how much memory they take at most: their
// pixels and the encoded bytes they are found by.
inline constexpr std::size_t shared_images_kept = 16;
inline constexpr std::size_t shared_images_memory = 512 * 1024;

// The small images that many keys share (an item's overlay and element badge: a handful across a
// whole deck), decoded once: the decoded images of the latest distinct byte strings are kept,
// least recently used given up first, within `shared_images_kept` images and
// `shared_images_memory` (an image alone over that is decoded and not kept). The bytes
// themselves are the key, so equal bytes from any source share one image. Any thread.
class SharedImages {
public:
    SharedImages();
    ~SharedImages();
    SharedImages(const SharedImages&) = delete;
    SharedImages& operator=(const SharedImages&) = delete;

    // The decoded image of `bytes`; null where `decode_image` gives none (not kept).
    std::shared_ptr<const raster::Image> decode(std::string_view bytes);

    struct Kept;

private:
    std::unique_ptr<Kept> kept_;
};

}  // namespace plugin::faces
