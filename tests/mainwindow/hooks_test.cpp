#include "support/scripteddialoghost.h"
#include "support/testenv.h"

#include "support/waitfor.h"

#include "core/appfolders.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/storekit.h"
#include "mainwindow/mainform.h"
#include "mainwindow/workarea.h"
#include "platform/browser.h"
#include "platform/gridview.h"
#include "web/ebayvars.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using bm::test::ScriptedDialogHost;
using bm::test::containing;
using namespace bm;

namespace {

// The program as it runs: its main window, loaded once the seller agreed to the disclaimer, and
// closed at the end without a backup.
class AssembledProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setDesktopFolderForTests(bm::test::dataHome() + QStringLiteral("/Desktop"));
        host.expectMessage("Brindlemark Disclaimer", containing(QStringLiteral("disclaimer")), MsgResult::Yes);
        program = std::make_unique<mainform>();
    }
    void TearDown() override
    {
        host.expectMessage("Confirm Backup Data", containing(QStringLiteral("Overwriting Existing Backup")),
                           MsgResult::No);
        program->close();
        program.reset();
        setDesktopFolderForTests(QString());
    }
    ScriptedDialogHost host;
    std::unique_ptr<mainform> program;
};

// The main window fills its own hooks and has every subsystem fill theirs, then starts. Every hook
// left in the table has exactly one owner that answers it, so no caller needs to ask whether it is
// filled.
TEST_F(AssembledProgram, EveryHookIsFilledExactlyOnce)
{
    ASSERT_TRUE(program->Form_Load());

    for (const HookBase* hook : hooks().all())
        EXPECT_EQ(hook->fills(), 1) << hook->fullName() << " is not filled by its owner";
}

// Double-clicking a record's "Rating" cell opens the buyer's feedback page in the browser pane,
// which the grid view makes room for; the cell itself takes no edit.
TEST_F(AssembledProgram, StartingToEditARatingCellOpensTheBuyersFeedbackPageInThePane)
{
    mainform& window = *program;
    ASSERT_TRUE(window.Form_Load());
    window.resize(1100, 750);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    g().viewmode = QStringLiteral("GRID");
    hooks().mainwindow.setviewmode();
    const int row = storekit::addRecord(fromgrid(), {{"UserID", " buyer one "}});
    Grid& vars = ebayvarsgrid();
    vars.Clear();
    vars.setCols(6);
    vars.setRows(1);
    vars.AddItem({QStringLiteral("feedback_url"), QString(), QString(),
                  QStringLiteral("http://127.0.0.1:9/feedback?userid=[USERID]&page=[USERID]"), QString(), QString()});
    Browser& pane = window.workArea().WebBrowser();
    QList<QUrl> navigated;
    QObject::connect(&pane, &Browser::BeforeNavigate, &window, [&](const QUrl& url) { navigated.append(url); });

    GridView& view = *window.fromgridView();
    const QModelIndex cell = view.model()->index(row - fromgrid().FixedRows(), fromgrid().ColIndex(QStringLiteral("Rating")));
    view.scrollTo(cell);
    const QPoint at = view.visualRect(cell).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);

    const QString expected = QStringLiteral("http://127.0.0.1:9/feedback?userid=buyer%20one&page=buyer%20one");
    // The start page may still be on its way into the pane; the feedback page is the one asked for.
    EXPECT_TRUE(test::waitFor([&] { return navigated.contains(QUrl(expected)); }, 20000))
        << "the feedback page was not opened";
    EXPECT_EQ(g().viewmode, QStringLiteral("SPLIT"));
    EXPECT_TRUE(pane.isVisible());
    for (const QLineEdit* editor : view.findChildren<QLineEdit*>())
        EXPECT_FALSE(editor->isVisible()) << "the cell took an edit";
    clearebayvars();
}

} // namespace
