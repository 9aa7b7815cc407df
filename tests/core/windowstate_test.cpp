/*
 * Exercises the tree, work area, command and progress models, then the scopes that drive them,
 * BusyScope and StoreOperation. The model tests change a value, read it back and count signals, so
 * a repeated value that announces itself again shows up as a wrong count. The busy tests turn the
 * enabled toolbar buttons and menus into one text and compare it whole with the idle text or a
 * short list such as "Stop". Nearly all of it works on the one shared windowstate() and on g(),
 * and several tests begin by filling an empty tree, so both must be fresh when a test starts.
 */
#include "core/windowstate.h"

#include "core/busyscope.h"
#include "core/globals.h"
#include "platform/eventloop.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace bm::windowstate_test {
namespace {

// Five nodes on three levels: Letters hangs under ST-Paid, and Archive is a second top-level node
// beside Root, made by passing an empty parent.
TEST(FolderTreeModel, NodesKeepTheirPlaceCaptionAndParent)
{
    FolderTreeModel& tree = windowstate().tree;
    tree.addNode({}, QStringLiteral("Root"), QStringLiteral("Brindlemark"), QStringLiteral("root"));
    tree.addNode(QStringLiteral("Root"), QStringLiteral("ST-Paid"), QStringLiteral("Paid"));
    tree.addNode(QStringLiteral("Root"), QStringLiteral("ST-Current & Recent"), QStringLiteral("Current & Recent"));
    tree.addNode(QStringLiteral("ST-Paid"), QStringLiteral("Letters"), QStringLiteral("Letters"));
    tree.addNode({}, QStringLiteral("Archive"), QStringLiteral("Archive"));

    // The order is depth first, not the order of the calls: Letters was added fourth but is listed
    // third, right after its parent ST-Paid and before ST-Current & Recent.
    EXPECT_EQ(tree.keysInOrder(), (QStringList{"Root", "ST-Paid", "Letters", "ST-Current & Recent", "Archive"}));
    // The path joins captions, not keys: the node with key ST-Paid contributes "Paid" and Root
    // contributes "Brindlemark".
    EXPECT_EQ(tree.fullPath(QStringLiteral("Letters")), QStringLiteral("Brindlemark\\Paid\\Letters"));
    EXPECT_EQ(tree.parentKey(QStringLiteral("Letters")), QStringLiteral("ST-Paid"));
    EXPECT_EQ(tree.iconKey(QStringLiteral("Root")), QStringLiteral("root"));
    EXPECT_FALSE(tree.contains(QStringLiteral("st-paid"))) << "keys are told apart by letter case";

    // The spy is made after the nodes are added, so it counts caption changes alone. The return
    // value and the signal say different things: setting the same caption again returns true
    // because the key exists, yet emits nothing; only an unknown key returns false.
    QSignalSpy changed(&tree, &FolderTreeModel::nodeChanged);
    EXPECT_TRUE(tree.setCaption(QStringLiteral("ST-Paid"), QStringLiteral("Paid (3)")));
    EXPECT_TRUE(tree.setCaption(QStringLiteral("ST-Paid"), QStringLiteral("Paid (3)")));
    EXPECT_FALSE(tree.setCaption(QStringLiteral("ST-Nowhere"), QStringLiteral("x")));
    EXPECT_EQ(changed.count(), 1) << "an unchanged caption and an unknown key say nothing";

    // Each row breaks one rule and keeps the others, so the exception can have one cause only: the
    // empty key, for example, comes with an empty parent, which is valid for a top-level node.
    const struct {
        const char* name;
        QString parent;
        QString key;
    } refused[] = {
        {"a key already there", QStringLiteral("Root"), QStringLiteral("ST-Paid")},
        {"a parent not there", QStringLiteral("Nowhere"), QStringLiteral("New")},
        {"an empty key", QString(), QString()},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(tree.addNode(c.parent, c.key, QStringLiteral("x")), std::invalid_argument);
    }
    // A refused node leaves nothing behind: the count is still the five nodes added at the top.
    EXPECT_EQ(tree.count(), 5);
}

// The selection sits on A1, a child of A, so that removing A shows the selection being cleared
// through an ancestor and not just by removing the selected node itself.
TEST(FolderTreeModel, RemovingANodeTakesItsSubtreeAndASelectionInIt)
{
    FolderTreeModel& tree = windowstate().tree;
    tree.addNode({}, QStringLiteral("Root"), QStringLiteral("Root"));
    tree.addNode(QStringLiteral("Root"), QStringLiteral("A"), QStringLiteral("A"));
    tree.addNode(QStringLiteral("A"), QStringLiteral("A1"), QStringLiteral("A1"));
    tree.addNode(QStringLiteral("Root"), QStringLiteral("B"), QStringLiteral("B"));
    QSignalSpy selection(&tree, &FolderTreeModel::selectionChanged);

    // Selecting an unknown key returns false and emits nothing; the count of two further down
    // relies on that.
    EXPECT_FALSE(tree.select(QStringLiteral("Nowhere")));
    EXPECT_TRUE(tree.select(QStringLiteral("A1")));
    tree.removeNode(QStringLiteral("B"));
    EXPECT_EQ(tree.selectedKey(), QStringLiteral("A1")) << "another branch keeps the selection";
    tree.removeNode(QStringLiteral("A"));
    EXPECT_FALSE(tree.selectedKey().has_value());
    EXPECT_FALSE(tree.contains(QStringLiteral("A1")));
    EXPECT_EQ(tree.children(QStringLiteral("Root")), QStringList());
    // One signal comes from selecting A1 and one from removing A; the failed selection and the
    // removal of B add none. It is an ASSERT because the next line reads the second entry.
    ASSERT_EQ(selection.count(), 2);
    // A lost selection is announced as an empty key, while selectedKey() reports it as no value at
    // all.
    EXPECT_EQ(selection.at(1).at(0).toString(), QString());
}

// One grid in the record grid's place at a time: showing one hides the others, hiding one that
// another replaced already changes nothing, and each change is told once.
TEST(WorkAreaModel, OneGridAtATimeAndHidingOnlyWhatIsShown)
{
    WorkAreaModel& area = windowstate().workarea;
    std::vector<WorkAreaGrid> changes;
    // The model outlives the test, but the lambda writes to a local vector. Using watch as the
    // connection's context ends the connection when watch is destroyed, and as it is declared
    // after changes it goes first.
    QObject watch;
    QObject::connect(&area, &WorkAreaModel::shownChanged, &watch, [&changes](WorkAreaGrid shown) { changes.push_back(shown); });
    EXPECT_TRUE(area.shows(WorkAreaGrid::Folder));
    area.show(WorkAreaGrid::Inventory);
    area.show(WorkAreaGrid::Inventory);
    area.show(WorkAreaGrid::Archive);
    EXPECT_FALSE(area.shows(WorkAreaGrid::Inventory));
    area.hide(WorkAreaGrid::Inventory);
    EXPECT_TRUE(area.shows(WorkAreaGrid::Archive)) << "the inventory was no longer shown";
    area.hide(WorkAreaGrid::Archive);
    EXPECT_TRUE(area.shows(WorkAreaGrid::Folder));
    // Six calls give three entries: the second show of Inventory and the hide of the already
    // replaced Inventory are silent, and hiding Archive is told as Folder, the grid that takes its
    // place.
    EXPECT_EQ(changes, (std::vector<WorkAreaGrid>{WorkAreaGrid::Inventory, WorkAreaGrid::Archive, WorkAreaGrid::Folder}));
    area.show(WorkAreaGrid::Inventory);
    resetWindowState();
    EXPECT_TRUE(area.shows(WorkAreaGrid::Folder));
}

TEST(CommandModel, AKeyThatWasNeverDeclaredFailsLoudly)
{
    CommandModel& toolbar = windowstate().toolbar;
    EXPECT_EQ(toolbar.keys(), toolbarButtonKeys());
    EXPECT_EQ(windowstate().menus.caption(commandkeys::reportsmain), QStringLiteral("&Reports"));
    // One key differs from RefreshData by a single letter's case and the other has a trailing
    // space. Writing and reading both throw, so a mistyped key cannot pass as a command that is
    // merely disabled.
    EXPECT_THROW(toolbar.setEnabled(QStringLiteral("Refreshdata"), false), std::out_of_range);
    EXPECT_THROW(toolbar.isEnabled(QStringLiteral("Search ")), std::out_of_range);

    QSignalSpy changed(&toolbar, &CommandModel::commandChanged);
    toolbar.setPressed(commandkeys::RefreshData, true);
    toolbar.setPressed(commandkeys::RefreshData, true);
    toolbar.setEnabled(commandkeys::RefreshData, false);
    // Pressing and disabling count once each; the repeated press is silent.
    EXPECT_EQ(changed.count(), 2);
    // Disabling does not release the button: pressed stays true while enabled is false.
    EXPECT_EQ(toolbar.state(commandkeys::RefreshData),
              (CommandState{QString(), /*enabled*/ false, /*checked*/ false, /*pressed*/ true, /*visible*/ true}));

    // The reset restores the values inside the existing model, so the toolbar reference taken at
    // the top is still the one to read.
    resetWindowState();
    EXPECT_TRUE(toolbar.isEnabled(commandkeys::RefreshData));
    EXPECT_FALSE(toolbar.isPressed(commandkeys::RefreshData));
}

// The two colours are judged separately: in the second call the valid bar colour is taken over,
// while the invalid back colour leaves (1, 2, 3) from the first call.
TEST(ProgressModel, AnInvalidColourLeavesThatColourAlone)
{
    ProgressModel& progress = windowstate().progress;
    progress.setColors(QColor(250, 50, 50), QColor(1, 2, 3));
    progress.setColors(QColor(50, 50, 250), QColor());
    EXPECT_EQ(progress.barColor(), QColor(50, 50, 250));
    EXPECT_EQ(progress.backColor(), QColor(1, 2, 3));
}

// A loop's count reaches the model when a bar could show it: the first, every thousandth of the
// total after it, and the total itself even off the step.
TEST(ProgressCount, TellsTheFirstEachStepAndTheLastValue)
{
    // For a loop of total records: how many values the model announces, the first three of them,
    // and the one just before the total.
    struct Case {
        int total;
        size_t told;
        std::vector<int> head;
        int beforeLast;
    };
    // With 10000 records the step is 10, so 1, 11, 21 up to 9991 make 1000 values, and the total
    // makes 1001. With 10005 the steps run on to 10001, which is 1001 values, and the total 10005,
    // only four further, is the 1002nd.
    const Case cases[] = {
        {5, 5, {1, 2, 3}, 4},                   // fewer records than steps: every one
        {10000, 1001, {1, 11, 21}, 9991},       // a step of ten
        {10005, 1002, {1, 11, 21}, 10001},      // the total off the step is still told
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        ProgressModel progress;
        std::vector<int> told;
        // Connected before the counter is built, so a change announced by its construction would
        // be counted too and break the expected size.
        QObject::connect(&progress, &ProgressModel::changed, &progress,
                         [&] { told.push_back(progress.value()); });
        ProgressCount count(progress, c.total);
        for (int done = 1; done <= c.total; ++done)
            count.tell(done);
        // An ASSERT, because the lines below read the first three entries and the last but one,
        // which a shorter list would not have.
        ASSERT_EQ(told.size(), c.told);
        EXPECT_EQ(std::vector<int>(told.begin(), told.begin() + 3), c.head);
        EXPECT_EQ(told[told.size() - 2], c.beforeLast);
        EXPECT_EQ(told.back(), c.total);
        EXPECT_EQ(progress.value(), c.total);
    }
}

// ---- the busy state ---------------------------------------------------------------------------

// Which toolbar buttons and top menus are enabled, as one text ("Close AutoRefresh ...").
QString enabledCommands()
{
    QStringList on;
    // Buttons first, then menus, each in the order of its key list; the text is compared whole, so
    // this order is part of the expected result.
    for (const QString& key : toolbarButtonKeys()) {
        if (windowstate().toolbar.isEnabled(key))
            on.append(key);
    }
    for (const QString& key : topMenuKeys()) {
        if (windowstate().menus.isEnabled(key))
            on.append(key);
    }
    return on.join(QLatin1Char(' '));
}

// What enabledCommands() returns when idle. A key added to, removed from or moved within
// toolbarButtonKeys() or topMenuKeys() has to be changed here as well.
const QString kAllCommands = QStringLiteral("Close AutoRefresh RefreshData PPP Delete Print Invoice View Mode Back "
                                            "Forward Stop Refresh Bookmark Signin Search Filemain editmain "
                                            "reportsmain special helpmain networkmain");

// Disabling is a switch, not a count: after two disables a single enable is enough. While
// auto-refresh is on, an enable has no effect, and AutoRefresh stays usable next to Stop.
TEST(BusyState, DisableAndEnableFollowTheAutoRefreshRule)
{
    const struct {
        const char* name;
        bool autorefresh;
        int disables;
        bool enableAfter;
        // A null pointer stands for every command, that is kAllCommands.
        const char* enabled; // "" none
        bool busy;
    } cases[] = {
        {"busy: only Stop", false, 1, false, "Stop", true},
        {"busy during auto-refresh: AutoRefresh and Stop", true, 1, false, "AutoRefresh Stop", true},
        {"two disables, one enable: idle", false, 2, true, nullptr, false},
        {"enable during auto-refresh changes nothing", true, 1, true, "AutoRefresh Stop", true},
        {"enable with no busy state on: idle", false, 0, true, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fourth row ends busy with auto-refresh on; without a reset the fifth would not start
        // from the idle state its name speaks of.
        resetWindowState();
        g().autorefreshon = c.autorefresh;
        for (int i = 0; i < c.disables; ++i)
            disabletoolbar();
        if (c.enableAfter)
            enabletoolbar();
        EXPECT_EQ(enabledCommands(), c.enabled ? QString::fromLatin1(c.enabled) : kAllCommands);
        // The busy state shows in several places that must agree: the busy model, g().busy, the
        // tree ignoring clicks and the status text colour. The status itself stays enabled in both
        // states.
        EXPECT_EQ(windowstate().busy.isBusy(), c.busy);
        EXPECT_EQ(g().busy, c.busy);
        EXPECT_EQ(windowstate().tree.ignoresClicks(), c.busy);
        EXPECT_EQ(windowstate().status.textColor(), c.busy ? QColor(0, 60, 0) : QColor());
        EXPECT_TRUE(windowstate().status.isEnabled());
    }
}

TEST(BusyScope, EndingAnyWayPutsProgressStatusAndPointerBack)
{
    WindowState& ws = windowstate();
    // The status text and the maximum of 6 are set before the scope opens, so the checks after it
    // can tell a return to the earlier values from a reset to defaults.
    ws.status.setText(QStringLiteral("\"Paid\"  3 Records"));
    ws.progress.setMaximum(6);
    try {
        BusyScope busy;
        ws.progress.setColors(QColor(50, 50, 250), QColor());
        ws.progress.setMaximum(40);
        ws.progress.setValue(17);
        ws.pointer.setShape(PointerTarget::FromGrid, PointerShape::Hourglass);
        ws.status.setText(QStringLiteral("Updating"));
        EXPECT_TRUE(isBusy());
        EXPECT_EQ(enabledCommands(), QStringLiteral("Stop"));
        // Leaving by exception destroys the scope during unwinding, before the handler is entered,
        // so everything checked after the catch is the work of its destructor.
        throw std::runtime_error("the operation failed half way");
    } catch (const std::runtime_error&) {
    }
    // The maximum goes from 40 back to 6, the value from 17 to 0, and the bar colour set inside
    // the scope is gone.
    EXPECT_EQ(ws.progress.state(), (ProgressModel::State{0, 6, 0, true, QColor(), QColor()}));
    EXPECT_EQ(ws.pointer.shape(PointerTarget::FromGrid), PointerShape::Default);
    EXPECT_EQ(ws.status.text(), QStringLiteral("\"Paid\"  3 Records"));
    EXPECT_EQ(enabledCommands(), kAllCommands);
    EXPECT_FALSE(isBusy());
    EXPECT_FALSE(ws.tree.ignoresClicks());

    {
        // With Commands::Keep the toolbar, the menus and the busy model are left alone, yet the
        // free function isBusy() is true and the tree ignores clicks. Code that must stay out of a
        // running operation therefore has to ask isBusy(), not the model.
        BusyScope quiet(BusyScope::Commands::Keep);
        quiet.setExitStatusText(QStringLiteral("Done"));
        EXPECT_EQ(enabledCommands(), kAllCommands) << "an operation that only shows progress";
        EXPECT_FALSE(ws.busy.isBusy());
        EXPECT_TRUE(isBusy());
        EXPECT_TRUE(ws.tree.ignoresClicks());
    }
    // The exit text wins over restoring the text from before the scope, which would have been the
    // "Paid" line.
    EXPECT_EQ(ws.status.text(), QStringLiteral("Done"));
    EXPECT_FALSE(ws.tree.ignoresClicks());
}

TEST(BusyScope, OnlyTheOutermostScopeEndsTheBusyStateAndAutoRefreshKeepsIt)
{
    WindowState& ws = windowstate();
    {
        BusyScope outer;
        {
            BusyScope inner;
        }
        EXPECT_TRUE(ws.busy.isBusy()) << "the inner scope's end is not the operation's end";
        EXPECT_EQ(enabledCommands(), QStringLiteral("Stop"));
    }
    EXPECT_FALSE(ws.busy.isBusy());

    g().autorefreshon = true;
    {
        // When auto-refresh is on, the end of the scope still resets the progress, here from 3 to
        // 0, but leaves the commands disabled and the tree ignoring clicks.
        BusyScope refresh;
        ws.progress.setValue(3);
    }
    EXPECT_TRUE(ws.busy.isBusy()) << "busy from refresh to refresh";
    EXPECT_TRUE(ws.tree.ignoresClicks());
    EXPECT_EQ(enabledCommands(), QStringLiteral("AutoRefresh Stop"));
    EXPECT_EQ(ws.progress.value(), 0);
    // The flag has to be cleared first: enabletoolbar() changes nothing while auto-refresh is on.
    g().autorefreshon = false;
    enabletoolbar();
    EXPECT_FALSE(isBusy());
}

// ---- one store operation at a time ------------------------------------------------------------

TEST(StoreOperation, ASecondOperationArrivingThroughAYieldIsRefusedItsOwnPartsAreNot)
{
    // The lambdas note here what became of each attempt, so one comparison checks both the results
    // and their order.
    std::vector<QString> outcomes;
    auto treeClick = [&] {
        // What the tree's click handler does: nothing while clicks are ignored; else load a folder.
        if (windowstate().tree.ignoresClicks()) {
            outcomes.push_back(QStringLiteral("click ignored"));
            return;
        }
        StoreOperation load(QStringLiteral("loadfolder"));
        outcomes.push_back(load ? QStringLiteral("loaded") : QStringLiteral("load refused"));
    };
    auto timerTick = [&] {
        outcomes.push_back(isBusy() ? QStringLiteral("tick skipped") : QStringLiteral("tick ran"));
    };
    // Expects to be refused, so it may be called only while another operation is running; that is
    // why the calls after the move leave it out.
    auto command = [&] {
        StoreOperation save(QStringLiteral("savefolder"));
        outcomes.push_back(save ? QStringLiteral("saved") : QStringLiteral("save refused"));
        EXPECT_THROW(save.throwIfRefused(), StoreBusyError);
    };
    {
        StoreOperation move(QStringLiteral("status move"));
        ASSERT_TRUE(move);
        EXPECT_TRUE(windowstate().tree.ignoresClicks());
        {
            // Accepted because it starts directly inside the move, without a yield in between; the
            // same name tried from the yield below is refused.
            StoreOperation nestedSave(QStringLiteral("savefolder"));
            EXPECT_TRUE(nestedSave) << "the move's own save";
        }
        // The probe brings in a click, a tick and a command at the point where the move lets
        // events run, and the queued timer brings a second tick through the real event loop. That
        // makes four outcomes: three from the probe, then the timer's.
        setYieldProbe([&] {
            treeClick();
            timerTick();
            command();
        });
        QTimer::singleShot(0, qApp, timerTick);
        doevents();
        // The probe captures locals by reference, so it is taken out before they go out of scope.
        setYieldProbe({});
        EXPECT_EQ(StoreOperation::runningName(), QStringLiteral("status move"));
    }
    EXPECT_EQ(outcomes, (std::vector<QString>{"click ignored", "tick skipped", "save refused", "tick skipped"}));
    EXPECT_FALSE(StoreOperation::running());
    EXPECT_FALSE(windowstate().tree.ignoresClicks());
    outcomes.clear();
    // The same click and tick once more, now that the move has ended. The load's operation ends
    // with the lambda, so the tick after it finds nothing busy.
    treeClick();
    timerTick();
    EXPECT_EQ(outcomes, (std::vector<QString>{"loaded", "tick ran"}));
}

TEST(StoreOperation, ARefusalTellsTheSellerWhichChangeIsRunning)
{
    StoreOperation move(QStringLiteral("status move"));
    // Makes what follows count as arriving through a yield. Without it the save would pass as a
    // part of the move and not be refused.
    YieldScope yield;
    StoreOperation save(QStringLiteral("savefolder"));
    ASSERT_TRUE(save.refused());
    try {
        save.throwIfRefused();
        FAIL() << "no error";
    } catch (const StoreBusyError& e) {
        // The error names both sides: refused() gives the operation turned away, and the message
        // contains the one still running.
        EXPECT_EQ(e.refused(), QStringLiteral("savefolder"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("status move")));
    }
}

TEST(FolderTreeModel, SortedChildrenGoToTheirPlaceAndAKeyChangeKeepsTheNodesPlaceAndSelection)
{
    FolderTreeModel& tree = windowstate().tree;
    tree.addNode({}, QStringLiteral("Bookmarks"), QStringLiteral("Bookmarks"));
    tree.setSortsChildren(QStringLiteral("Bookmarks"), true);
    // Added out of order on purpose. Letter case is ignored at first, since plain character order
    // would put Brindlemark before apple; between equal titles the capital comes first, so Apple
    // precedes apple although it was made later.
    for (const char* title : {"news", "Brindlemark", "apple", "Apple"})
        tree.addNode(QStringLiteral("Bookmarks"), QStringLiteral("http://") + QLatin1String(title), QLatin1String(title));
    EXPECT_EQ(tree.children(QStringLiteral("Bookmarks")),
              (QStringList{"http://Apple", "http://apple", "http://Brindlemark", "http://news"}));
    // Sorting moves children only in the display order; the creation order is kept apart from it.
    EXPECT_EQ(tree.keysInCreationOrder(),
              (QStringList{"Bookmarks", "http://news", "http://Brindlemark", "http://apple", "http://Apple"}));

    QSignalSpy reordered(&tree, &FolderTreeModel::childrenReordered);
    tree.select(QStringLiteral("http://apple"));
    // A key already taken throws and changes nothing: the next line still finds the node under its
    // old key.
    EXPECT_THROW(tree.setKey(QStringLiteral("http://apple"), QStringLiteral("http://news")), std::invalid_argument);
    ASSERT_TRUE(tree.setKey(QStringLiteral("http://apple"), QStringLiteral("http://zebra")));
    tree.setCaption(QStringLiteral("http://zebra"), QStringLiteral("zebra"));
    EXPECT_EQ(tree.selectedKey(), QStringLiteral("http://zebra"));
    // The node stays second, in the place apple had, although zebra belongs last.
    EXPECT_EQ(tree.children(QStringLiteral("Bookmarks")).value(1), QStringLiteral("http://zebra"))
        << "a changed caption is put in order only when sorted again";
    tree.sortChildren(QStringLiteral("Bookmarks"));
    // Only the explicit sort is announced; neither the new key nor the new caption moved anything.
    EXPECT_EQ(reordered.count(), 1);
    EXPECT_EQ(tree.children(QStringLiteral("Bookmarks")).last(), QStringLiteral("http://zebra"));
    EXPECT_EQ(tree.keysInCreationOrder().value(3), QStringLiteral("http://zebra")) << "made third, still third";

    // Expanded state, announced only on a change.
    QSignalSpy expansion(&tree, &FolderTreeModel::expansionChanged);
    // The result tells whether the key exists, not whether anything changed: the repeated call
    // returns true as well, but adds no signal.
    EXPECT_TRUE(tree.setExpanded(QStringLiteral("Bookmarks"), true));
    EXPECT_TRUE(tree.setExpanded(QStringLiteral("Bookmarks"), true));
    EXPECT_TRUE(tree.isExpanded(QStringLiteral("Bookmarks")));
    EXPECT_FALSE(tree.setExpanded(QStringLiteral("nothing"), true));
    EXPECT_EQ(expansion.count(), 1);
}

} // namespace
} // namespace bm::windowstate_test
