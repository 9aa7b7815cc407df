#pragma once

#include "core/hooks.h"

#include <QString>
#include <QStringList>


namespace bm::test {

// The main window, which a test program below it has no real copy of. Its required hooks are filled
// with stand-ins before every test; tests read what it was asked here instead of filling the hooks
// themselves. (Its place and sizes are the core's MainWindowModel, which tests set directly.)
struct StandInWindow {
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
