#include "support/scripteddialoghost.h"
#include "support/testenv.h"

#include "core/appfolders.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/windowstate.h"
#include "core/settings.h"
#include "dialogs/ui/imagelist.h"
#include "dialogs/ui/toolbarbuttons.h"
#include "invoice/ui/invoiceform.h"
#include "mainwindow/iconset.h"
#include "mainwindow/mainform.h"
#include "platform/eventloop.h"
#include "platform/desktop.h"
#include "platform/gridview.h"
#include "sim/server.h"

#include <QDialog>
#include <QFontInfo>
#include <QStyleOptionViewItem>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cmath>

namespace bm::recordgridwindow_test {
namespace {

using test::containing;
using test::ScriptedDialogHost;

// The record grid's events and the status folder windows as the assembled main window wires them.
class RecordGridWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setDesktopFolderForTests(test::dataHome() + QStringLiteral("/Desktop"));
        ScriptedDialogHost host;
        host.expectMessage("Brindlemark Disclaimer", containing(QStringLiteral("disclaimer")), MsgResult::Yes);
        window = std::make_unique<mainform>();
        ASSERT_TRUE(window->Form_Load());
        Grid& grid = fromgrid();
        for (const char* es : {"3", "0", "3"}) {
            grid.setRows(grid.Rows() + 1);
            grid.setText(grid.Rows() - 1, QStringLiteral("ES"), QString::fromLatin1(es));
            grid.setText(grid.Rows() - 1, QStringLiteral("Qty"), QStringLiteral("1"));
            grid.setText(grid.Rows() - 1, QStringLiteral("SubTotal"), QStringLiteral("10.00"));
            grid.setText(grid.Rows() - 1, QStringLiteral("Status Date"), QStringLiteral("Mar-01-2005"));
        }
    }
    void TearDown() override
    {
        window.reset();
        setDesktopFolderForTests(QString());
    }

    std::unique_ptr<mainform> window;
};

// The other windows show the pictures the main window loaded: the tree's keys in file-name order for
// the icon choices, and the same picture on a borrowed toolbar button as in the main window's list.
TEST_F(RecordGridWindow, OtherWindowsShowThePicturesTheMainWindowLoaded)
{
    QStringList tree = window->ImageList1.keys();
    tree.sort();
    ASSERT_GE(tree.size(), treeIconKeys().size());
    EXPECT_EQ(treePictureKeys(), tree);
    QToolBar bar;
    const ToolbarButton buttons[] = {{"Download", "Download", "download", "", QStyle::SP_ArrowDown}};
    const QHash<QString, QAction*> actions = addtoolbarbuttons(bar, buttons, [](const QString&) {});
    const QImage shown = actions.value(QStringLiteral("Download"))->icon().pixmap(22, 22).toImage();
    const QImage loaded = window->ImageList3.picture(QStringLiteral("download")).toImage();
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32), loaded.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(pictureLists().ImageList2.picture(QStringLiteral("exit")).toImage(),
              window->ImageList2.picture(QStringLiteral("exit")).toImage());
}

TEST_F(RecordGridWindow, TheWindowOpensTheStatusFolderWindowsAndShowsSelectionTotals)
{
    GridView& view = *window->fromgridView();
    view.selectAll();
    EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("browsertext"))->text(),
              QStringLiteral("Won=2   Running=1   Qty=3   Bids=30.00"));
}

TEST_F(RecordGridWindow, StartingToEditAStatusDateOpensTheCalendar)
{
    GridView& view = *window->fromgridView();
    view.setFocus();
    view.setCurrentIndex(fromgrid().index(1, fromgrid().colIndexOf(QStringLiteral("Status Date"))));
    ScriptedDialogHost host;
    host.expectDialog("calendarform", [](QDialog& d) {
        d.reject();
        return d.result();
    });
    // F2 is the window's Refresh Data key; the seller starts an edit by double-clicking or typing.
    static_cast<QAbstractItemView&>(view).edit(view.currentIndex());
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(fromgrid().text(2, QStringLiteral("Status Date")), QStringLiteral("Mar-01-2005"));
}

