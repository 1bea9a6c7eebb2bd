#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/process_setup.hpp"

namespace plugin::platform {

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
#endif
}

}  // namespace plugin::platform
