/*
 * Checks the binder that turns the toolbar and menu tables into Qt actions and ties them to the
 * command table and the window state models. Changes to a model must show on its action, and
 * triggering an action must run the registered command through the table, which may refuse it
 * while the program is busy. The fixture's commands count their runs in one hash, so a test can
 * tell one run from two or none. Commands have to be registered before buildMenuBar(), which
 * refuses an item it finds no command for, whereas a toolbar button may stay without one.
 */
#include "mainwindow/commandsbinder.h"

#include "core/busyscope.h"
#include "core/commandtable.h"
#include "core/globals.h"
#include "core/windowstate.h"
#include "dialogs/ui/imagelist.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <stdexcept>

namespace bm::commandsbinder_test {
namespace {

using Kind = MenuPlace::Kind;

// A window with a toolbar and a menu bar bound the way the main window binds its own.
class CommandsBinding : public ::testing::Test
{
protected:
    CommandsBinding()
    {
        window.addToolBar(&toolbar);
        window.setMenuBar(menuBar);
    }

    // Registers a command of the test's own subsystem that counts its runs.
    void add(const QString& key, const QString& caption = QString(), const QKeySequence& shortcut = {},
             std::function<void()> extra = {})
    {
        // The key is counted before the extra step runs, so a command counts as run even if that
        // step does more. The busy rule is left empty here; a command that may run while busy is
        // added to the table directly.
        commandtable().add({key,
                            caption,
                            shortcut,
                            [this, key, extra] {
                                ++runs[key];
                                if (extra)
                                    extra();
                            },
                            {},
                            QStringLiteral("test")});
    }