TEST_F(RecordGridWindow, TheInvoiceAndBuyerCellsOpenTheInvoiceAndTheBuyersWindows)
{
    Grid& grid = fromgrid();
    grid.setText(1, QStringLiteral("UserID"), QStringLiteral("ann"));
    grid.setText(1, QStringLiteral("Key"), QStringLiteral("41"));
    grid.setText(1, QStringLiteral("Item #"), QStringLiteral("101"));
    settings().showinvoicemodal = 1;
    GridView& view = *window->fromgridView();
    ScriptedDialogHost host;
    QString invoiced;
    host.expectDialog("invoiceform", [&invoiced](QDialog& d) {
        const Grid& items = static_cast<invoiceform&>(d).items();
        invoiced = items.text(1, QStringLiteral("Key"));
        return 0;
    });
    QStringList opened;
    for (const char* dialog : {"multientryform", "multientryform", "ccform"}) {
        host.expectDialog(dialog, [&opened](QDialog& d) {
            opened.append(d.windowTitle());
            d.reject();
            return d.result();
        });
    }
    // The seller starts to edit each cell of the first record.
    view.setFocus();
    for (const char* key : {"Invoice #", "AI", "UNI", "CCI"}) {
        SCOPED_TRACE(key);
        view.setCurrentIndex(grid.index(0, grid.colIndexOf(QString::fromUtf8(key))));
        grid.setSelectedRows({1});
        static_cast<QAbstractItemView&>(view).edit(view.currentIndex());
        doevents();
    }
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(invoiced, QStringLiteral("41"));
    EXPECT_EQ(opened, (QStringList{"Address for : ann", "Notes : ann", "Credit Card Info"}));
}

TEST_F(RecordGridWindow, AHeaderClickWithOneRowSelectedSortsTheWholeFolderAndWithTwoOnlyTheirBlock)
{
    Grid& grid = fromgrid();
    const int item = grid.colIndexOf(QStringLiteral("Item #"));
    for (int r = 1; r < grid.Rows(); ++r)
        grid.setTextMatrix(r, item, QString::number(10 - r));   // 9 8 7
    const auto items = [&] {
        QStringList out;
        for (int r = 1; r < grid.Rows(); ++r)
            out << grid.TextMatrix(r, item);
        return out.join(QLatin1Char(' '));
    };
    GridView& view = *window->fromgridView();
    grid.setSelectedRows({1, 2});
    Q_EMIT view.horizontalHeader()->sectionClicked(item);
    EXPECT_EQ(items(), QStringLiteral("8 9 7")) << "only the selected block";
    grid.setSelectedRows({1});
    windowstate().pointer.setShape(PointerTarget::FromGrid, PointerShape::Hourglass);
    Q_EMIT view.horizontalHeader()->sectionClicked(item);
    EXPECT_EQ(items(), QStringLiteral("7 8 9")) << "the grid's own sort of the whole folder";
    EXPECT_EQ(windowstate().pointer.shape(PointerTarget::FromGrid), PointerShape::Default);
}

