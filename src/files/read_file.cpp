#include "files/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "files/fatal.hpp"

namespace plugin::files {

namespace {

[[noreturn]] void stop(std::string_view message, int error, const std::string& path) {
    std::string text(message);
    text += ": ";
    text += std::strerror(error);
    text += " (";
    text += path;
    text += ')';
    fatal(text);
}

class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::string read_file(const std::string& path) {
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) stop("no file found", errno, path);

    struct stat info {};
    if (::fstat(file.get(), &info) != 0) stop("unable to read metadata", errno, path);

    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            stop("buffer overflow", errno, path);
        }
        // A file that shrank since it was measured: keep what is there rather than a zero tail.
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    // A directory opens and measures on some systems but reads nothing: report it as unreadable.
    if (S_ISDIR(info.st_mode)) stop("buffer overflow", EISDIR, path);
    return bytes;
}

}  // namespace plugin::files
