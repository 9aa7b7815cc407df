/*
 * Checks the command table: how keys are registered under owners, which commands run while
 * something is busy, and what happens when a handler throws. The tests add commands whose handlers
 * count their runs, then call run and compare its result with the counters. The table is shared by
 * the process, and the exact key lists expected here hold only if it is empty when a test starts.
 */
#include "core/commandtable.h"

#include "core/busyscope.h"
#include "core/globals.h"
#include "core/windowstate.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace bm::commandtable_test {
namespace {

// Only the key, handler and owner are filled in. A command built this way has no rule for busy
// times and is refused then, as Delete is further down.
Command command(const QString& key, std::function<void()> handler, const QString& owner = QStringLiteral("test"))
{
    return {key, QString(), QKeySequence(), std::move(handler), {}, owner};
}

TEST(CommandTable, EachKeyIsRegisteredOnceAndAnUnknownKeyFailsLoudly)
{
    CommandTable& table = commandtable();
    table.add(command(
        QStringLiteral("Search"), [] {}, QStringLiteral("mainwindow")));
    table.add(command(
        QStringLiteral("search"), [] {}, QStringLiteral("mainwindow")));
    table.add(command(
        QStringLiteral("ebayfees"), [] {}, QStringLiteral("accounting")));

    const struct {
        const char* name;
        Command command;
    } refused[] = {
        {"an empty key", command(QString(), [] {})},
        {"no handler", command(QStringLiteral("Print"), nullptr)},
        {"a key another owner registered", command(
                                               QStringLiteral("Search"), [] {}, QStringLiteral("web"))},
    };
    // A refused command must leave no trace: the key list checked after the loop still holds just
    // the three keys added before it.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(table.add(c.command), std::invalid_argument);
    }
    // The keys come in the order they were added, not sorted.
    EXPECT_EQ(table.keys(), (QStringList{"Search", "search", "ebayfees"})) << "letter case tells keys apart";
    EXPECT_THROW(table.command(QStringLiteral("SEARCH")), std::out_of_range);
    EXPECT_THROW(table.run(QStringLiteral("Serach")), std::out_of_range);
    // Asking about an unknown key is harmless and gives false, whereas running or fetching it
    // throws.
    EXPECT_FALSE(table.mayRun(QStringLiteral("Serach")));

    table.removeOwner(QStringLiteral("mainwindow"));
    EXPECT_EQ(table.keys(), QStringList{"ebayfees"});
    EXPECT_EQ(table.keysOf(QStringLiteral("accounting")), QStringList{"ebayfees"});
}

TEST(CommandTable, WhileAnythingIsBusyOnlyTheCommandsAllowedThenRun)
{
    int plain = 0;
    int stop = 0;
    int autoRefresh = 0;
    CommandTable& table = commandtable();
    table.add(command(QStringLiteral("Delete"), [&] { ++plain; }));
    Command stopCommand = command(QStringLiteral("Stop"), [&] { ++stop; });
    stopCommand.runsWhileBusy = alwaysRunsWhileBusy;
    table.add(stopCommand);
    Command autoRefreshCommand = command(QStringLiteral("AutoRefresh"), [&] { ++autoRefresh; });
    // The flag is read when the command is asked to run, not when it is added, so each row can set
    // it after registration.
    autoRefreshCommand.runsWhileBusy = [] { return g().autorefreshon; };
    table.add(autoRefreshCommand);

    const struct {
        const char* name;
        // The busy state ends when the returned handle is destroyed. A shared_ptr made from a null
        // pointer with a deleter still calls that deleter, so no object is needed; the idle row's
        // handle has none and does nothing.
        std::function<std::shared_ptr<void>()> enter; // holds the busy state while alive
        bool autorefreshon;
        int plain, stop, autoRefresh; // runs expected
    } cases[] = {
        {"idle", [] { return std::shared_ptr<void>(); }, false, 1, 1, 1},
        {"busy state",
         [] {
             disabletoolbar();
             return std::shared_ptr<void>(nullptr, [](void*) { enabletoolbar(); });
         },
         false, 0, 1, 0},
        {"busy state during auto-refresh",
         [] {
             disabletoolbar();
             return std::shared_ptr<void>(nullptr, [](void*) {
                 g().autorefreshon = false;
                 enabletoolbar();
             });
         },
         true, 0, 1, 1},
        {"an operation that only shows progress", [] { return std::make_shared<BusyScope>(BusyScope::Commands::Keep); },
         false, 0, 1, 0},
        {"a store operation", [] { return std::make_shared<StoreOperation>(QStringLiteral("savefolder")); }, false, 0,
         1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The closing Delete of the previous row has raised plain once more after its check, so
        // the counters start again from zero.
        plain = stop = autoRefresh = 0;
        g().autorefreshon = c.autorefreshon;
        {
            // Held in an inner block, so that the busy state is over before isBusy is asked below.
            const auto busy = c.enter();
            QSignalSpy ran(&table, &CommandTable::commandRun);
            const CommandResult deleteResult = table.run(QStringLiteral("Delete"));
            table.run(QStringLiteral("Stop"));
            table.run(QStringLiteral("AutoRefresh"));
            EXPECT_EQ(deleteResult, c.plain ? CommandResult::Ran : CommandResult::RefusedBusy);
            EXPECT_EQ(table.mayRun(QStringLiteral("Delete")), c.plain == 1);
            ASSERT_EQ(ran.count(), 3) << "every request is told, refused or not";
            EXPECT_EQ(ran.at(0).at(1).value<CommandResult>(), deleteResult);
        }
        EXPECT_EQ(plain, c.plain);
        EXPECT_EQ(stop, c.stop);
        EXPECT_EQ(autoRefresh, c.autoRefresh);
        EXPECT_FALSE(isBusy());
        EXPECT_EQ(table.run(QStringLiteral("Delete")), CommandResult::Ran) << "runs again once the window is idle";
    }
}

TEST(CommandTable, AHandlerThatThrowsEndsThereAndTheTableGoesOn)
{
    CommandTable& table = commandtable();
    int steps = 0;
    // The step is counted before the throw, so a total of 2 shows that the failing handler did
    // start and that the next command still ran. The exception stays inside run, which reports it
    // as Failed.
    table.add(command(QStringLiteral("Print"), [&] {
        ++steps;
        throw std::runtime_error("no printer");
    }));
    table.add(command(QStringLiteral("Invoice"), [&] { ++steps; }));
    EXPECT_EQ(table.run(QStringLiteral("Print")), CommandResult::Failed);
    EXPECT_EQ(table.run(QStringLiteral("Invoice")), CommandResult::Ran);
    EXPECT_EQ(steps, 2);
}

} // namespace
} // namespace bm::commandtable_test
