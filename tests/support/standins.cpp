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
    h.setmaincaption.fill([](const QString& caption) { standInWindow().caption = caption; });
    h.screensizetwips.fill([] { return standInWindow().screenTwips; });
    h.mainwindowplacement.fill([] { return standInWindow().placement; });
    h.setmainwindowgeometry.fill([](const WindowGeometry& g) { standInWindow().geometries.push_back(g); });
    h.mainwindowminimised.fill([] { return standInWindow().minimised; });
    h.mainwindowinnerwidth.fill([] { return standInWindow().innerWidth; });
    h.mainwindowinnerheight.fill([] { return standInWindow().innerHeight; });
    h.fromgridheight.fill([] { return standInWindow().gridHeight; });
    h.currentprintername.fill([] { return standInWindow().printer; });
    for (Hook<void()>* call : {&h.resetfromgridscroll, &h.saveBeforeExit, &h.endProgram}) {
        const QString name = QString::fromLatin1(call->name());
        call->fill([name] { standInWindow().calls.append(name); });
    }
}

void fillWeb()
{
    WebHooks& h = bm::hooks().web;
    for (Hook<void()>* call : {&h.updateebayclock, &h.applyinetsettings, &h.loadebayvars}) {
        const QString name = QString::fromLatin1(call->name());
        call->fill([name] { standInWindow().calls.append(name); });
    }
}

void fill()
{
    if (used() & MainWindowStandIns)
        fillMainWindow();
    if (used() & WebStandIns)
        fillWeb();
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
