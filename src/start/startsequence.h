#pragma once

#include "core/startup.h"

#include <functional>

namespace bm {

// The main window's own steps of the start, each told where it comes in the sequence.
enum class WindowStartStep {
    SilentBrowser,      // the browser pane plays no sounds
    Caption,            // the window's caption
    DefaultPlace,       // the pane hidden, the window at its default place on the screen
    Pictures,           // the picture lists of the tree, the toolbar and the grids
    BookmarksAndGrids,  // the tree's bookmarks, the toolbar, the record grids' views set up
    SavedPlace,         // the window where Screen.cfg puts it
    SignInAndView,      // the sign-in window (a user ID without a remembered password), the split, the view mode, the start page
    Wallpaper,          // the record grid's wallpaper
};
using WindowStartSteps = std::function<void(WindowStartStep)>;

// The program's one start-up procedure: the core's steps and each feature's own, in the order the
// journals' recovery needs (every interrupted change put right before any folder is read), with the
// main window's own steps handed to `window` at their places. The main window's load event runs it
// while the window is still hidden; without a window (an empty `window`: the test programs of the
// features, the kill tests) the window's steps are left out. A step that fails ends the start with
// its description, which the window shows.
StartupOutcome initprogram(const WindowStartSteps& window);

// The disclaimer question of a first run (disclaimertext, No by default): true when the seller agrees.
bool askDisclaimer();

} // namespace bm
