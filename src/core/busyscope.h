#pragma once

#include "core/windowstate.h"

#include <QString>

#include <stdexcept>

namespace bm {

// The main window's busy state, on the window-state models. disabletoolbar: `busy` on, the top
// menus and the toolbar buttons disabled (all but Stop, and AutoRefresh while auto-refresh runs),
// the status line in dark green, the folder tree ignoring clicks; the record grids follow `busy`.
// enabletoolbar undoes all of it, except while auto-refresh runs: then it does nothing and the
// window stays busy from refresh to refresh. The state is not counted: one enabletoolbar ends it.
void disabletoolbar();
void enabletoolbar();

// True while the busy state is on, a BusyScope lives or a store operation runs. Timer ticks and
// commands that arrive meanwhile (through a yield of the running operation) do nothing.
bool isBusy();

// A long operation's stay in the busy state, shaped like Grid::UpdateGuard. On entry: the busy
// state (Commands::Disable; Commands::Keep leaves the commands and `busy` alone, for operations
// that only show progress). On exit, whatever way the operation ends: progress bar, pointers and
// status-line text as they were on entry (or the text given to setExitStatusText), and the
// outermost disabling scope calls enabletoolbar. The folder tree ignores clicks exactly while
// isBusy() (its model's ignoresClicks() follows it).
class BusyScope
{
public:
    enum class Commands { Disable, Keep };
    explicit BusyScope(Commands commands = Commands::Disable);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

    // The status line's text when the scope ends (a closing "Done", totals), instead of the old one.
    void setExitStatusText(const QString& text);

    // Scopes alive now.
    static int depth();

private:
    Commands m_commands;
    ProgressModel::State m_progress;
    PointerShape m_treePointer;
    PointerShape m_gridPointer;
    QString m_statusText;
};

// A second store operation that asks to begin while one runs.
class StoreBusyError : public std::runtime_error
{
public:
    StoreBusyError(const QString& refused, const QString& running);
    const QString& refused() const { return m_refused; }
    const QString& running() const { return m_running; }
    // One sentence for the seller.
    QString message() const;

private:
    QString m_refused;
    QString m_running;
};

// One operation on the record store's shared grids and files. While one runs, another that
// arrives through the event loop (a click or a tick handled inside one of its yields) is refused,
// so nothing works over grids that a running operation has half changed. The operation's own
// nested calls (a save inside a move) are part of it and go ahead.
class StoreOperation
{
public:
    explicit StoreOperation(const QString& name);
    ~StoreOperation();
    StoreOperation(const StoreOperation&) = delete;
    StoreOperation& operator=(const StoreOperation&) = delete;

    bool refused() const { return m_refused; }
    explicit operator bool() const { return !m_refused; }
    // Throws StoreBusyError when refused.
    void throwIfRefused() const;

    static bool running();
    // The name of the running operation; empty when none runs.
    static QString runningName();

private:
    QString m_name;
    bool m_refused = false;
};

} // namespace bm
