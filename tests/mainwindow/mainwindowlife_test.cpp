#include "support/scripteddialoghost.h"
#include "support/testenv.h"

#include "core/appfolders.h"
#include "core/busyscope.h"
#include "core/commandtable.h"
#include "core/configfile.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/itemrowindex.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "mainwindow/columnlayout.h"
#include "mainwindow/commandsbinder.h"
#include "mainwindow/folderswitch.h"
#include "mainwindow/gridbinder.h"
#include "mainwindow/lifecycle.h"
#include "mainwindow/mainform.h"
#include "mainwindow/recordcommands.h"
#include "mainwindow/recordsearch.h"
#include "mainwindow/recorddecoration.h"
#include "mainwindow/recordsort.h"
#include "mainwindow/treebinder.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/gridview.h"
#include "platform/savefile.h"
#include "platform/textvalues.h"
#include "web/webglobals.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <vector>

namespace bm::mainwindowlife_test {
namespace {

using test::containing;
using test::ScriptedDialogHost;

// Whether the layout file names this column as the one shown at the left (its last number line).
bool layoutLeftColumnIs(const QString& path, const QByteArray& line)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("\r\n" + line + "\r\n\r\n\r\n\r\n\r\n");
}

// A grid's cells and check boxes, row by row: what its table file holds.
QStringList contentOf(const Grid& grid)
{
    QStringList rows;
    for (int r = 0; r < grid.Rows(); ++r) {
        QString row = grid.rowTexts(r).join(QLatin1Char('|'));
        for (int c = 0; c < grid.Cols(); ++c) {
            if (grid.CellChecked(r, c) != CellCheck::None)
                row += QStringLiteral(" [%1:%2]").arg(c).arg(static_cast<int>(grid.CellChecked(r, c)));
        }
        rows.append(row);
    }
    return rows;
}

QStringList fileContent(const QString& path)
{
    Grid grid;
    grid.LoadGrid(path);
    return contentOf(grid);
}

// Which file stands at a path and when it was last written: a save renames a new file into place.
struct FileIdentity {
    ino_t inode = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identityOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// A main window after an accepted first start.
class MainWindowLife : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setDesktopFolderForTests(test::dataHome() + QStringLiteral("/Desktop"));
        host.expectMessage("Brindlemark Disclaimer", containing(QStringLiteral("disclaimer")), MsgResult::Yes);
        window = std::make_unique<mainform>();
        ASSERT_TRUE(window->Form_Load());
    }
    void TearDown() override
    {
        window.reset();
        setDesktopFolderForTests(QString());
    }
    // The shown folder's copy in the Data Safe, which closing makes on a Sunday.
    static QString safeCopyOfShownFolder()
    {
        return g().apppath + QStringLiteral("/Safe/") + QFileInfo(folderfilepath(g().currentfolderkey)).fileName();
    }
    static void makeItSunday() { clock().setNow(QDateTime(QDate(2024, 3, 17), QTime(18, 0))); }
    // The tree's second folder shown with three records added (not saved yet); its key, empty when
    // it could not be shown.
    QString showSecondFolderWithThreeRecords()
    {
        const QString other = statusfoldernodekeys().value(1);
        if (other.isEmpty() || other == g().currentfolderkey || !showfolder(other))
            return QString();
        addRecords(3);
        return other;
    }

    void addRecords(int n)
    {
        Grid& grid = fromgrid();
        for (int i = 0; i < n; ++i) {
            const int row = grid.Rows();
            grid.setRows(row + 1);
            grid.setText(row, QStringLiteral("Key"), QString::number(row));
            grid.setText(row, QStringLiteral("Item #"), QString::number(1000 + row));
        }
    }

    // The shown folder with four records whose item numbers are out of order, saved and loaded
    // again: the grid holds its file unchanged.
    void seedShownFolder()
    {
        addRecords(4);
        const QStringList items = {QStringLiteral("1003"), QStringLiteral("1001"), QStringLiteral("1004"),
                                   QStringLiteral("1002")};
        for (int r = 1; r <= 4; ++r)
            fromgrid().setText(r, QStringLiteral("Item #"), items[r - 1]);
        ASSERT_TRUE(savefolder(g().currentfolderkey));
        ASSERT_TRUE(loadfolder(g().currentfolderkey));
    }

    // The main window shown at a size whose grid scrolls through a few hundred records; its record
    // grid's view, once the window is on the screen.
    GridView& showWindow()
    {
        window->resize(900, 600);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window->fromgridView();
    }

    ScriptedDialogHost host;
    std::unique_ptr<mainform> window;
};

TEST_F(MainWindowLife, TheFirstRunInstallsThePicturesAndTheRecordGridHasItsLook)
{
    // The tree's own pictures, the bookmarks' and the archives' among them, and a status's.
    for (const char* key : {"c&r", "open", "close", "paid", "booked", "archive", "check"})
        EXPECT_TRUE(
            QFile::exists(g().apppath + QStringLiteral("/Icons/") + QLatin1String(key) + QStringLiteral(".ico")))
            << key;
    EXPECT_TRUE(window->ImageList2.contains(QStringLiteral("runrnm")));
    // Shown at the size they are drawn, never scaled.
    EXPECT_EQ(window->findChild<QTreeWidget*>(QStringLiteral("treeview"))->iconSize(),
              window->ImageList1.picture(QStringLiteral("c&r")).size());
    EXPECT_EQ(window->findChild<QToolBar*>(QStringLiteral("Toolbar1"))->iconSize(),
              window->ImageList2.picture(QStringLiteral("exit")).size());
    EXPECT_EQ(colorgrid().Rows(), 1) << "no status colours without the colour file";
    EXPECT_EQ(togrid().Cols(), 56);
    const GridView* view = window->fromgridView();
    EXPECT_TRUE(view->alternatingRowColors());
    EXPECT_EQ(view->palette().color(QPalette::AlternateBase), QColor(240, 250, 255));
    EXPECT_EQ(view->palette().color(QPalette::Highlight), QColor(120, 200, 220));
}

