/*
 * Keeps the registered commands in one list and decides, at each request, whether a command may
 * start. Registration refuses bad entries up front, so the lookups can count on unique keys and
 * callable handlers. A run goes through lookup, busy check, handler and signal, in that order.
 */
#include "core/commandtable.h"

#include "core/busyscope.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace bm {

CommandTable::CommandTable(QObject* parent)
    : QObject(parent)
{
}

// A linear search that gives cend() for an unknown key. The iterator, like the reference command()
// returns from it, holds only until the list next changes.
std::vector<Command>::const_iterator CommandTable::find(const QString& key) const
{
    return std::find_if(m_commands.cbegin(), m_commands.cend(), [&](const Command& c) { return c.key == key; });
}

// All checks come before the list is touched, so a refused command leaves the table as it was.
void CommandTable::add(Command command)
{
    if (command.key.isEmpty())
        throw std::invalid_argument("a command needs a key");
    if (!command.handler)
        throw std::invalid_argument("the command \"" + command.key.toStdString() + "\" has no handler");
    const auto it = find(command.key);
    if (it != m_commands.cend())
        throw std::invalid_argument("the command \"" + command.key.toStdString() + "\" is already registered by "
                                    + it->owner.toStdString());
    m_commands.push_back(std::move(command));
}

void CommandTable::removeOwner(const QString& owner)
{
    std::erase_if(m_commands, [&](const Command& c) { return c.owner == owner; });
}

void CommandTable::clear()
{
    m_commands.clear();
}

bool CommandTable::contains(const QString& key) const
{
    return find(key) != m_commands.cend();
}

const Command& CommandTable::command(const QString& key) const
{
    const auto it = find(key);
    if (it == m_commands.cend())
        throw std::out_of_range("no command \"" + key.toStdString() + "\" was registered");
    return *it;
}

QStringList CommandTable::keys() const
{
    QStringList out;
    for (const Command& c : m_commands)
        out.append(c.key);
    return out;
}

QStringList CommandTable::keysOf(const QString& owner) const
{
    QStringList out;
    for (const Command& c : m_commands) {
        if (c.owner == owner)
            out.append(c.key);
    }
    return out;
}

bool CommandTable::mayRun(const QString& key) const
{
    const auto it = find(key);
    if (it == m_commands.cend())
        return false;
    // runsWhileBusy is asked only while the window is busy, and afresh each time, so its answer
    // may change between calls.
    return !isBusy() || (it->runsWhileBusy && it->runsWhileBusy());
}

CommandResult CommandTable::run(const QString& key)
{
    // A copy: the handler may register or remove commands (a subsystem that builds its menu).
    const std::function<void()> handler = command(key).handler;
    CommandResult result = CommandResult::Ran;
    if (!mayRun(key)) {
        result = CommandResult::RefusedBusy;
    } else {
        try {
            handler();
        } catch (const std::exception&) {
            result = CommandResult::Failed;
        }
    }
    // Reached after a run, a refusal and a caught failure alike, but not for an unknown key, since
    // command() has thrown by then.
    Q_EMIT commandRun(key, result);
    return result;
}

CommandTable& commandtable()
{
    static CommandTable* table = new CommandTable; // never destroyed: actions may still point at it at exit
    return *table;
}

// Empties the table but keeps the object, so pointers to it and connections to its signal stay
// valid.
void resetCommandTable()
{
    commandtable().clear();
}

// Has the signature of Command::runsWhileBusy, so it can be assigned there as it is; mayRun() then
// answers true for that command even while busy.
bool alwaysRunsWhileBusy()
{
    return true;
}

} // namespace bm
