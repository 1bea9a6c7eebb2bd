#pragma once

#include <cstddef>

namespace plugin::platform {

// Hands back to the system the memory that the C library's allocator holds freed, when the
// process's resident memory has grown by more than `growth` bytes since the last time it did.
// glibc: malloc_trim, which walks every arena (about a millisecond for ten MiB held) and gives
// back the free pages among the live blocks; large blocks go back by themselves when freed (see
// prepare_process). Elsewhere nothing. For after a burst of work, never per key; any thread.
void release_freed_memory(std::size_t growth);

}  // namespace plugin::platform
