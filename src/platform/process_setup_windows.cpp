// Built on Windows only.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/process_setup.hpp"

namespace plugin::platform {

// Windows has no SIGPIPE: a write to a closed pipe fails with an error. A GUI parent may start
// the process without standard streams; they are opened on the null device.
void prepare_process() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) == -1) {
            const int opened = _open("NUL", _O_RDWR | _O_BINARY);
            if (opened >= 0 && opened != fd) {
                _dup2(opened, fd);
                _close(opened);
            }
        }
    }
}

}  // namespace plugin::platform
