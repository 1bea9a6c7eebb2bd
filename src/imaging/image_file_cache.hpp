#pragma once

#include <memory>
#include <string>

#include "imaging/image_decode.hpp"

namespace plugin::imaging {

// The decoded image of the plugin file at `path` (relative to the working directory). Each file
// is decoded once and kept; every call checks its stamp (`file_stamp`) and decodes it anew when
// the file was replaced or rewritten, so a changed file shows in the next key. The image is
// shared and never changes: read its pixels, never draw into it. A file that cannot be
// read stops the process as `read_file` does; bytes that do not decode stop it with "failed to
// decode". Any thread.
std::shared_ptr<const Image> cached_plugin_image(const std::string& path);

}  // namespace plugin::imaging
