#pragma once

#include <QProcess>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

namespace bm::test {

// How long a child process that is not killed may take to start, to answer or to end before a
// test calls it hung: far beyond what any load makes of a step, so that only a real hang reaches
// it (a sanitized child on a machine busy with parallel builds takes seconds where it takes
// milliseconds alone).
inline constexpr int kHangMs = 10 * 60 * 1000;

// Kills the child and waits for its end without a limit: SIGKILL cannot be caught or ignored, so
// the wait ends, however long a loaded machine takes to reap it.
inline void killAndWait(QProcess& child)
{
    child.kill();
    child.waitForFinished(-1);
}

// The same for a forked child: its wait status.
inline int killAndWait(pid_t child)
{
    kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace bm::test
