// Built on Windows only.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/file_stamp.hpp"
#include "platform/wide_text.hpp"

namespace plugin::platform {

namespace {

unsigned long long joined(DWORD high, DWORD low) {
    return (static_cast<unsigned long long>(high) << 32) | low;
}

}  // namespace

std::optional<FileStamp> file_stamp(const std::string& path) {
    // Opened for its attributes only, shared with every reader and writer: the file index, which
    // tells a file replaced by a rename, comes only from an open handle. (A creation time would
    // not: Windows gives a file made under a name just freed the old file's creation time.)
    const HANDLE file = CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (!ok) return std::nullopt;
    // FILETIME counts 100 ns steps; only differences matter here, so the epoch is kept.
    const auto modified =
        joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    return FileStamp{info.dwVolumeSerialNumber, joined(info.nFileIndexHigh, info.nFileIndexLow),
                     static_cast<long long>(joined(info.nFileSizeHigh, info.nFileSizeLow)),
                     static_cast<long long>(modified) * 100};
}

}  // namespace plugin::platform
