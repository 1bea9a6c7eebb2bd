#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#if defined(__GLIBC__)
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#endif

#include "platform/process_setup.hpp"

namespace plugin::platform {

#if defined(__GLIBC__)

namespace {

// The executable's relocation records (half a MiB: the addresses in its tables of functions
// and of type information) are read once, by the dynamic loader before main, and stay mapped
// and resident after. Their pages are handed back: they come from the file again should
// anything read them.
int drop_load_time_pages(dl_phdr_info* info, std::size_t, void*) {
    const ElfW(Dyn)* dynamic = nullptr;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dynamic =
                reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    }
    std::uintptr_t begin = 0, size = 0;
    for (const ElfW(Dyn)* d = dynamic; d && d->d_tag != DT_NULL; ++d) {
        if (d->d_tag == DT_RELA) begin = d->d_un.d_ptr;
        if (d->d_tag == DT_RELASZ) size = d->d_un.d_val;
    }
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // glibc's loader has made the address absolute already; a loader that has not leaves it
    // relative to where the executable lies.
    if (begin != 0 && begin < info->dlpi_addr) begin += info->dlpi_addr;
    // The whole pages within the records go.
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + size) / page * page;
    if (begin != 0 && end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
    return 1;  // the executable comes first: nothing else is looked at
}

}  // namespace

#endif

void prepare_process() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int opened = ::open("/dev/null", O_RDWR);
            if (opened >= 0 && opened != fd) ::close(opened);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
#if defined(__GLIBC__)
    // glibc gives each thread that allocates an arena of its own, up to eight per processor, and
    // each keeps what was freed in it: with a worker per processor that multiplied the memory
    // the plugin holds (on 15 processors: 21.7 MiB at the peak of 1,000 quick redraws against
    // 16.9 with two arenas, at the same CPU time).
    mallopt(M_ARENA_MAX, 2);
    // Blocks of 128 KiB and more (downloaded icons, decoded pixels, long frames) are mapped apart
    // and unmapped when freed. glibc would otherwise raise this threshold to the size of each
    // such block freed, up to 32 MiB, and later ones would stay in the arenas for good (a 1024 x
    // 1024 icon left 5 MiB behind). A key's own buffers stay below it.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    dl_iterate_phdr(drop_load_time_pages, nullptr);
#endif
}

}  // namespace plugin::platform
