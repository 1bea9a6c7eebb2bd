// Preloaded into the plugin by the flood benchmark: counts the PNG decodes of the process and
// keeps the count in the file that VORN_BENCH_DECODES names (8 bytes, native order), so that the
// benchmark can read it while the plugin runs. An item tile decodes its icon once per
// composition, so the count is the item keys' compositions. Not part of the plugin.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

std::atomic<std::uint64_t> decodes{0};
int out = -1;

__attribute__((constructor)) void open_count() {
    if (const char* path = std::getenv("VORN_BENCH_DECODES")) {
        out = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
}

}  // namespace

struct spng_ctx;

extern "C" int spng_decode_image(spng_ctx* ctx, void* image, size_t length, int format, int flags) {
    using Decode = int (*)(spng_ctx*, void*, size_t, int, int);
    static const auto real = reinterpret_cast<Decode>(::dlsym(RTLD_NEXT, "spng_decode_image"));
    const std::uint64_t count = ++decodes;
    if (out >= 0) {
        [[maybe_unused]] const auto written = ::pwrite(out, &count, sizeof count, 0);
    }
    return real(ctx, image, length, format, flags);
}
