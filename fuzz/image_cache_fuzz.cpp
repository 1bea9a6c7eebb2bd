// Icon cache entries read from arbitrary file contents: a lookup never crashes or overreads, an
// entry it accepts yields a tail of the file and is exactly what storing those bytes writes, and
// any bytes stored come back whole.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz_cache_key.hpp"
#include "fuzz_check.hpp"
#include "net/image_cache.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view key = fuzz_cache_key;

// In memory when the system offers it: on disk, every rename over an entry waits for a flush.
fs::path scratch_root() {
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// A cache directory of this process, removed when it ends normally.
struct ScratchCache {
    plugin::net::ImageCache cache{scratch_root() /
                                  ("vorn-cache-fuzz-" + std::to_string(::getpid()))};
    ScratchCache() {
        std::error_code ec;
        fs::create_directories(cache.directory(), ec);
        FUZZ_CHECK(!ec);
    }
    ~ScratchCache() {
        std::error_code ec;
        fs::remove_all(cache.directory(), ec);
    }
};

std::string file_contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScratchCache scratch;
    const plugin::net::ImageCache& cache = scratch.cache;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const fs::path entry = cache.entry_path(key);

    {
        std::ofstream out(entry, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
        FUZZ_CHECK(out.good());
    }
    if (const auto found = cache.lookup(key)) {
        FUZZ_CHECK(input.ends_with(*found));
        FUZZ_CHECK(cache.store(key, *found));
        FUZZ_CHECK(file_contents(entry) == input);
    }

    FUZZ_CHECK(cache.store(key, input));
    const auto stored = cache.lookup(key);
    FUZZ_CHECK(stored && *stored == input);
    return 0;
}
