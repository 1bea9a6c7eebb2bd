#pragma once

#include <memory>
#include <string>

#include "raster/surface.hpp"

namespace plugin::faces {

// The decoded images of plugin files (backgrounds, shipped artwork), each decoded once and kept:
// they are a few dozen small files. Any thread.
class PluginImages {
public:
    // The decoded image of the plugin file at `path` (relative to the working directory). Every
    // call checks the file's stamp (`file_stamp`) and decodes it anew when the file was replaced
    // or rewritten, so a changed file shows in the next key. The image is shared and never
    // changes: read its pixels, never draw into it. A file that cannot be read stops the process
    // as `read_file` does; bytes that do not decode stop it with "failed to decode".
    std::shared_ptr<const raster::Image> image(const std::string& path);

    PluginImages();
    ~PluginImages();
    PluginImages(const PluginImages&) = delete;
    PluginImages& operator=(const PluginImages&) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace plugin::faces
