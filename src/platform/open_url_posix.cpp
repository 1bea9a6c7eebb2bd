#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "platform/open_url.hpp"

extern char** environ;

namespace plugin::platform {

namespace {

#if defined(__APPLE__)
constexpr const char* platform_opener = "/usr/bin/open";
#else
constexpr const char* platform_opener = "xdg-open";
#endif

// Waits for the child in a thread of its own, so that no zombie stays and nothing else of the
// process (a SIGCHLD handler, another waitpid) is involved.
void reap_later(pid_t child) {
    try {
        std::thread([child] {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: reap it now if it has ended; otherwise it stays a zombie until
        // the plugin ends.
        int status = 0;
        ::waitpid(child, &status, WNOHANG);
    }
}

std::string describe(const std::string& program, int error) {
    return program + ": " + std::generic_category().message(error);
}

// The opener's start attributes, released on every path.
struct Attributes {
    posix_spawnattr_t value;
    int error = posix_spawnattr_init(&value);
    ~Attributes() {
        if (error == 0) posix_spawnattr_destroy(&value);
    }
};
struct FileActions {
    posix_spawn_file_actions_t value;
    int error = posix_spawn_file_actions_init(&value);
    ~FileActions() {
        if (error == 0) posix_spawn_file_actions_destroy(&value);
    }
};

// The child starts with the default signal dispositions (the plugin ignores SIGPIPE) and an
// empty mask, standard input on /dev/null, and no other descriptor of the plugin: Asio's
// sockets are not close-on-exec, and the host connection must not live on in the opener.
int prepare(Attributes& attributes, FileActions& files) {
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    int error = 0;
    auto step = [&error](int result) {
        if (error == 0) error = result;
    };
#if defined(__APPLE__)
    // Every descriptor closes in the child unless inherited on purpose.
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
    step(posix_spawn_file_actions_addinherit_np(&files.value, STDOUT_FILENO));
    step(posix_spawn_file_actions_addinherit_np(&files.value, STDERR_FILENO));
#else
    step(posix_spawn_file_actions_addclosefrom_np(&files.value, STDERR_FILENO + 1));
#endif
    step(posix_spawn_file_actions_addopen(&files.value, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
    step(posix_spawnattr_setsigdefault(&attributes.value, &all));
    step(posix_spawnattr_setsigmask(&attributes.value, &none));
    step(posix_spawnattr_setflags(&attributes.value, flags));
    return error;
}

}  // namespace

std::optional<std::string> open_url(std::string_view url, const std::string& opener) {
    std::string program = opener.empty() ? std::string(platform_opener) : opener;
    std::string argument(url);
    char* argv[] = {program.data(), argument.data(), nullptr};

    Attributes attributes;
    FileActions files;
    int error = attributes.error != 0 ? attributes.error : files.error;
    if (error == 0) error = prepare(attributes, files);
    if (error != 0) return describe(program, error);
    pid_t child = -1;
    error = posix_spawnp(&child, program.c_str(), &files.value, &attributes.value, argv, environ);
    if (error != 0) return describe(program, error);
    reap_later(child);
    return std::nullopt;
}

}  // namespace plugin::platform
