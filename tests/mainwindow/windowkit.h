#pragma once

#include "support/scripteddialoghost.h"
#include "support/testenv.h"
#include "support/waitfor.h"

#include "core/appfolders.h"
#include "core/commandtable.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "mainwindow/commandsbinder.h"
#include "mainwindow/mainform.h"
#include "mainwindow/workarea.h"
#include "platform/browser.h"
#include "platform/dialogs.h"
#include "platform/gridview.h"
#include "support/controls.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QFile>
#include <QString>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace bm::test {

// A host that answers every message box with its first button (Yes, OK) unless told otherwise,
// hands every window to `onDialog` (rejected without one) and records the titles it was shown.
class AnsweringHost final : public DialogHost
{
public:
    AnsweringHost() { m_previous = installDialogHost(this); }
    ~AnsweringHost() override { installDialogHost(m_previous); }
    AnsweringHost(const AnsweringHost&) = delete;
    AnsweringHost& operator=(const AnsweringHost&) = delete;

    MsgResult message(const QString& text, const QString& title, MsgButtons buttons, MsgIcon, int) override
    {
        titles.push_back(title);
        texts.push_back(text);
        if (onMessage)
            onMessage();
        return answer ? *answer : msgAnswers(buttons).front();
    }
    std::optional<QString> input(const QString&, const QString& title, const QString&) override
    {
        titles.push_back(title);
        return std::nullopt;
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString folderName(const QString&, const QString&) override { return {}; }
    std::optional<QColor> color(const QColor&, const QString&) override { return std::nullopt; }
    std::optional<QFont> font(const QFont&, const QString&) override { return std::nullopt; }
    int exec(QDialog& dialog) override
    {
        titles.push_back(dialog.objectName());
        return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
    }

    std::optional<MsgResult> answer;
    std::function<int(QDialog&)> onDialog;
    std::function<void()> onMessage; // runs while the box is up, as a click handled under it would
    std::vector<QString> titles;
    std::vector<QString> texts;

private:
    DialogHost* m_previous = nullptr;
};

// Every close of the main window offers a backup of the data first; No closes without one.
inline void expectBackupQuestion(ScriptedDialogHost& host, MsgResult answer = MsgResult::No)
{
    host.expectMessage("Confirm Backup Data", containing(QStringLiteral("Overwriting Existing Backup ?")), answer);
}

// The menu that holds the action, or nothing.
inline QMenu* menuHolding(QAction* action)
{
    for (QObject* holder : action->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(holder))
            return menu;
    }
    return nullptr;
}

// Opens the window's menus down to the item with the mouse, as the seller does, and clicks the item.
inline void chooseByMouse(mainform& window, const char* key)
{
    QAction* item = window.commandsBinder().menuAction(QString::fromUtf8(key));
    ASSERT_NE(item, nullptr) << key;
    ASSERT_TRUE(item->isEnabled()) << key;
    auto* bar = window.findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // Up to the bar's own top menu: a top menu may be a submenu of another menu too (a popup's).
    std::vector<QMenu*> chain;
    for (QMenu* menu = menuHolding(item); menu; menu = menuHolding(menu->menuAction())) {
        chain.insert(chain.begin(), menu);
        if (bar->actions().contains(menu->menuAction()))
            break;
    }
    ASSERT_FALSE(chain.empty()) << key;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(chain.front()->menuAction()).center());
    ASSERT_TRUE(test::waitFor([&] { return chain.front()->isVisible(); }, 5000)) << key;
    for (size_t i = 1; i < chain.size(); ++i) {
        QMenu* parent = chain[i - 1];
        QTest::mouseClick(parent, Qt::LeftButton, {}, parent->actionGeometry(chain[i]->menuAction()).center());
        ASSERT_TRUE(test::waitFor([&] { return chain[i]->isVisible(); }, 5000)) << key;
    }
    QMenu* own = chain.back();
    QTest::mouseClick(own, Qt::LeftButton, {}, own->actionGeometry(item).center());
    ASSERT_TRUE(test::waitFor([&] { return !chain.front()->isVisible(); }, 5000)) << key;
}

