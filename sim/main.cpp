/*
 * Runs the simulator from the command line: it reads the options, loads the scenario, starts the
 * server, prints where the sites are and how to sign in, then sleeps until a signal ends it. A
 * command line it cannot use ends with status 2, a scenario or server that fails with 1, and a
 * stop by signal with 0.
 */
#include "sim/server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pthread.h>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: brindlemark-sim [--scenario NAME|generated:SEED|FILE.json] [port]\n"
                         "  Plays the vendor's site, eBay, PayPal, the postal service and UPS on 127.0.0.1 to 127.0.0.5,\n"
                         "  all on one port (8631 unless given; 0 gives each site a free one), from a scenario\n"
                         "  (the built-in \"demo\" unless given; \"generated:SEED\" is a generated world).\n");
    return 2;
}

} // namespace

// The simulator as a program of its own: serves until it is killed. Its first line names the
// vendor's address; the lines after it the other sites, the seller and the control route.
int main(int argc, char** argv)
{
    int port = 8631;
    QString scenario = QStringLiteral("demo");
    bool portGiven = false;
    // Whatever is not a known option is taken as the port, so a mistyped option is reported as a
    // bad port number. A repeated --scenario overrides the earlier one, while a second port gets
    // the usage text.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return usage();
        if (std::strcmp(argv[i], "--scenario") == 0) {
            if (++i == argc)
                return usage();
            scenario = QString::fromLocal8Bit(argv[i]);
            continue;
        }
        if (portGiven)
            return usage();
        char* end = nullptr;
        const long wanted = std::strtol(argv[i], &end, 10);
        // end == argv[i] means no digits at all, and a character left at end means trailing text,
        // as in "80x". A number too large for a long comes back as the largest long and fails the
        // range test.
        if (end == argv[i] || *end != '\0' || wanted < 0 || wanted > 65535) {
            std::fprintf(stderr, "brindlemark-sim: \"%s\" is not a port number\n", argv[i]);
            return 2;
        }
        port = static_cast<int>(wanted);
        portGiven = true;
    }
    // Blocked before the server's threads start, so that they inherit the mask and sigwait gets the signal.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::unique_ptr<bm::sim::Server> server;
    try {
        server = std::make_unique<bm::sim::Server>();
        server->loadScenario(scenario);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brindlemark-sim: %s\n", e.what());
        return 1;
    }
    // The addresses are printed only after this succeeds, since port 0 leaves the choice of ports
    // to the start.
    if (!server->start(port)) {
        std::fprintf(stderr, "brindlemark-sim: %s\n", server->startError().toUtf8().constData());
        return 1;
    }
    const bm::sim::World world = server->state();
    std::printf("brindlemark-sim: serving on %s\n", server->baseUrl().toUtf8().constData());
    for (bm::sim::Site site : bm::sim::kSites) {
        std::printf("brindlemark-sim: %-18s %s\n", bm::sim::siteTitle(site).toUtf8().constData(),
                    server->siteUrl(site).toUtf8().constData());
    }
    std::printf("brindlemark-sim: scenario %s: %zu items; the seller's user ID is \"%s\", password \"%s\"\n",
                scenario.toUtf8().constData(), world.items.size(), world.sellerid.toUtf8().constData(),
                world.password.toUtf8().constData());
    std::printf("brindlemark-sim: the seller's PayPal e-mail address is \"%s\", password \"%s\"\n",
                world.paypalEmail.toUtf8().constData(), world.paypalPassword.toUtf8().constData());
    std::printf("brindlemark-sim: control route %s/sim/control\n", server->baseUrl().toUtf8().constData());
    // Output to a pipe is buffered, and without the flush a program waiting for these lines would
    // not see them while sigwait blocks.
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    server->stop();
    return 0;
}
