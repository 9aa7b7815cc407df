/*
 * Serves the main window around its browser pane: two list views laid over the record grid, item
 * pages opened inside or outside the program, and the text for an auction's remaining time. The
 * free functions reach the window through WorkArea::current() and do nothing, or answer null, when
 * there is none. The ended list is shown directly, while the store winners are shown through a
 * sorted copy that is refreshed after the live list changes.
 */
#include "mainwindow/workarea.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/refreshbook.h"
#include "platform/browser.h"
#include "platform/gridview.h"
#include "platform/textvalues.h"
#include "web/itempage.h"
#include "web/ui/itempageopen.h"
#include "web/webglobals.h"

#include <QTimer>

#include <cstdlib>

namespace bm {

namespace browserservices_detail {

GridView* troubleView(QWidget* parent, Grid& grid, const char* name)
{
    // The view starts hidden and is shown once it has its place; the parent owns it, and the grid
    // is only referred to.
    auto* view = new GridView(parent);
    view->setObjectName(QLatin1String(name));
    view->setGrid(&grid);
    view->hide();
    return view;
}

// A copy of the grid's cells, the copy's own column settings kept.
void copyCells(const Grid& from, Grid& to)
{
    // Rows are gathered in packed form and put in with one replaceAll, instead of cell by cell.
    std::vector<bm::RowBytes> rows;
    rows.reserve(static_cast<size_t>(from.Rows()));
    for (int r = 0; r < from.Rows(); ++r)
        rows.push_back(from.packedRow(r));
    to.replaceAll(from.Rows(), from.Cols(), std::move(rows));
    to.setFixedRows(from.FixedRows());
}

} // namespace browserservices_detail

namespace bsd = browserservices_detail;

void WorkArea::showTroubleViews()
{
    QWidget* parent = m_fromgrid->parentWidget();
    // Both views are made on the first call and reused after that, so the connections below are
    // made once.
    if (!m_endedView)
        m_endedView = bsd::troubleView(parent, endedgrid(), "endedgrid");
    if (!m_winnersView) {
        // The store-winner list keeps the order its rows came in, the oldest at the top, which its
        // trim drops: the view shows a sorted copy that follows the list.
        m_winnersShown = new Grid(this);
        m_winnersView = bsd::troubleView(parent, *m_winnersShown, "newstorewinnersgrid");
        Grid& live = newstorewinnersgrid();
        const auto follow = [this] {
            // A burst of changes leads to one refresh: the first sets m_winnersPending and the
            // rest return until the timer has run. Changes while the view is hidden are passed
            // over, as showing it copies the list afresh.
            if (m_winnersPending || !m_winnersView || !m_winnersView->isVisible())
                return;
            m_winnersPending = true;
            QTimer::singleShot(0, this, [this] {
                m_winnersPending = false;
                // Tested again because the view may have been hidden between the change and the
                // timer.
                if (m_winnersView && m_winnersView->isVisible())
                    showWinnersSorted();
            });
        };
        connect(&live, &QAbstractItemModel::modelReset, this, follow);
        connect(&live, &QAbstractItemModel::rowsInserted, this, follow);
        connect(&live, &QAbstractItemModel::rowsRemoved, this, follow);
        connect(&live, &QAbstractItemModel::rowsMoved, this, follow);
        connect(&live, &QAbstractItemModel::layoutChanged, this, follow);
        connect(&live, &QAbstractItemModel::dataChanged, this, follow);
    }
    const QRect grid = m_fromgrid->geometry();
    const TwipsRect place = m_layout->fromgridRect();

    Grid& ended = endedgrid();
    // With fewer than two columns there is no column 1 to set up. Unlike the winners, this list is
    // sorted in place.
    if (ended.Cols() >= 2) {
        ended.setColWidth(0, Twips(1000));
        ended.setColWidth(1, Twips(1500));
        ended.setColAlignment(1, ColAlign::Left);
        ended.Sort(0, SortOrder::NumericAscending);
    }
    // The views share the record grid's parent, so its coordinates fit them. The second starts at
    // 2510 twips, 10 past the first one's width of 2500.
    m_endedView->setGeometry(grid.left(), grid.top(), twipsToPixels(Twips(2500)), twipsToPixels(place.height));
    m_endedView->applyColumnLayout();
    m_endedView->show();
    m_endedView->raise();

    // Called directly, since the refresh on change skips a hidden view.
    showWinnersSorted();
    m_winnersView->setGeometry(grid.left() + twipsToPixels(Twips(2510)), grid.top(), twipsToPixels(Twips(4000)),
                               twipsToPixels(place.height));
    m_winnersView->applyColumnLayout();
    m_winnersView->show();
    m_winnersView->raise();
}

void WorkArea::showWinnersSorted()
{
    Grid& winners = *m_winnersShown;
    // Sorting touches only the copy, so the live list sends no signal and no further refresh is
    // set off.
    bsd::copyCells(newstorewinnersgrid(), winners);
    if (winners.Cols() >= 2) {
        winners.setColWidth(0, Twips(2500));
        winners.setColWidth(1, Twips(1500));
        winners.setColAlignment(0, ColAlign::Left);
        winners.setColAlignment(1, ColAlign::Left);
        winners.Sort(0, SortOrder::GenericAscending);
    }
    m_winnersView->applyColumnLayout();
}

void WorkArea::hideTroubleViews()
{
    // The views are hidden, not deleted, and may not exist yet.
    if (m_endedView)
        m_endedView->hide();
    if (m_winnersView)
        m_winnersView->hide();
}

void showtroublegrids()
{
    if (WorkArea* area = WorkArea::current())
        area->showTroubleViews();
}

void hidetroublegrids()
{
    if (WorkArea* area = WorkArea::current())
        area->hideTroubleViews();
}

Browser* browserPane()
{
    WorkArea* area = WorkArea::current();
    return area ? &area->WebBrowser() : nullptr;
}

void openitempage(const QString& itemnumber, bool external)
{
    if (external) {
        openItemPageOutside(itemnumber);
        return;
    }
    const QString address = itempageaddress(itemnumber);
    // Stands before the mode change, so an item without an address leaves the window as it is.
    if (address.isEmpty())
        return;
    // The plain grid mode gives way to the split one before the page is loaded; other modes stay.
    if (g().viewmode == QLatin1String("GRID")) {
        g().viewmode = QStringLiteral("SPLIT");
        setviewmode();
    }
    navigatebrowser(address);
}

QString timelefttext(const QString& ebayclock, const QString& auctionEnd)
{
    const std::optional<std::int64_t> now = dateTimeTextSeconds(ebayclock);
    const std::optional<std::int64_t> end = dateTimeTextSeconds(auctionEnd);
    // If either text is not a date and time, the answer is empty.
    if (!now || !end)
        return QString();
    const std::int64_t s = *end - *now;
    // The sign picks the wording and the size gives the parts. An end 93780 seconds ago gives
    // "Ended 1 Days 2 Hours 3 Minutes Ago"; leftover seconds are dropped, and a difference of zero
    // reads "Ends in".
    const std::int64_t left = std::llabs(s);
    const std::int64_t days = left / 86400;
    const std::int64_t hours = left % 86400 / 3600;
    const std::int64_t minutes = left % 3600 / 60;
    const QString parts = QStringLiteral("%1 Days %2 Hours %3 Minutes").arg(days).arg(hours).arg(minutes);
    return s >= 0 ? QStringLiteral("Ends in ") + parts : QStringLiteral("Ended ") + parts + QStringLiteral(" Ago");
}

QString gettimeleft(int row)
{
    Grid& grid = fromgrid();
    // Row 0 holds the captions, so the records start at row 1.
    if (row < 1 || row >= grid.Rows())
        return QString();
    return timelefttext(webg().ebayclock, grid.text(row, col::AuctionEnd));
}

} // namespace bm
