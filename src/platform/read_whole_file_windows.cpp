// Built on Windows only.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/read_whole_file.hpp"
#include "platform/wide_text.hpp"

namespace plugin::platform {

namespace {

// Owns one descriptor, so each return path below closes it. Copying is deleted because two owners
// would close it twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) _close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Takes errno by value, so it is read before the caller's Descriptor runs _close, which may change
// it.
WholeFile failed(WholeFile::Failure failure, int error) {
    return WholeFile{failure, error, {}};
}

}  // namespace

WholeFile read_whole_file(const std::string& path) {
    // Binary: the C runtime's default text mode would turn CR LF into LF inside fonts and images.
    const Descriptor file(_wopen(widen(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
    if (file.get() < 0) return failed(WholeFile::Failure::open, errno);

    struct _stat64 info {};
    if (_fstat64(file.get(), &info) != 0) return failed(WholeFile::Failure::measure, errno);
    if ((info.st_mode & _S_IFMT) == _S_IFDIR) return failed(WholeFile::Failure::read, EISDIR);

    WholeFile whole;
    whole.bytes.assign(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t filled = 0;
    while (filled < whole.bytes.size()) {
        // _read takes no count above INT_MAX, so a 3 GiB file is asked for as 2147483647 bytes,
        // then 1073741825.
        const auto chunk =
            static_cast<unsigned>(std::min<std::size_t>(whole.bytes.size() - filled, INT_MAX));
        const int n = _read(file.get(), whole.bytes.data() + filled, chunk);
        if (n < 0) return failed(WholeFile::Failure::read, errno);
        // End of file before the measured size, as when the file shrank after _fstat64; the resize
        // below drops the unfilled zeros. Bytes appended after measuring are not read.
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    whole.bytes.resize(filled);
    return whole;
}

}  // namespace plugin::platform
