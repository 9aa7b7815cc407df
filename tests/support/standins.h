#pragma once

#include "core/hooks.h"

#include <QSize>
#include <QString>
#include <QStringList>


namespace bm::test {

// The main window, which a test program below it has no real copy of. Its required hooks are filled
// with stand-ins before every test, so the code under test meets a main window that answers the
// way a test set it up; tests read what it was asked here instead of filling the hooks themselves.
struct StandInWindow {
    QSize screenTwips;              // empty: the screen-size reader uses the primary screen
    MainWindowPlacement placement;  // 0 twips big: no geometry file is written from it
    bool minimised = false;
    int innerWidth = 0;             // twips
    int gridHeight = 0;             // twips
    // The calls without an answer, by hook name ("saveBeforeExit", "endProgram").
    QStringList calls;
};
StandInWindow& standInWindow();

// Which stand-ins a test program uses (the main window's own tests: none, the real window fills its
// hooks). Call once, at static initialisation of the test program.
enum StandIns { MainWindowStandIns = 1 };
bool useStandIns(int which);

// Empties every hook and fills the stand-ins this test program uses again (the start of each test
// does the same).
void resetTestHooks();

} // namespace bm::test
