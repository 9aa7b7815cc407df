// The program's start up to its application object, in a process of its own, with a pipe where
// "Current & Recent" lies (path in BM_SHOWN_FOLDER_PIPE): the start's read ahead of the file waits
// in its open until a writer comes, so the application object is made while the read holds the file
// (as it does whenever the read reaches the file before the object is made). Nothing is written: the
// read then finds the pipe empty, and is let go.

#include "app/appstart.h"
#include "core/folderreadahead.h"
#include "core/folderstore.h"

#include <QByteArray>

#include <fstream>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

int threadsOfThisProcess()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArray pipe = qgetenv("BM_SHOWN_FOLDER_PIPE");
    int writer = -1;
    const auto app = bm::startApplication(argc, argv, [&] {
        bm::readShownFolderAheadOfStart();
        // Until a read holds the pipe (a writer's open then succeeds), or no thread but this one is left.
        while (writer < 0 && threadsOfThisProcess() > 1) {
            writer = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer < 0)
                sched_yield();
        }
    });
    if (writer >= 0)
        ::close(writer);
    bm::dropFolderReadAhead();
    return 0;
}