TEST_F(RecordGridWindow, EachDefaultWidthHoldsItsCaptionTheWholeItemNumberAndTheDemosUserIdsAndAddresses)
{
    const GridView& view = *window->fromgridView();
    const QHeaderView& header = *view.horizontalHeader();
    EXPECT_EQ(QFontInfo(header.font()).pointSize(), QFontInfo(view.font()).pointSize())
        << "the header shows the grid's face";
    Grid& grid = fromgrid();
    const auto eachCaptionWhole = [&] {
        int shown = 0;
        for (const RecordColumn& column : recordColumns()) {
            const int col = grid.colIndexOf(column.key);
            if (column.fromWidth == Twips(0)) {
                EXPECT_TRUE(view.isColumnHidden(col)) << column.key.toStdString();
                continue;
            }
            ++shown;
            // What the header itself says the caption needs (in bold, as it shows the cell cursor's
            // column), or the picture of a picture column.
            EXPECT_GE(header.sectionSize(col), header.sectionSizeHint(col)) << column.key.toStdString();
        }
        EXPECT_GT(shown, 30);
    };
    eachCaptionWhole();
    // A folder file that brought no key row is given the grid's set-up again: its widths still
    // hold their captions.
    {
        Grid keyless;
        keyless.setRows(2);
        keyless.setCols(kRecordColumnCount);
        keyless.setTextMatrix(1, 1, QStringLiteral("110123456789"));
        keyless.SaveGrid(folderfilepath(g().currentfolderkey));
    }
    ASSERT_TRUE(loadfolder(g().currentfolderkey));
    ASSERT_EQ(grid.ColIndex(QStringLiteral("Packing Charge")) >= 0, true);
    eachCaptionWhole();
    // A whole item number of today's twelve digits beside the picture of a store item, a five-figure
    // feedback score beside the face of the feedback left, and every buyer's user ID of the demo beside
    // the face of the feedback received and e-mail address, and an auction's end with its time of day,
    // as the cells' delegate lays them out.
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.font = view.font();
    option.fontMetrics = QFontMetrics(view.font());
    struct Cell {
        QString key;
        QString text;
        QString picture;
    };
    std::vector<Cell> cells = {{QStringLiteral("Item #"), QStringLiteral("110123456789"), QStringLiteral("stores")},
                               {QStringLiteral("Rating"), QStringLiteral("12,345"), QStringLiteral("fp")},
                               {QStringLiteral("Rating"), QStringLiteral("99,999"), QStringLiteral("fneg")},
                               {QStringLiteral("Auction End"), QStringLiteral("May-30-2026 23:59:59"), QString()}};
    sim::Server demo;
    demo.loadScenario(QStringLiteral("demo"));
    for (const sim::SimBuyer& buyer : demo.state().buyers) {
        cells.push_back({QStringLiteral("UserID"), buyer.userid, QStringLiteral("fneg")});
        cells.push_back({QStringLiteral("Email"), buyer.email, QString()});
    }
    ASSERT_GT(cells.size(), 20u);
    for (const Cell& cell : cells) {
        SCOPED_TRACE(cell.text.toStdString());
        const int col = grid.colIndexOf(cell.key);
        grid.setText(1, cell.key, cell.text);
        grid.setCellPicture(1, col, cell.picture.isEmpty() ? QPixmap() : drawIcon(cell.picture));
        EXPECT_GE(view.columnWidth(col), view.itemDelegate()->sizeHint(option, grid.index(0, col)).width());
    }
    // A caption that no longer fits (a column the seller narrowed) loses its end.
    EXPECT_EQ(header.textElideMode(), Qt::ElideRight);
}

TEST_F(RecordGridWindow, OnlyTheColumnsTooNarrowForTheirCaptionsGrowEachToWhatItNeeds)
{
    GridView& view = *window->fromgridView();
    QHeaderView& header = *view.horizontalHeader();
    Grid& grid = fromgrid();
    // Each shown column as wide as its default width when that holds the caption, else just as wide
    // as the caption needs.
    const auto eachAsItNeeds = [&] {
        int kept = 0;
        int widened = 0;
        for (const RecordColumn& column : recordColumns()) {
            if (column.fromWidth == Twips(0) || column.key == QLatin1String("Item #")
                || column.key == QLatin1String("Rating") || column.key == QLatin1String("UserID")
                || column.key == QLatin1String("Email") || column.key == QLatin1String("Auction End"))
                continue;
            SCOPED_TRACE(column.key.toStdString());
            const int col = grid.colIndexOf(column.key);
            const int asWritten = twipsToPixels(column.fromWidth);
            const int needed = header.sectionSizeHint(col);
            if (needed <= asWritten) {
                EXPECT_EQ(view.columnWidth(col), asWritten);
                ++kept;
            } else {
                EXPECT_GE(view.columnWidth(col), needed);
                EXPECT_LE(view.columnWidth(col), needed + 1);
                ++widened;
            }
        }
        EXPECT_GE(kept, 9);
        EXPECT_GT(widened, 0);
    };
    eachAsItNeeds();

    // The seller drags "Current Bid" to the front: the width goes with the column, and the column now
    // in its place keeps its own, also once the folder is read again from its files.
    const QString folder = g().currentfolderkey;
    const int bid = grid.colIndexOf(QStringLiteral("Current Bid"));
    const int bidWidth = view.columnWidth(bid);
    ASSERT_GT(bidWidth, twipsToPixels(Twips(850))) << "the caption needs more than the written width";
    header.moveSection(header.visualIndex(bid), 0);
    ASSERT_EQ(grid.colIndexOf(QStringLiteral("Current Bid")), 0);
    EXPECT_EQ(view.columnWidth(0), bidWidth);
    ASSERT_TRUE(savefolder(folder));
    ASSERT_TRUE(loadfolder(folder));
    ASSERT_EQ(grid.colIndexOf(QStringLiteral("Current Bid")), 0);
    eachAsItNeeds();

    // A width the seller drags is kept as dragged through the layout file.
    const int description = grid.colIndexOf(QStringLiteral("Description"));
    header.resizeSection(0, 150);
    header.resizeSection(description, 300);
    ASSERT_TRUE(savefolder(folder));
    ASSERT_TRUE(loadfolder(folder));
    EXPECT_EQ(view.columnWidth(grid.colIndexOf(QStringLiteral("Current Bid"))), 150);
    EXPECT_EQ(view.columnWidth(grid.colIndexOf(QStringLiteral("Description"))), 300);
}

