#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace bm {

// One command of the main window: what a toolbar button, a menu item or a shortcut key runs. The
// key is the button's key or the menu item's name (letter case counts: the toolbar's "Search" and
// the menu item `search` are two commands).
struct Command {
    QString key;
    QString caption;       // the menu caption with its access key ("&Close"); empty for a toolbar button
    QKeySequence shortcut; // runs the command from anywhere in the main window; empty for none
    std::function<void()> handler;
    // Whether the command may run while the window is busy. Empty: it may not, which is the rule for
    // every command but the few that end or steer the busy state itself (Stop, AutoRefresh).
    std::function<bool()> runsWhileBusy;
    QString owner; // the subsystem that registered it
    // The procedure the command reaches ("deleteselected", "showinvoices"); empty where the handler is
    // the whole command.
    QString procedure = {};
};

// What became of a request to run a command.
enum class CommandResult {
    Ran,
    RefusedBusy, // the window was busy and the command is not one that runs then
    Failed,      // the handler threw; what it did before that stays done
};

// Commands by key. Each subsystem registers its own commands (and only those) at start-up; the
// main window's toolbar, menus and shortcuts run them through run(), the one door through which a
// command starts, so that the busy rules hold whichever control asked.
class CommandTable : public QObject
{
    Q_OBJECT

public:
    explicit CommandTable(QObject* parent = nullptr);

    // Throws std::invalid_argument for an empty key, a command without a handler or a key that is
    // already registered (by any owner).
    void add(Command command);
    // Every command of that owner.
    void removeOwner(const QString& owner);
    void clear();

    bool contains(const QString& key) const;
    // Throws std::out_of_range for a key that was never registered.
    const Command& command(const QString& key) const;
    // Keys in the order of registration; with an owner, only that owner's.
    QStringList keys() const;
    QStringList keysOf(const QString& owner) const;

    // Whether run(key) would start the command now (registered, and not refused by the busy rules).
    bool mayRun(const QString& key) const;
    // Runs the command unless the window is busy and the command is not allowed then. A handler that
    // throws ends there (Failed); the exception goes no further, since the command was started by
    // an event of the window. Throws std::out_of_range for a key that was never registered.
    CommandResult run(const QString& key);

Q_SIGNALS:
    // After each request, whatever became of it.
    void commandRun(const QString& key, CommandResult result);

private:
    std::vector<Command>::const_iterator find(const QString& key) const;

    std::vector<Command> m_commands;
};

// The program's command table.
CommandTable& commandtable();
// Forgets every command (tests, and a fresh start-up).
void resetCommandTable();

// The rule of a command that runs whatever the busy state.
bool alwaysRunsWhileBusy();

} // namespace bm
