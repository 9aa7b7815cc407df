#include "sim/server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pthread.h>

// The simulator as a program of its own: serves on 127.0.0.1 until it is killed, on port 8631 (the
// address the program's build points at by default) or on the port given as its one argument
// (0 takes a free one; the line it prints names the port).
int main(int argc, char** argv)
{
    int port = 8631;
    if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "--help") == 0)) {
        std::fprintf(stderr, "usage: brindlemark-sim [port]\n");
        return 2;
    }
    if (argc == 2) {
        char* end = nullptr;
        const long wanted = std::strtol(argv[1], &end, 10);
        if (end == argv[1] || *end != '\0' || wanted < 0 || wanted > 65535) {
            std::fprintf(stderr, "brindlemark-sim: \"%s\" is not a port number\n", argv[1]);
            return 2;
        }
        port = static_cast<int>(wanted);
    }
    // Blocked before the server's threads start, so that they inherit the mask and sigwait gets the signal.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    bm::sim::Server server;
    if (!server.start(port)) {
        std::fprintf(stderr, "brindlemark-sim: port %d on 127.0.0.1 is not free\n", port);
        return 1;
    }
    std::printf("brindlemark-sim: serving on %s\n", server.baseUrl().toUtf8().constData());
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    return 0;
}
