#include "sim/server.h"

#include <csignal>
#include <cstdio>

#include <pthread.h>

// The simulator as a program of its own: serves on 127.0.0.1:8631 (the address the program's
// build points at by default) until it is killed.
int main()
{
    // Blocked before the server's threads start, so that they inherit the mask and sigwait gets the signal.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    bm::sim::Server server;
    if (!server.start(8631)) {
        std::fprintf(stderr, "brindlemark-sim: port 8631 on 127.0.0.1 is not free\n");
        return 1;
    }
    std::printf("brindlemark-sim: serving on %s\n", server.baseUrl().toUtf8().constData());
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    return 0;
}
