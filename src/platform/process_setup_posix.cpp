/*
 * Opens closed standard descriptors and ignores SIGPIPE, so writing to a closed pipe returns an
 * error.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/process_setup.hpp"

namespace plugin::platform {

void prepare_process() {
    // Ascending order matters: open returns the lowest free number, here fd itself.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int opened = ::open("/dev/null", O_RDWR);
            if (opened >= 0 && opened != fd) ::close(opened);
        }
    }
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace plugin::platform