    // A reference to the program's shared state, not a copy: resetWindowState() and the busy
    // functions act on the same models the binder follows.
    WindowState& ws = windowstate();
    QMainWindow window;
    // Declared after the window, so it is destroyed first and takes itself out of the window's
    // children. The other way round, the window would delete a member object.
    QToolBar toolbar;
    QMenuBar* menuBar = new QMenuBar; // the window owns it
    ImageList pictures;
    // It takes the pictures by name, so it stands after them: members are built in the order they
    // are declared and destroyed in reverse.
    CommandsBinder binder{ws.toolbar, ws.menus, commandtable(), pictures};
    QHash<QString, int> runs;
};

TEST_F(CommandsBinding, TheToolbarIsMadeFromItsTableAndEachButtonFollowsItsModel)
{
    QPixmap stop(16, 16);
    stop.fill(Qt::red);
    // Only the Stop button gets a picture, so the other buttons show what happens without one.
    pictures.add(QStringLiteral("stop"), stop);
    binder.buildToolbar(toolbar, toolbarLayout());
    QStringList keys;
    for (QAction* action : toolbar.actions()) {
        if (!action->isSeparator())
            keys.append(action->objectName());
    }
    // Separators are left out of the comparison, since they have no key; the order of the buttons
    // counts.
    EXPECT_EQ(keys, toolbarButtonKeys());
    QAction& stopButton = *binder.toolbarAction(commandkeys::Stop);
    EXPECT_FALSE(stopButton.icon().isNull());
    EXPECT_EQ(stopButton.text(), QString()) << "buttons carry no caption";
    QAction& print = *binder.toolbarAction(commandkeys::Print);
    EXPECT_EQ(print.toolTip(), QStringLiteral("Print Queued Jobs"));
    EXPECT_EQ(print.text(), QStringLiteral("Print")) << "without its picture a button shows its key";
    ASSERT_NE(binder.toolbarAction(commandkeys::ViewMode)->menu(), nullptr);
    // An entry of a drop-down is found by its key through the same call as a button.
    EXPECT_EQ(binder.toolbarAction(QStringLiteral("SplitView"))->text(), QStringLiteral("Split Screen View"));

    QAction& refresh = *binder.toolbarAction(commandkeys::RefreshData);
    EXPECT_TRUE(refresh.isCheckable());
    // From here on only the models are touched, and each change must reach the action without
    // building anything again.
    ws.toolbar.setPressed(commandkeys::RefreshData, true);
    EXPECT_TRUE(refresh.isChecked());
    ws.toolbar.setEnabled(commandkeys::Print, false);
    ws.toolbar.setVisible(commandkeys::Search, false);
    ws.toolbar.setCaption(commandkeys::Print, QStringLiteral("Queue"));
    EXPECT_FALSE(print.isEnabled());
    EXPECT_EQ(print.text(), QStringLiteral("Queue"));
    EXPECT_FALSE(binder.toolbarAction(commandkeys::Search)->isVisible());
    // The reset undoes the disabled Print and the pressed RefreshData. Were the models replaced by
    // new ones, the actions would go on following the old ones.
    resetWindowState();
    EXPECT_TRUE(print.isEnabled()) << "the models are reset in place and the buttons follow";
    EXPECT_FALSE(refresh.isChecked());
}

// The start-up's toolbar set-up removes every button first: built again, the toolbar has each
// button, gap and drop-down entry once, and only the new buttons run commands and follow the model.
TEST_F(CommandsBinding, BuildingTheToolbarAgainReplacesEveryButtonAndGap)
{
    add(commandkeys::Delete);
    binder.buildToolbar(toolbar, toolbarLayout());
    const qsizetype places = toolbar.actions().size();
    // A QPointer turns null when its object is destroyed. No event loop runs before the check, so
    // the old menu has to be deleted within the second build and not merely scheduled for it.
    const QPointer<QMenu> firstViewModes = binder.toolbarAction(commandkeys::ViewMode)->menu();
    binder.buildToolbar(toolbar, toolbarLayout());
    EXPECT_EQ(toolbar.actions().size(), places);
    EXPECT_TRUE(firstViewModes.isNull()) << "the first drop-down menu went with its button";
    EXPECT_EQ(binder.toolbarAction(commandkeys::ViewMode)->menu()->actions().size(), 3);
    // One trigger must count once. A connection doubled by the second build would make it two.
    binder.toolbarAction(commandkeys::Delete)->trigger();
    EXPECT_EQ(runs.value(commandkeys::Delete), 1);
    ws.toolbar.setEnabled(commandkeys::Delete, false);
    EXPECT_FALSE(binder.toolbarAction(commandkeys::Delete)->isEnabled());
}

TEST_F(CommandsBinding, PressingAButtonRunsItsCommandAndACheckButtonIsDownWhileItRuns)
{
    bool pressedWhileRunning = false;
    add(commandkeys::Delete);
    // The extra step reads the pressed state from the model while the command is still running,
    // which shows that the model is set before the command starts.
    add(commandkeys::RefreshData, {}, {},
        [&] { pressedWhileRunning = ws.toolbar.isPressed(commandkeys::RefreshData); });
    add(QStringLiteral("GridView"));
    binder.buildToolbar(toolbar, toolbarLayout());

    binder.toolbarAction(commandkeys::Delete)->trigger();
    binder.toolbarAction(commandkeys::RefreshData)->trigger();
    EXPECT_TRUE(pressedWhileRunning);
    EXPECT_TRUE(ws.toolbar.isPressed(commandkeys::RefreshData));
    // The second press releases the button but still runs the command, hence the 2 for RefreshData
    // in the totals below.
    binder.toolbarAction(commandkeys::RefreshData)->trigger();
    EXPECT_FALSE(ws.toolbar.isPressed(commandkeys::RefreshData)) << "a second press releases it";
    binder.toolbarAction(QStringLiteral("GridView"))->trigger();
    binder.toolbarAction(commandkeys::Print)->trigger(); // no command registered for it yet: nothing
    // The whole hash is compared, so a run counted under any other key, such as Print, would fail
    // here too.
    EXPECT_EQ(runs, (QHash<QString, int>{{"Delete", 1}, {"RefreshData", 2}, {"GridView", 1}}));

    // An operation that keeps the buttons enabled is still running: the press is refused and undone.
    BusyScope busy(BusyScope::Commands::Keep);
    // Qt checks the action before the command is asked for. After the refusal both the model and
    // the button must be up again, or the button would show an operation that never started.
    binder.toolbarAction(commandkeys::RefreshData)->trigger();
    EXPECT_FALSE(ws.toolbar.isPressed(commandkeys::RefreshData));
    EXPECT_FALSE(binder.toolbarAction(commandkeys::RefreshData)->isChecked());
    EXPECT_EQ(runs.value(commandkeys::RefreshData), 2);
}

TEST_F(CommandsBinding, MenuItemsTakeCaptionAndShortcutFromTheirCommandAndTheCheckMarkFromTheirModel)
{
    add(QStringLiteral("setupuserid"), QStringLiteral("&UserID and Password"));
    add(QStringLiteral("enablesound"), QStringLiteral("&Sound Enabled"), {}, [&] {
        // The command changes its own mark in the model; the binder only carries it over to the
        // item.
        ws.menus.setChecked(QStringLiteral("enablesound"), !ws.menus.isChecked(QStringLiteral("enablesound")));
    });
    add(QStringLiteral("refr"), QStringLiteral("Refresh &Data"), QKeySequence(Qt::Key_F2));
    add(QStringLiteral("search"), QStringLiteral("&Search Database"), QKeySequence(Qt::Key_F5));
    // The second column is the depth. Items of depth 2 go into the submenu of depth 1 before them,
    // so the two after "filesetup" land inside it, and the separator of depth 1 returns to the
    // File menu.
    binder.buildMenuBar(*menuBar, {
                                      {QStringLiteral("Filemain"), 1, Kind::Submenu, QStringLiteral("filesetup"),
                                       QStringLiteral("&Setup")},
                                      {QStringLiteral("Filemain"), 2, Kind::Item, QStringLiteral("setupuserid"), {}},
                                      {QStringLiteral("Filemain"), 2, Kind::Item, QStringLiteral("enablesound"), {}},
                                      {QStringLiteral("Filemain"), 1, Kind::Separator, {}, {}},
                                      {QStringLiteral("Filemain"), 1, Kind::Item, QStringLiteral("refr"), {}},
                                      {QStringLiteral("editmain"), 1, Kind::Item, QStringLiteral("search"), {}},
                                  });

    QStringList menus;
    for (QAction* action : menuBar->actions())
        menus.append(action->text());
    // All six top menus are made, even though the table fills only two of them.
    EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Reports", "&Special", "&Help", "&Network"}));
    QMenu* file = binder.menuAction(QStringLiteral("Filemain"))->menu();
    ASSERT_NE(file, nullptr);
    // Submenu, separator and Refresh; the two deeper items are not counted here.
    ASSERT_EQ(file->actions().size(), 3);
    EXPECT_EQ(file->actions()[0]->text(), QStringLiteral("&Setup"));
    EXPECT_TRUE(file->actions()[1]->isSeparator());
    EXPECT_EQ(file->actions()[2]->text(), QStringLiteral("Refresh &Data"));
    EXPECT_EQ(file->actions()[2]->shortcut(), QKeySequence(Qt::Key_F2));
    QMenu* setup = file->actions()[0]->menu();
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->actions().size(), 2);
    // Only real items are named, in table order: neither the submenu "filesetup" nor the top menus
    // appear.
    EXPECT_EQ(binder.menuItemNames(), (QStringList{"setupuserid", "enablesound", "refr", "search"}));
    EXPECT_EQ(ws.menus.caption(QStringLiteral("setupuserid")), QStringLiteral("&UserID and Password"));