TEST_F(RecordGridWindow, TheHeaderShowsTheDirectionOfTheLastSortByItsColumn)
{
    window->resize(1000, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    GridView& view = *window->fromgridView();
    QHeaderView& header = *view.horizontalHeader();
    Grid& grid = fromgrid();
    grid.clearSelection();
    const int col = grid.colIndexOf(QStringLiteral("Qty"));
    view.scrollTo(grid.index(0, col));
    const auto click = [&] {
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                          QPoint(header.sectionViewportPosition(col) + header.sectionSize(col) / 2, header.height() / 2));
    };
    EXPECT_FALSE(header.isSortIndicatorShown());
    click();
    EXPECT_TRUE(header.isSortIndicatorShown());
    EXPECT_EQ(header.sortIndicatorSection(), col);
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::AscendingOrder);
    click();
    EXPECT_EQ(header.sortIndicatorSection(), col);
    EXPECT_EQ(header.sortIndicatorOrder(), Qt::DescendingOrder);
    // Rows put in another order by the program, or another folder shown, leave no arrow behind.
    bool cancelled = false;
    window->fromgridBeforeSort(grid.colIndexOf(QStringLiteral("EI")), cancelled); // the group sort
    EXPECT_FALSE(header.isSortIndicatorShown());
    click();
    ASSERT_TRUE(header.isSortIndicatorShown());
    ASSERT_TRUE(loadfolder(g().currentfolderkey));
    EXPECT_FALSE(header.isSortIndicatorShown());
}

// The WCAG contrast ratio of two colours: 1 for the same colour, 21 for black on white.
double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            v /= 255.0;
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(RecordGridWindow, TheSelectedRowStandsOutFromBothKindsOfRowAroundIt)
{
    Grid& grid = fromgrid();
    grid.setRows(grid.Rows() + 1); // four records: plain, alternate, plain, alternate
    window->resize(1000, 600);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    GridView& view = *window->fromgridView();
    grid.setSelectedRows({3});
    // The colour in the middle of an empty cell of each record (the Email column holds nothing).
    const int email = grid.colIndexOf(QStringLiteral("Email"));
    view.scrollTo(grid.index(0, email));
    const QImage shown = view.viewport()->grab().toImage();
    const auto colourOf = [&](int row) {
        return QColor(shown.pixel(view.visualRect(grid.index(row - 1, email)).center()));
    };
    const QColor plain = colourOf(1);
    const QColor alternate = colourOf(2);
    const QColor selected = colourOf(3);
    ASSERT_NE(plain, alternate) << "every second record is on its own background";
    EXPECT_GE(contrast(selected, plain), 1.5) << selected.name().toStdString() << " on " << plain.name().toStdString();
    EXPECT_GE(contrast(selected, alternate), 1.5)
        << selected.name().toStdString() << " on " << alternate.name().toStdString();
    EXPECT_GE(contrast(selected, Qt::black), 7.0) << "the selected row's text stays easy to read";
}

} // namespace
} // namespace bm::recordgridwindow_test
