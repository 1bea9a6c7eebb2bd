// Built on Windows only.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdio>

#include "platform/process_setup.hpp"

namespace plugin::platform {

// Windows has no SIGPIPE: a write to a closed pipe fails and loses the line. A parent without a
// console may start the process without standard handles; the streams are opened on NUL then.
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
}

}  // namespace plugin::platform
