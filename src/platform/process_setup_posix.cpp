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
#endif
}

}  // namespace plugin::platform
