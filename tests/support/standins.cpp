/*
 * Records main window hook calls in one shared StandInWindow; useStandIns stores the choice and
 * registers a reset that clears the record, empties the hooks and refills the chosen ones.
 */
#include "support/standins.h"

#include "support/testenv.h"

namespace bm::test {

namespace standins_detail {

int& used()
{
    static int which = 0;
    return which;
}

void fillMainWindow()
{
    MainWindowHooks& h = bm::hooks().mainwindow;
    for (Hook<void()>* call : {&h.resetfromgridscroll, &h.saveBeforeExit, &h.endProgram}) {
        const QString name = QString::fromLatin1(call->name());
        // The name is captured by value because the stored lambda outlives this loop's variables.
        call->fill([name] { standInWindow().calls.append(name); });
    }
}

void fill()
{
    if (used() & MainWindowStandIns)
        fillMainWindow();
}

} // namespace standins_detail

namespace sid = standins_detail;

StandInWindow& standInWindow()
{
    static StandInWindow window;
    return window;
}

bool useStandIns(int which)
{
    sid::used() = which;
    addResetHook([] {
        standInWindow() = StandInWindow{};
        resetTestHooks();
    });
    return true;
}

void resetTestHooks()
{
    resetHooks();
    sid::fill();
}

} // namespace bm::test
