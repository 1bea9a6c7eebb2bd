#include "files/plugin_files.hpp"

#include "files/read_file.hpp"

namespace plugin::files {

// Function-local statics: the first caller reads the file, concurrent callers wait for it.

const std::string& EXOTIC_FRAME_PNG() {
    static const std::string bytes = read_file("./images/item/exotic.png");
    return bytes;
}

const std::string& LEGENDARY_FRAME_PNG() {
    static const std::string bytes = read_file("./images/item/legendary.png");
    return bytes;
}

const std::string& EQUIPPED_MARK_PNG() {
    static const std::string bytes = read_file("./images/item/equipped-mark.png");
    return bytes;
}

const std::string& SHADOW_PNG() {
    static const std::string bytes = read_file("./images/shadow.png");
    return bytes;
}

}  // namespace plugin::files
