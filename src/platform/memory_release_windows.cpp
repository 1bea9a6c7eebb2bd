// Built on Windows only.
#include "platform/memory_release.hpp"

namespace plugin::platform {

// The C runtime's heap is the process heap, which gives back the pages of large freed blocks
// and decommits free space by itself.
void release_freed_memory(std::size_t) {}

}  // namespace plugin::platform
