/*
 * Takes a file's identity, size and modification time from one stat call, which follows a symbolic
 * link, so the stamp describes the file the link points to.
 */
#include "imaging/file_stamp.hpp"

#include <sys/stat.h>

namespace plugin::imaging {

std::optional<FileStamp> file_stamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileStamp{static_cast<unsigned long long>(st.st_dev),
                     static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                     static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL +
                         static_cast<long long>(st.st_mtim.tv_nsec)};
}

}  // namespace plugin::imaging