TEST_F(MainWindowLife, AFolderClickSavesTheShownFolderWithItsCountAndLoadsTheOther)
{
    const QString shown = QStringLiteral("ST-Current & Recent");
    const QStringList folders = statusfoldernodekeys();
    ASSERT_GE(folders.size(), 2);
    const QString other = folders[1];
    addRecords(3);
    fromgrid().moveCol(fromgrid().ColIndex(QStringLiteral("UserID")), 0); // a column dragged

    Q_EMIT window->treeBinder().NodeClick(other);
    EXPECT_EQ(g().currentfolderkey, other);
    EXPECT_EQ(windowstate().tree.caption(shown), QStringLiteral("Current & Recent (3)"));
    EXPECT_TRUE(QFile::exists(folderfilepath(shown)));
    EXPECT_TRUE(QFile::exists(columnlayoutpath(shown)));
    EXPECT_EQ(fromgrid().Rows(), 1);
    EXPECT_EQ(windowstate().tree.caption(other), statusnameofkey(other) + QStringLiteral(" (0)"));

    // The shown folder again: nothing saved or loaded, its name and count in the status line.
    addRecords(2);
    fromgrid().setSelectedRows({2});
    Q_EMIT window->treeBinder().NodeClick(other);
    EXPECT_EQ(fromgrid().Rows(), 3);
    EXPECT_TRUE(fromgrid().IsSelected(2));
    EXPECT_EQ(windowstate().status.text(), QLatin1Char('"') + statusnameofkey(other) + QStringLiteral("\"  2 Records"));

    // Back from the browser-only view: the split view, the first folder with its records and layout.
    g().viewmode = QStringLiteral("BROWSER");
    Q_EMIT window->treeBinder().NodeClick(shown);
    EXPECT_EQ(g().viewmode, QStringLiteral("SPLIT"));
    EXPECT_EQ(fromgrid().Rows(), 4);
    EXPECT_EQ(fromgrid().ColKey(0), QStringLiteral("UserID"));
    EXPECT_EQ(windowstate().tree.caption(other), statusnameofkey(other) + QStringLiteral(" (2)"));
}

