#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/read_whole_file.hpp"

namespace plugin::platform {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

WholeFile failed(WholeFile::Failure failure, int error) {
    return WholeFile{failure, error, {}};
}

}  // namespace

WholeFile read_whole_file(const std::string& path) {
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return failed(WholeFile::Failure::open, errno);

    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return failed(WholeFile::Failure::measure, errno);
    // A directory opens and measures on some systems but reads nothing.
    if (S_ISDIR(info.st_mode)) return failed(WholeFile::Failure::read, EISDIR);

    WholeFile whole;
    whole.bytes.assign(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t filled = 0;
    while (filled < whole.bytes.size()) {
        const ssize_t n =
            ::read(file.get(), whole.bytes.data() + filled, whole.bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failed(WholeFile::Failure::read, errno);
        }
        // A file that shrank since it was measured: keep what is there rather than a zero tail.
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    whole.bytes.resize(filled);
    return whole;
}

}  // namespace plugin::platform
