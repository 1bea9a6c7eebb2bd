// Built on Windows only.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/process_setup.hpp"

namespace plugin::platform {

// Windows has no SIGPIPE: a write to a closed pipe fails and loses the line. A parent without a
// console (the Stream Deck application) may start the process without standard handles; the
// streams are opened on NUL then. Lines go out as written, without the C runtime's LF to CR LF
// translation, as on every other platform.
void prepare_process() {
    struct Stream {
        DWORD handle;
        const char* mode;
        std::FILE* file;
    };
    const Stream streams[] = {{STD_INPUT_HANDLE, "r", stdin},
                              {STD_OUTPUT_HANDLE, "w", stdout},
                              {STD_ERROR_HANDLE, "w", stderr}};
    for (const Stream& s : streams) {
        const HANDLE h = GetStdHandle(s.handle);
        if (h == nullptr || h == INVALID_HANDLE_VALUE) {
            std::FILE* reopened = nullptr;
            freopen_s(&reopened, "NUL", s.mode, s.file);
        }
    }
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace plugin::platform