// A main window after an accepted first start (the folder tree, toolbar and menus built).
// The view the work area is laid out for now, as the seller sees it: "GRID" (no browser pane),
// "BROWSER" (the pane from the top of the work area) or "SPLIT".
inline QString shownView()
{
    WorkArea& area = *WorkArea::current();
    if (area.WebBrowser().isHidden())
        return QStringLiteral("GRID");
    const ScreenLayout& layout = area.layout().lastLayout();
    return layout.webbrowser.top == layout.treeview.top ? QStringLiteral("BROWSER") : QStringLiteral("SPLIT");
}

class LoadedWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setDesktopFolderForTests(dataHome() + QStringLiteral("/Desktop"));
        startWindow();
    }
    void TearDown() override
    {
        window.reset();
        setDesktopFolderForTests(QString());
    }
    void startWindow()
    {
        ScriptedDialogHost host;
        if (!QFile::exists(applicationfolder() + QStringLiteral("/agreed.txt")))
            host.expectMessage("Brindlemark Disclaimer", containing(QStringLiteral("disclaimer")), MsgResult::Yes);
        window = std::make_unique<mainform>();
        ASSERT_TRUE(window->Form_Load());
        // The start page the window opens is done coming in (its progress would show on the bar)
        // before a test looks at the window.
        if (Browser* pane = browserPane()) {
            ASSERT_TRUE(test::waitFor([pane] { return !pane->Busy(); }, 10000));
        }
    }
    // Closes the window as the seller does (settings and shown folder saved) and starts it again
    // on the same application folder, with the settings read back from the file.
    void restart()
    {
        close();
        startWindow();
    }
    // Closes the window as the seller does and forgets everything the run held but its files.
    void close()
    {
        {
            ScriptedDialogHost host;
            expectBackupQuestion(host);
            ASSERT_TRUE(window->close());
        }
        forgetRun();
    }
    // Forgets everything the run held but its files, the window with it.
    void forgetRun()
    {
        window.reset();
        resetGlobals();
        resetSettings();
        resetRecordGrids();
        resetHooks();
        resetWindowState();
        resetCommandTable();
    }

    static QMenu* menuHolding(QAction* action) { return test::menuHolding(action); }
    void chooseByMouse(const char* key) { test::chooseByMouse(*window, key); }
    std::unique_ptr<mainform> window;
};

// The addresses the main window's browser pane is asked to load while this lives. The pane loads
// only from loopback meanwhile: a public address is asked for, and its asking recorded, but never sent.
class PaneNavigations
{
public:
    PaneNavigations()
    {
        setBrowserAddressFilter([](const QUrl& url) { return url.host().startsWith(QLatin1String("127.")); });
        m_connection = QObject::connect(&WorkArea::current()->WebBrowser(), &Browser::BeforeNavigate,
                                        [this](const QUrl& url) { m_asked.append(url.toString()); });
    }
    ~PaneNavigations()
    {
        QObject::disconnect(m_connection);
        setBrowserAddressFilter({});
    }
    PaneNavigations(const PaneNavigations&) = delete;
    PaneNavigations& operator=(const PaneNavigations&) = delete;
    // Every address asked for but the start page, which a pane that has shown no page yet asks for
    // first whenever a view change shows it.
    QStringList asked() const
    {
        QStringList pages = m_asked;
        pages.removeAll(startpageaddress());
        return pages;
    }

private:
    QMetaObject::Connection m_connection;
    QStringList m_asked;
};

// A click on the folder tree's node of that caption, its branch opened first.
inline void clickTreeNode(QWidget& window, const QString& caption)
{
    auto& tree = control<QTreeWidget>(window, "treeview");
    const QList<QTreeWidgetItem*> found = tree.findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tree.expandItem(found[0]->parent());
    tree.scrollToItem(found[0]);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(found[0]).center());
}

// A click on a row of a grid view, with Ctrl or Shift held for a list-box selection.
inline void clickGridRow(GridView& view, int modelRow, Qt::KeyboardModifiers keys = {})
{
    int shown = 0;
    while (shown < view.model()->columnCount() && view.isColumnHidden(shown))
        ++shown;
    const QModelIndex index = view.model()->index(modelRow, shown);
    view.scrollTo(index);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, keys, view.visualRect(index).center());
}

} // namespace bm::test