    QAction& sound = *binder.menuAction(QStringLiteral("enablesound"));
    ws.menus.setChecked(QStringLiteral("enablesound"), true);
    EXPECT_TRUE(sound.isChecked());
    // The mark starts as true, and the command turns the model's value round once. If the click's
    // own toggle also reached the model, the two would cancel out and the item would end up
    // checked.
    sound.trigger();
    EXPECT_FALSE(sound.isChecked()) << "the command unchecked it";
    EXPECT_EQ(runs.value(QStringLiteral("enablesound")), 1);
    // The command for "refr" sets no mark, so after the click the item must still show the model's
    // false.
    ws.menus.setChecked(QStringLiteral("refr"), false);
    binder.menuAction(QStringLiteral("refr"))->trigger();
    EXPECT_FALSE(binder.menuAction(QStringLiteral("refr"))->isChecked()) << "choosing an item does not check it";

    ws.menus.setVisible(QStringLiteral("filesetup"), false);
    EXPECT_FALSE(file->actions()[0]->isVisible());
    ws.menus.setCaption(QStringLiteral("refr"), QStringLiteral("Refresh &Now"));
    EXPECT_EQ(file->actions()[2]->text(), QStringLiteral("Refresh &Now"));
}

TEST_F(CommandsBinding, AMenuTableThatDoesNotFitIsRefused)
{
    add(QStringLiteral("refr"), QStringLiteral("Refresh &Data"));
    // Each table has a single place with one thing wrong. "refresh" is not the registered "refr",
    // "Viewmain" is no top menu, and depth 2 has no submenu of depth 1 before it.
    const struct {
        const char* name;
        MenuPlace place;
    } cases[] = {
        {"an item without a command", {QStringLiteral("Filemain"), 1, Kind::Item, QStringLiteral("refresh"), {}}},
        {"a top menu not declared", {QStringLiteral("Viewmain"), 1, Kind::Item, QStringLiteral("refr"), {}}},
        {"a level that skips one", {QStringLiteral("Filemain"), 2, Kind::Item, QStringLiteral("refr"), {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bar and binder for each case, so nothing built before a refusal can affect the
        // next one.
        QMenuBar bar;
        CommandsBinder another(ws.toolbar, ws.menus, commandtable(), pictures);
        EXPECT_THROW(another.buildMenuBar(bar, {c.place}), std::invalid_argument);
    }
}

TEST_F(CommandsBinding, BusyDisablesMenusAndButtonsAndAShortcutThatStillArrivesIsRefused)
{
    add(QStringLiteral("search"), QStringLiteral("&Search Database"), QKeySequence(Qt::Key_F5));
    // Stop is registered directly because add() leaves the busy rule empty, and an empty rule
    // means refused while busy.
    commandtable().add({commandkeys::Stop,
                        QString(),
                        {},
                        [this] { ++runs[commandkeys::Stop]; },
                        alwaysRunsWhileBusy,
                        QStringLiteral("test")});
    binder.buildToolbar(toolbar, toolbarLayout());
    binder.buildMenuBar(*menuBar, {{QStringLiteral("editmain"), 1, Kind::Item, QStringLiteral("search"), {}}});
    window.show();
    window.activateWindow();
    // Shortcuts are delivered only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_EQ(runs.value(QStringLiteral("search")), 1) << "the shortcut runs the item from anywhere in the window";

    // Starts the busy state: menus and buttons go grey, and the command table itself begins to
    // refuse.
    disabletoolbar();
    for (const QString& key : topMenuKeys())
        EXPECT_FALSE(binder.menuAction(key)->isEnabled()) << key.toStdString();
    for (const QString& key : toolbarButtonKeys())
        EXPECT_EQ(binder.toolbarAction(key)->isEnabled(), key == commandkeys::Stop) << key.toStdString();
    QTest::keyClick(&window, Qt::Key_F5);
    // Asking the table directly shows that the refusal does not depend on the greyed item, so a
    // caller that goes around the menu is turned away as well.
    EXPECT_EQ(commandtable().run(QStringLiteral("search")), CommandResult::RefusedBusy);
    binder.toolbarAction(commandkeys::Stop)->trigger();
    EXPECT_EQ(runs.value(QStringLiteral("search")), 1) << "nothing but Stop runs while busy";
    EXPECT_EQ(runs.value(commandkeys::Stop), 1);

    enabletoolbar();
    EXPECT_TRUE(binder.menuAction(QStringLiteral("editmain"))->isEnabled());
    QTest::keyClick(&window, Qt::Key_F5);
    // The key press while busy was dropped, not kept for later: one run before and one after make
    // 2.
    EXPECT_EQ(runs.value(QStringLiteral("search")), 2);
}

} // namespace
} // namespace bm::commandsbinder_test
