// vorn-test-icon-server DIR [PORT]: serves the files of DIR over HTTPS on 127.0.0.1 (PORT, or a
// free port), as the icon host of end-to-end tests. Makes a throw-away CA and writes its
// certificate to ca.pem in a fresh temporary directory; the first line of standard output is
// the port, one space, and that file's path (the rest of the line). Runs until SIGINT or
// SIGTERM, then removes the temporary directory.
#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "support/icon_server.hpp"
#include "support/temp_dir.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: vorn-test-icon-server DIR [PORT]\n";
        return 2;
    }
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before any thread starts, so only sigwait below takes them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        plugin::test::IconServerOptions options;
        options.files = argv[1];
        if (argc == 3) options.port = static_cast<unsigned short>(std::stoul(argv[2]));
        plugin::test::TempDir dir;
        plugin::test::TestCa ca;
        const auto ca_file = dir / "ca.pem";
        ca.write_certificate(ca_file);
        plugin::test::IconServer server(ca, options);
        std::cout << server.port() << ' ' << ca_file.string() << std::endl;

        int received = 0;
        sigwait(&signals, &received);
        server.stop();
    } catch (const std::exception& e) {
        std::cerr << "vorn-test-icon-server: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
