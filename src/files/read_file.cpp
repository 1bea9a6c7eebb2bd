/*
 * Reads a whole file through the platform layer and hands its bytes back, or ends the process with
 * a message built from the kind of failure.
 */
#include "files/read_file.hpp"

#include <cstring>
#include <string_view>

#include "files/fatal.hpp"
#include "platform/read_whole_file.hpp"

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

}  // namespace

std::string read_file(const std::string& path) {
    using Failure = platform::WholeFile::Failure;
    auto whole = platform::read_whole_file(path);
    switch (whole.failure) {
        case Failure::none:
            return std::move(whole.bytes);
        case Failure::open:
            stop("no file found", whole.error, path);
        case Failure::measure:
            stop("unable to read metadata", whole.error, path);
        case Failure::read:
            break;
    }
    // Reached by the read failure: success and the other failures have returned or stopped above,
    // as stop() does not come back.
    stop("buffer overflow", whole.error, path);
}

}  // namespace plugin::files