TEST_F(MainWindowLife, AFolderClickDeliveredInTheSwitchsYieldNeverSavesOneFoldersRecordsAsAnothers)
{
    const QStringList folders = statusfoldernodekeys();
    ASSERT_GE(folders.size(), 3);
    const QString shown = g().currentfolderkey;
    const QString paid = folders[1];
    const QString third = folders[2];
    ASSERT_NE(paid, shown);
    ASSERT_NE(third, shown);
    const auto addMarked = [this](int n, const QString& mark) {
        addRecords(n);
        for (int r = fromgrid().Rows() - n; r < fromgrid().Rows(); ++r)
            fromgrid().setText(r, QStringLiteral("Description"), mark);
    };
    // The second folder holds two records of its own on disk; the shown folder holds three others.
    ASSERT_TRUE(showfolder(paid));
    addMarked(2, QStringLiteral("paid's"));
    ASSERT_TRUE(showfolder(shown));
    addMarked(3, QStringLiteral("shown's"));

    window->resize(900, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* tree = window->findChild<QTreeWidget*>(QStringLiteral("treeview"));
    ASSERT_NE(tree, nullptr);
    tree->expandAll();
    QTreeWidgetItem* thirdItem = window->treeBinder().item(third);
    ASSERT_NE(thirdItem, nullptr);
    const QPoint at = tree->visualItemRect(thirdItem).center();
    // The seller clicks the third folder while the switch runs: the click arrives in each of its yields
    // (a switch yields before the folder's default sort).
    setSetting(&Settings::defaultfoldersort, 1);
    int posted = 0;
    setYieldProbe([&] {
        if (++posted > 20)
            return;
        const QPointF local(at);
        const QPointF global(tree->viewport()->mapToGlobal(at));
        QCoreApplication::postEvent(tree->viewport(), new QMouseEvent(QEvent::MouseButtonPress, local, global,
                                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(tree->viewport(), new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    });
    showfolder(paid);
    setYieldProbe({});
    ASSERT_GT(posted, 0);

    ASSERT_TRUE(loadtogrid(paid));
    ASSERT_EQ(togrid().Rows(), 3) << "the second folder keeps its own two records";
    for (int r = 1; r < togrid().Rows(); ++r)
        EXPECT_EQ(togrid().TextMatrix(r, togrid().ColIndex(QStringLiteral("Description"))), QStringLiteral("paid's"));
    ASSERT_TRUE(loadtogrid(shown));
    EXPECT_EQ(togrid().Rows(), 4) << "the first folder was saved with its three records";
    EXPECT_EQ(g().currentfolderkey, paid);
    EXPECT_EQ(fromgrid().Rows(), 3) << "the grid shows the folder it was switched to";
}

TEST_F(MainWindowLife, AFolderSwitchIsDrawnWhenItReturnsAndLetsTheEventsRunOnlyBeforeADefaultSort)
{
    const QString shown = g().currentfolderkey;
    const QString other = showSecondFolderWithThreeRecords();
    ASSERT_FALSE(other.isEmpty());
    const struct {
        const char* what;
        std::int16_t sort;
        int yields;
    } cases[] = {
        {"no default sort: drawn once, on the return", 0, 0},
        {"a default sort: the rows drawn while it sorts", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setSetting(&Settings::defaultfoldersort, c.sort);
        ASSERT_TRUE(showfolder(shown));
        int yields = 0;
        setYieldProbe([&yields] { ++yields; });
        ASSERT_TRUE(showfolder(other));
        setYieldProbe({});
        EXPECT_EQ(fromgrid().Rows(), 4);
        EXPECT_EQ(yields, c.yields);
    }
}

// The paints of the record grid's cells until the events run out, and the scroll range they left.
class GridPaints : public QObject
{
public:
    explicit GridPaints(GridView& view)
        : m_view(view)
    {
        m_view.viewport()->installEventFilter(this);
    }
    ~GridPaints() override { m_view.viewport()->removeEventFilter(this); }
    // The events run as a seller's window runs them after a command returns: every posted event and
    // every due timer, until a pass finds none left that paints.
    int paintsUntilIdle()
    {
        paints = 0;
        for (int pass = 0; pass < 20; ++pass)
            QCoreApplication::processEvents();
        return paints;
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;

private:
    GridView& m_view;
};

TEST_F(MainWindowLife, ASwitchAndASearchAreLaidOutWhenTheyReturnAndDrawTheRecordsOnce)
{
    hooks().invoice.showinvoices.replaceForTests([] {});
    const QString shown = g().currentfolderkey;
    addRecords(2);
    fromgrid().setText(1, QStringLiteral("UserID"), QStringLiteral("buyer_found"));
    ASSERT_TRUE(savefolder(shown));
    const QString other = statusfoldernodekeys().value(1);
    ASSERT_FALSE(other.isEmpty());
    ASSERT_TRUE(showfolder(other));
    addRecords(400);   // rows enough to scroll
    fromgrid().setText(300, QStringLiteral("UserID"), QStringLiteral("buyer_found"));
    ASSERT_TRUE(savefolder(other));
    ASSERT_TRUE(showfolder(shown));

    GridView& view = showWindow();
    GridPaints paints(view);
    paints.paintsUntilIdle();
    const int fewRowsRange = view.verticalScrollBar()->maximum();

    // The switch to the long folder: its scroll range is there on the return, before any event.
    ASSERT_TRUE(showfolder(other));
    const int rangeOnReturn = view.verticalScrollBar()->maximum();
    EXPECT_EQ(paints.paintsUntilIdle(), 1);
    EXPECT_GT(view.verticalScrollBar()->maximum(), fewRowsRange);
    EXPECT_EQ(rangeOnReturn, view.verticalScrollBar()->maximum());

    // Back, then a search that walks through the long folder and ends on the short one again.
    ASSERT_TRUE(showfolder(shown));
    EXPECT_EQ(view.verticalScrollBar()->maximum(), fewRowsRange);
    EXPECT_EQ(paints.paintsUntilIdle(), 1);
    searchcolumn(QStringLiteral("buyer_found"), QStringLiteral("UserID"), true);
    EXPECT_EQ(g().currentfolderkey, shown);
    EXPECT_EQ(fromgrid().SelectedRows(), 1);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), fewRowsRange);
    EXPECT_EQ(paints.paintsUntilIdle(), 1);
}

// The frozen columns show the rows the cells beside them show, on a switch's and a search's return
// and once the events ran: a folder with frozen columns, scrolled, switched away from and back, and
// a search that brings a match far down into view.
TEST_F(MainWindowLife, TheFrozenColumnsShowTheRowsBesideThemAfterASwitchAndASearch)
{
    hooks().invoice.showinvoices.replaceForTests([] {});
    const QString shown = g().currentfolderkey;
    addRecords(2);
    ASSERT_TRUE(savefolder(shown));
    const QString other = statusfoldernodekeys().value(1);
    ASSERT_FALSE(other.isEmpty());
    ASSERT_TRUE(showfolder(other));
    addRecords(400);
    fromgrid().setText(350, QStringLiteral("UserID"), QStringLiteral("buyer_far"));
    fromgrid().setFixedCols(2);
    ASSERT_TRUE(savefolder(other));

    GridView& view = showWindow();
    GridPaints paints(view);
    paints.paintsUntilIdle();
    QTableView* frozen = view.frozenColumnsView();
    ASSERT_NE(frozen, nullptr);
    const auto same = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(frozen->isVisible(), fromgrid().FixedCols() > 0);
        if (fromgrid().FixedCols() == 0)
            return;
        EXPECT_EQ(frozen->verticalScrollBar()->maximum(), view.verticalScrollBar()->maximum());
        EXPECT_EQ(frozen->verticalScrollBar()->value(), view.verticalScrollBar()->value());
        EXPECT_EQ(frozen->rowAt(0), view.rowAt(0));
        EXPECT_EQ(frozen->rowAt(frozen->viewport()->height() - 1), view.rowAt(view.viewport()->height() - 1));
    };
    same("shown at first");
    ASSERT_TRUE(showfolder(shown));
    same("the short folder on the return");
    paints.paintsUntilIdle();
    ASSERT_TRUE(showfolder(other));
    ASSERT_EQ(fromgrid().FixedCols(), 2);
    same("the long folder on the return");
    paints.paintsUntilIdle();
    same("the long folder after the events");
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    paints.paintsUntilIdle();
    same("scrolled to the end");

    view.verticalScrollBar()->setValue(0);
    paints.paintsUntilIdle();
    searchcolumn(QStringLiteral("buyer_far"), QStringLiteral("UserID"), true);
    EXPECT_EQ(g().currentfolderkey, other);
    EXPECT_EQ(fromgrid().SelectedRows(), 1);
    EXPECT_GT(view.rowAt(0), 200) << "the match brought into view";
    same("the search on its return");
    paints.paintsUntilIdle();
    same("the search after the events");
}

TEST_F(MainWindowLife, ASwitchBuildsTheRefreshsItemIndexForCurrentAndRecentAloneAndAnotherFolderAtItsFirstLookUp)
{
    const QString current = QStringLiteral("ST-Current & Recent");
    ASSERT_EQ(g().currentfolderkey, current);
    const QString other = showSecondFolderWithThreeRecords();
    ASSERT_FALSE(other.isEmpty());
    fromgrid().setText(2, QStringLiteral("Item #"), QStringLiteral("4242"));
    ASSERT_TRUE(showfolder(current));
    addRecords(2);
    ASSERT_TRUE(showfolder(other));
    const int reads = itemrowindex().columnReads();
    ASSERT_TRUE(showfolder(current));
    EXPECT_EQ(itemrowindex().columnReads(), reads + 1) << "the refresh's folder: built with its load";
    ASSERT_TRUE(showfolder(other));
    EXPECT_EQ(itemrowindex().columnReads(), reads + 1) << "another folder: not built by the switch";
    EXPECT_EQ(itemrowindex().rowsOf(fromgrid(), QStringLiteral("4242")), std::vector<int>{2});
    EXPECT_EQ(itemrowindex().columnReads(), reads + 2) << "built at its first look-up";
}

TEST_F(MainWindowLife, AFolderThatCouldNotBeReadDoesNotKeepTheSellerFromSwitchingAway)
{
    const QStringList folders = statusfoldernodekeys();
    ASSERT_GE(folders.size(), 2);
    const QString shown = g().currentfolderkey;
    const QString unreadable = folders[1];
    ASSERT_NE(unreadable, shown);
    addRecords(2);
    ASSERT_TRUE(savefolder(shown));
    // Something that is no file stands where the second folder's file belongs: it cannot be read.
    ASSERT_TRUE(QDir().mkpath(folderfilepath(unreadable)));
    host.expectMessage(containing(QStringLiteral("Error Loading Data")), test::TextMatch(), MsgResult::Ok);
    host.expectMessage("Confirm Restore Backup Data", "Overwrite Current Data Files with BackUp Data ?", MsgResult::No);
    EXPECT_FALSE(showfolder(unreadable));
    ASSERT_FALSE(gridloadedwhole(fromgrid()));

    // The grid holds nothing of that folder, so nothing is lost by loading another over it.
    EXPECT_TRUE(showfolder(shown));
    EXPECT_EQ(g().currentfolderkey, shown);
    EXPECT_EQ(fromgrid().Rows(), 3);
    EXPECT_TRUE(gridloadedwhole(fromgrid()));
    EXPECT_TRUE(QFileInfo(folderfilepath(unreadable)).isDir()) << "nothing was written over the unreadable folder";
    EXPECT_EQ(host.pending(), 0);
}

TEST_F(MainWindowLife, AClosePressedInsideAnOperationsYieldDoesNotRunTheUnloadNestedInIt)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    addRecords(2);
    makeItSunday();
    bool closedInside = true;
    int yields = 0;
    setYieldProbe([&] {
        if (++yields == 1)
            closedInside = window->close();
    });
    ASSERT_TRUE(savefolder(g().currentfolderkey)); // an operation that yields
    setYieldProbe({});
    ASSERT_GE(yields, 1);
    EXPECT_FALSE(closedInside) << "the close waits until the operation has ended";
    EXPECT_TRUE(window->isVisible());
    // No shut-down step ran inside the operation: no Sunday copy, and no backup question (the
    // strict host fails on one).
    EXPECT_FALSE(QFileInfo::exists(safeCopyOfShownFolder()));

    host.expectMessage("Confirm Backup Data", containing(QStringLiteral("Overwriting Existing Backup ?")), MsgResult::No);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(QFileInfo::exists(safeCopyOfShownFolder()));
    EXPECT_EQ(host.pending(), 0);
}

TEST_F(MainWindowLife, HeaderClicksAndRightClicksRunTheSortsAndTheStatusColour)
{
    Grid& grid = fromgrid();
    addRecords(4);
    const int item = grid.ColIndex(QStringLiteral("Item #"));
    const int es = grid.ColIndex(QStringLiteral("ES"));
    const int fgs = grid.ColIndex(QStringLiteral("FGS"));
    const char* ends[] = {"0", "3", "1", "3"};
    const char* given[] = {"", "1", "3", "2"};
    for (int r = 1; r <= 4; ++r) {
        grid.setTextMatrix(r, es, QString::fromLatin1(ends[r - 1]));
        grid.setTextMatrix(r, fgs, QString::fromLatin1(given[r - 1]));
    }
    const auto items = [&grid, item] {
        QStringList out;
        for (int r = 1; r < grid.Rows(); ++r)
            out.append(grid.TextMatrix(r, item));
        return out.join(QLatin1Char(' '));
    };
    // Two rows selected: only their block is sorted, and the grid's own sort does not follow.
    grid.setSelectedRows({2, 3});
    bool cancel = false;
    window->fromgridBeforeSort(item, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(items(), QStringLiteral("1001 1002 1003 1004"));
    window->fromgridBeforeSort(item, cancel);
    EXPECT_EQ(items(), QStringLiteral("1001 1003 1002 1004"));
    // One row selected, the "EI" header: the group sort, sold first.
    grid.setSelectedRows({1});
    cancel = false;
    window->fromgridBeforeSort(grid.ColIndex(QStringLiteral("EI")), cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(grid.TextMatrix(1, es), QStringLiteral("3"));
    EXPECT_EQ(grid.TextMatrix(4, es), QStringLiteral("0"));
    // A plain header click is the grid's own sort.
    cancel = false;
    window->fromgridBeforeSort(item, cancel);
    EXPECT_FALSE(cancel);

    // Right clicks: Rating sorts by the feedback given; Status asks for the status's colour.
    window->fromgridRightClick(1, grid.ColIndex(QStringLiteral("Rating")));
    EXPECT_EQ(grid.TextMatrix(1, fgs), QStringLiteral("3"));
    EXPECT_TRUE(grid.TextMatrix(4, fgs).isEmpty());
    const int status = grid.ColIndex(QStringLiteral("Status"));
    grid.setTextMatrix(2, status, QStringLiteral("Paid"));
    host.expectColor(QColor(0, 128, 0));
    window->fromgridRightClick(2, status);
    EXPECT_EQ(statuscolor(QStringLiteral("paid")), QColor(0, 128, 0));
    EXPECT_EQ(window->gridBinder().decoration().look(2, status).fore, QColor(0, 128, 0));
    window->fromgridRightClick(3, status); // a blank status opens no dialog (the host expects none)
    EXPECT_EQ(host.pending(), 0);
}

TEST_F(MainWindowLife, AHeaderClickWithTwoRowsSelectedSortsOnlyTheirBlock)
{
    Grid& grid = fromgrid();
    addRecords(4);
    const int item = grid.ColIndex(QStringLiteral("Item #"));
    const int description = grid.ColIndex(QStringLiteral("Description"));
    const char* texts[] = {"d", "c", "b", "a"};
    for (int r = 1; r <= 4; ++r)
        grid.setTextMatrix(r, description, QString::fromLatin1(texts[r - 1]));
    window->resize(1000, 600);
    window->show();
    grid.setSelectedRows({2, 3});
    doevents();
    QHeaderView* header = window->fromgridView()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(description) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    QStringList order;
    for (int r = 1; r <= 4; ++r)
        order.append(grid.TextMatrix(r, item));
    EXPECT_EQ(order.join(QLatin1Char(' ')), QStringLiteral("1001 1003 1002 1004")) << "rows 2 and 3 only, ascending";
}

TEST_F(MainWindowLife, AFolderComesBackScrolledSidewaysToItsLeftColumn)
{
    window->resize(700, 500);
    window->show();
    addRecords(3);
    const QString shown = g().currentfolderkey;
    const int status = fromgrid().ColIndex(QStringLiteral("Status"));
    ASSERT_GT(status, 3);
    ASSERT_TRUE(savefolder(shown));
    savecolumnsettings(fromgrid(), shown, status);
    ASSERT_TRUE(loadfolder(shown));
    for (int i = 0; i < 3; ++i)
        doevents();
    EXPECT_EQ(window->fromgridView()->LeftCol(), status);
    // Saved again, the folder keeps the column it shows at the left.
    ASSERT_TRUE(savefolder(shown));
    EXPECT_TRUE(layoutLeftColumnIs(columnlayoutpath(shown), QByteArray::number(status)));
}

TEST_F(MainWindowLife, WhileAutoRefreshRunsTheWindowStaysBusyWithOnlyAutoRefreshAndStopToPress)
{
    const CommandsBinder& binder = window->commandsBinder();
    GridView& view = *window->fromgridView();
    g().autorefreshon = true;
    disabletoolbar();
    enabletoolbar(); // a refresh ended: nothing changes while auto-refresh is on
    EXPECT_TRUE(isBusy());
    EXPECT_FALSE(view.isEnabled());
    EXPECT_TRUE(binder.toolbarAction(commandkeys::AutoRefresh)->isEnabled());
    EXPECT_TRUE(binder.toolbarAction(commandkeys::Stop)->isEnabled());
    EXPECT_FALSE(binder.toolbarAction(commandkeys::RefreshData)->isEnabled());
    EXPECT_EQ(windowstate().status.textColor(), QColor(0, 60, 0));
    g().autorefreshon = false;
    enabletoolbar();
    EXPECT_FALSE(isBusy());
    EXPECT_TRUE(view.isEnabled());
    EXPECT_TRUE(binder.toolbarAction(commandkeys::Delete)->isEnabled());
}

TEST_F(MainWindowLife, ClosingSavesMakesTheSundayCopyAndACancelledBackupKeepsTheWindowOpen)
{
    makeItSunday();
    addRecords(1);
    const auto safeRows = [] {
        Grid grid;
        grid.LoadGrid(safeCopyOfShownFolder());
        return grid.Rows();
    };
    const QString backupQuestion = QStringLiteral("Overwriting Existing Backup ?");
    host.expectMessage("Confirm Backup Data", containing(backupQuestion), MsgResult::Cancel);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(safeRows(), 2) << "the Sunday copy is made after the shown folder is saved";
    EXPECT_TRUE(window->timers().Timer2.isActive());

    // The next close runs every step again.
    ASSERT_TRUE(QFile::remove(safeCopyOfShownFolder()));
    host.expectMessage("Confirm Backup Data", containing(backupQuestion), MsgResult::No);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(safeRows(), 2);
    EXPECT_FALSE(window->isVisible());
}

// The seller may press the window's close button while a long operation yields. Its save would be
// refused (the operation holds the grids), so closing then would end the program without the shown
// folder saved and with the operation half done: the close waits until nothing runs.
TEST_F(MainWindowLife, ACloseDeliveredInsideALongOperationsYieldKeepsTheWindowOpen)
{
    addRecords(2);
    bool closed = true;
    {
        StoreOperation operation(QStringLiteral("mass edit"));
        setYieldProbe([this, &closed] { closed = window->close(); });
        doevents();
        setYieldProbe({});
    }
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window->isVisible()); // and no backup question inside (the strict host fails on one)
    EXPECT_TRUE(window->timers().Timer2.isActive());

    host.expectMessage("Confirm Backup Data", containing(QStringLiteral("Overwriting Existing Backup ?")), MsgResult::No);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(host.pending(), 0);
    const auto saved = [] {
        Grid grid;
        grid.LoadGrid(folderfilepath(g().currentfolderkey));
        return grid.Rows();
    }();
    EXPECT_EQ(saved, 3) << "the key row and both records";
}

// A header click sorts the record grid. Delivered inside the yield of an operation that has taken
// its rows (the deletion takes them before its confirmation), it would move other records under
// those row numbers: the grid takes no click while any operation runs, not only in the busy state.
TEST_F(MainWindowLife, AHeaderClickInsideADeletionsYieldDoesNotSortOtherRecordsUnderItsRows)
{
    addRecords(4);
    Grid& grid = fromgrid();
    for (int row = 1; row < grid.Rows(); ++row)
        grid.setText(row, QStringLiteral("Item #"), QString::number(2000 - row)); // a click sorts them backwards
    grid.setSelectedRows({1});
    GridView& view = *window->fromgridView();
    QHeaderView* header = view.horizontalHeader();
    const int itemCol = grid.colIndexOf(QStringLiteral("Item #"));
    const QPoint onItem(header->sectionViewportPosition(itemCol) + header->sectionSize(itemCol) / 2,
                        header->height() / 2);
    host.expectMessage("Confirm Delete Selected Database Records", containing(QStringLiteral("Delete")),
                       MsgResult::Yes);
    setYieldProbe([header, onItem] { QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onItem); });
    deleteselectedrecords();
    setYieldProbe({});
    QStringList keys;
    for (int row = 1; row < grid.Rows(); ++row)
        keys.append(grid.text(row, QStringLiteral("Key")));
    EXPECT_EQ(keys, (QStringList{"2", "3", "4"}));

    // Once nothing runs, the same click sorts.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onItem);
    EXPECT_EQ(grid.text(1, QStringLiteral("Key")), QStringLiteral("4"));
}

TEST_F(MainWindowLife, AutoRefreshCountsDownFollowsItsButtonAndPausesWhileATransferOrAnOperationRuns)
{
    MainTimers& timers = window->timers();
    EXPECT_FALSE(timers.Timer1.isActive());
    EXPECT_TRUE(timers.Timer2.isActive());
    windowstate().toolbar.setPressed(commandkeys::AutoRefresh, true);
    EXPECT_TRUE(timers.Timer1.isActive());

    // Without the seller's user ID a refresh begins by asking for it: each refresh the countdown
    // starts shows that window once, and the script fails on one more.
    settings().ebayuserid.clear();
    settings().ebaypassword.clear();
    int refreshes = 0;
    host.expectDialog(QStringLiteral("Useridform"), [&refreshes](QDialog&) {
        ++refreshes;
        return static_cast<int>(QDialog::Rejected);
    });
    host.expectMessage("eBay UserID or Password Not Present", containing(QStringLiteral("You must Supply")),
                       MsgResult::Ok);
    settings().autorefreshinterval = 2;
    QStringList shown;
    for (int tick = 0; tick < 3; ++tick) {
        timers.Timer1_Timer();
        shown.append(windowstate().status.text());
    }
    EXPECT_EQ(shown, (QStringList{"Auto-Refresh Starts in 2 Seconds", "Auto-Refresh Starts in 1 Seconds",
                                  "Auto-Refresh Starts in 0 Seconds"}));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(timers.autorefreshticks, 0);

    // A transfer holds the count where it is; so does a tick that arrives inside an operation's yield.
    g().inetdone = false;
    timers.Timer1_Timer();
    EXPECT_EQ(timers.autorefreshticks, 0);
    g().inetdone = true;
    setYieldProbe([&timers] { timers.Timer1_Timer(); });
    doevents();
    setYieldProbe({});
    EXPECT_EQ(timers.autorefreshticks, 0);
    timers.Timer1_Timer();
    EXPECT_EQ(timers.autorefreshticks, 1);

    windowstate().toolbar.setPressed(commandkeys::AutoRefresh, false);
    EXPECT_FALSE(timers.Timer1.isActive());
}

TEST_F(MainWindowLife, TheMinuteClockKeepsTheEbayClockAndEveryTwelveHoursAsksForTheUpdateCheckAgain)
{
    MainTimers& timers = window->timers();
    webg().ebayclock.clear();
    settings().updatecheckdate = QStringLiteral("Dec-12-2026");
    timers.Timer2_Timer();
    EXPECT_FALSE(webg().ebayclock.isEmpty());
    EXPECT_EQ(timers.clockticks, 1);
    for (int i = 1; i < 719; ++i)
        timers.Timer2_Timer();
    EXPECT_EQ(settings().updatecheckdate, QStringLiteral("Dec-12-2026"));
    // The 720th minute, first delivered inside an operation's yield: held back to the next tick.
    setYieldProbe([&timers] { timers.Timer2_Timer(); });
    doevents();
    setYieldProbe({});
    EXPECT_EQ(settings().updatecheckdate, QStringLiteral("Dec-12-2026"));
    timers.Timer2_Timer();
    EXPECT_TRUE(settings().updatecheckdate.isEmpty());
    EXPECT_EQ(timers.clockticks, 0);
    const QByteArray config = [] {
        QFile f(configfilepath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    EXPECT_FALSE(config.contains("Dec-12-2026")) << "the settings were saved with the empty date";
}

TEST_F(MainWindowLife, ARightClickOnEitherHeaderOffersTheColumnsAlignmentThenCopiesTheItemNumber)
{
    addRecords(1);
    Grid& grid = fromgrid();
    const int item = grid.ColIndex(QStringLiteral("Item #"));
    grid.setFixedCols(item + 1);   // the Item # column frozen
    GridView& view = *window->fromgridView();
    QHeaderView* frozenHeader = view.frozenColumnsView()->horizontalHeader();
    QHeaderView* ownHeader = view.horizontalHeader();
    view.setCurrentIndex(grid.index(0, item));
    const struct {
        const char* name;
        QHeaderView* header;
        int x;
    } cases[] = {{"the frozen columns' header", frozenHeader, frozenHeader->sectionViewportPosition(item) + 2},
                 {"the grid's own header", ownHeader, view.frozenColumnsView()->width() + 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setClipboardText(QStringLiteral("old"));
        QString clipboardWhileAsked;
        host.expectDialog(QStringLiteral("alignmentform"), [&](QDialog& dialog) {
            clipboardWhileAsked = clipboardText();
            dialog.reject();
            return dialog.result();
        });
        const QPoint at(c.x, c.header->height() / 2);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, c.header->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(c.header->viewport(), &menu);
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(clipboardWhileAsked, QStringLiteral("old")) << "the alignment comes first";
        EXPECT_EQ(clipboardText(), QStringLiteral("1001"));
    }
}

TEST_F(MainWindowLife, EveryChangeOfTheShownFolderReachesItsFileWhenTheSellerSwitchesAway)
{
    const QString shown = g().currentfolderkey;
    const QStringList folders = statusfoldernodekeys();
    ASSERT_GE(folders.size(), 3);
    const QString other = folders[1];
    const QString target = folders[2];
    ASSERT_NE(other, shown);
    ASSERT_NE(target, shown);
    seedShownFolder();
    GridView& view = *window->fromgridView();
    QHeaderView* header = view.horizontalHeader();
    const auto col = [](const char* key) { return fromgrid().ColIndex(QString::fromLatin1(key)); };
    using Change = std::function<void(Grid&)>;
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"a cell typed in place", [](Grid& g) { g.setData(g.index(0, 5), QStringLiteral("typed"), Qt::EditRole); }},
        {"a cell set by a procedure", [](Grid& g) { g.setText(2, QStringLiteral("Description"), QStringLiteral("set")); }},
        {"a check box", [](Grid& g) { g.setCellChecked(3, 2, CellCheck::Checked); }},
        {"a record added", [this](Grid&) { addRecords(1); }},
        {"a record added before others", [](Grid& g) { g.AddItem({QStringLiteral("new")}, 1); }},
        {"a record removed", [](Grid& g) { g.RemoveItem(2); }},
        {"records removed together", [](Grid& g) { g.removeRows({1, 3}); }},
        {"a record moved", [](Grid& g) { g.moveRow(1, g.Rows() - 1); }},
        {"a header click's sort",
         [&](Grid& g) {
             g.clearSelection();
             Q_EMIT header->sectionClicked(col("Item #"));
         }},
        {"the same header clicked again (the other direction)",
         [&](Grid& g) {
             g.clearSelection();
             Q_EMIT header->sectionClicked(col("Item #"));
         }},
        {"a block sort of the selected rows",
         [&](Grid& g) {
             g.setSelectedRows({1, 2, 3});
             sortselectedrows(g, col("Key"));
             g.clearSelection();
         }},
        {"a column dragged", [&](Grid&) { header->moveSection(col("Status"), 0); }},
        {"the rows cut back", [](Grid& g) { g.setRows(g.Rows() - 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folderfilepath(shown);
        const QStringList before = fileContent(path);
        ASSERT_TRUE(fromgrid().holdsUnchanged(path));
        c.change(fromgrid());
        const QStringList changed = contentOf(fromgrid());
        ASSERT_NE(changed, before) << "the change changed nothing";
        ASSERT_TRUE(showfolder(other));
        EXPECT_EQ(fileContent(path), changed);
        ASSERT_TRUE(showfolder(shown));
        EXPECT_EQ(contentOf(fromgrid()), changed);
    }

    // Records moved to another folder and records deleted are saved by their own procedures; the
    // switch then finds the folder as its file holds it and leaves the file alone.
    fromgrid().setSelectedRows({1});
    host.expectMessage(containing(QStringLiteral("Confirm Delete")), test::TextMatch(), MsgResult::Yes);
    deleteselectedrecords();
    std::optional<Failure> told;
    ASSERT_TRUE(transferrecords({1}, target, told));
    const QStringList afterBoth = contentOf(fromgrid());
    const FileIdentity written = identityOf(folderfilepath(shown));
    ASSERT_TRUE(showfolder(other));
    EXPECT_EQ(identityOf(folderfilepath(shown)), written);
    EXPECT_EQ(fileContent(folderfilepath(shown)), afterBoth);
    EXPECT_EQ(host.pending(), 0);
}

TEST_F(MainWindowLife, AFolderNobodyChangedIsNotWrittenAgainWhileItsLayoutIs)
{
    const QString shown = g().currentfolderkey;
    const QStringList folders = statusfoldernodekeys();
    ASSERT_GE(folders.size(), 2);
    const QString other = folders[1];
    seedShownFolder();
    const QString path = folderfilepath(shown);
    const FileIdentity loaded = identityOf(path);
    ASSERT_NE(loaded.inode, ino_t(0));

    // What the folder file does not hold: a width, an alignment, the selection, a colour, and a
    // header click that finds the rows already in its order.
    Grid& grid = fromgrid();
    const int description = grid.ColIndex(QStringLiteral("Description"));
    const int key = grid.ColIndex(QStringLiteral("Key"));
    grid.setColWidth(description, Twips(4321));
    grid.setColAlignment(description, ColAlign::Right);
    grid.setSelectedRows({2});
    grid.setCellBackColor(1, description, Qt::yellow);
    Q_EMIT window->fromgridView()->horizontalHeader()->sectionClicked(key);
    ASSERT_FALSE(grid.isModified());
    ASSERT_TRUE(showfolder(other));
    EXPECT_EQ(identityOf(path), loaded) << "the folder file was written again";
    QFile layout(columnlayoutpath(shown));
    ASSERT_TRUE(layout.open(QIODevice::ReadOnly));
    EXPECT_TRUE(layout.readAll().contains("Description\r\n4321\r\n7\r\n")) << "the layout was saved";

    // A folder sorted by the default sort as it loads is as unchanged as one shown in file order.
    addRecords(3);
    const QStringList ends = {QStringLiteral("Mar-05-2026 10:00:00"), QStringLiteral("Jan-02-2026 09:00:00"),
                              QStringLiteral("Feb-11-2026 18:30:00")};
    for (int r = 1; r <= 3; ++r)
        grid.setText(r, QStringLiteral("Auction End"), ends[r - 1]);
    ASSERT_TRUE(showfolder(shown));
    EXPECT_EQ(identityOf(path), loaded) << "nor when it was shown again";
    const FileIdentity otherSaved = identityOf(folderfilepath(other));
    setSetting(&Settings::defaultfoldersort, 5);
    ASSERT_TRUE(showfolder(other));
    EXPECT_EQ(grid.text(1, QStringLiteral("Auction End")), ends[1]) << "sorted as it loaded";
    ASSERT_TRUE(showfolder(shown));
    EXPECT_EQ(identityOf(folderfilepath(other)), otherSaved);
    EXPECT_EQ(windowstate().tree.caption(other), statusnameofkey(other) + QStringLiteral(" (3)"));
}

TEST_F(MainWindowLife, AChangeWhoseSaveFailedStaysChangedAndTheNextSwitchSavesIt)
{
    const QString shown = g().currentfolderkey;
    const QString other = statusfoldernodekeys().value(1);
    ASSERT_NE(other, shown);
    seedShownFolder();
    const QString path = folderfilepath(shown);
    fromgrid().setText(1, QStringLiteral("Description"), QStringLiteral("kept"));
    const QStringList edited = contentOf(fromgrid());

    setSaveStepFailureForTests([](SaveStep step) { return step == SaveStep::Rename ? ENOSPC : 0; });
    host.expectMessage(containing(QStringLiteral("Error Saving Data")), test::TextMatch(), MsgResult::Ok);
    EXPECT_FALSE(showfolder(other));
    setSaveStepFailureForTests({});
    EXPECT_EQ(g().currentfolderkey, shown) << "the folder whose save failed stays shown";
    EXPECT_TRUE(fromgrid().isModified());
    EXPECT_NE(fileContent(path), edited);

    ASSERT_TRUE(showfolder(other));
    EXPECT_EQ(fileContent(path), edited);
    EXPECT_EQ(host.pending(), 0);
}

TEST_F(MainWindowLife, AChangeMadeInTheLoadsYieldIsNotTakenForAPartOfTheLoad)
{
    const QString shown = g().currentfolderkey;
    const QString other = showSecondFolderWithThreeRecords();
    ASSERT_FALSE(other.isEmpty());
    ASSERT_TRUE(showfolder(shown));
    // The folder is sorted by default as it loads; something writes a cell in the yield before that.
    setSetting(&Settings::defaultfoldersort, 1);
    bool written = false;
    setYieldProbe([&written] {
        if (!written && fromgrid().Rows() == 4) {
            fromgrid().setText(2, QStringLiteral("Description"), QStringLiteral("in the yield"));
            written = true;
        }
    });
    ASSERT_TRUE(showfolder(other));
    setYieldProbe({});
    ASSERT_TRUE(written);
    EXPECT_TRUE(fromgrid().isModified());
    ASSERT_TRUE(showfolder(shown));
    ASSERT_TRUE(loadtogrid(other));
    EXPECT_GE(togrid().FindRow(QStringLiteral("in the yield"), 1, togrid().ColIndex(QStringLiteral("Description"))), 1);
}

TEST_F(MainWindowLife, TheMinuteClockFollowsADaylightSavingChangeWithoutARestart)
{
    const auto utc = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
    };
    const QTimeZone pacific(QByteArrayLiteral("America/Los_Angeles"));
    const struct {
        const char* zone;
        QDateTime from;       // the first tick, a few minutes before the change
        int before;
        int after;
        bool pacificClock;    // whole-hour zone: the eBay clock is the Pacific wall clock
    } cases[] = {
        // Berlin goes to summer time at 01:00 UTC, weeks after the Pacific coast.
        {"Europe/Berlin", utc(3, 29, 0, 57), -8, -9, true},
        // The Pacific coast itself, seen from a zone that never changes.
        {"UTC", utc(3, 8, 9, 57), -8, -7, true},
        // Newfoundland, half an hour off, leaves summer time at 04:30 UTC: within a UTC hour.
        {"America/St_Johns", utc(11, 1, 4, 27), -5, -3, false},
    };
    MainTimers& timers = window->timers();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        const QTimeZone zone{QByteArray(c.zone)};
        ASSERT_TRUE(zone.isValid());
        clock().setLocalZone(zone);
        clock().setNow(c.from);
        timers.Timer2_Timer();
        EXPECT_EQ(g().ebayhouroffset, c.before);
        std::vector<int> offsets;
        for (int minute = 1; minute <= 6; ++minute) {
            clock().advance(60);
            timers.Timer2_Timer();
            offsets.push_back(g().ebayhouroffset);
            if (c.pacificClock) {
                EXPECT_EQ(webg().ebayclock, formatDateTimeText(clock().now().toTimeZone(pacific)))
                    << "minute " << minute;
            }
        }
        // The change falls on the third minute; the tick of that minute already counts it.
        EXPECT_EQ(offsets, (std::vector<int>{c.before, c.before, c.after, c.after, c.after, c.after}));
    }
}

} // namespace
} // namespace bm::mainwindowlife_test
