#include <sys/stat.h>

#include "platform/file_stamp.hpp"

namespace plugin::platform {

std::optional<FileStamp> file_stamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
#if defined(__APPLE__)
    const auto& modified = st.st_mtimespec;
#else
    const auto& modified = st.st_mtim;
#endif
    return FileStamp{static_cast<unsigned long long>(st.st_dev),
                     static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                     static_cast<long long>(modified.tv_sec) * 1'000'000'000LL +
                         static_cast<long long>(modified.tv_nsec)};
}

}  // namespace plugin::platform
