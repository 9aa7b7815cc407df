#include "web/refreshselected.h"

#include "core/busyscope.h"
#include "core/buyerflags.h"
#include "core/curitem.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/itemrowindex.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/recordtotals.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/money.h"
#include "platform/transfer.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/itempage.h"
#include "web/keptsales.h"
#include "web/manualadd.h"
#include "web/pagecells.h"
#include "web/pagereads.h"
#include "web/sellerrows.h"
#include "web/storewinners.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

namespace bm {

namespace {

constexpr int kMaxSelected = 1000;

bool zeroOrEmpty(const QString& text)
{
    return text.trimmed().isEmpty() || Cents::ofCell(text) == Cents(0);
}

// The row's cells from curitem; charges only where the row holds none yet. A multi-quantity row
// keeps its "Dutch Bids": only the seller's list shows them, which this does not read. A running
// lot's SubTotal is its bid times that count, so the recalculation after this keeps it in step with
// the new bid instead of losing it; an ended lot keeps the count its list gave.
void writeitemcells(int row)
{
    Grid& from = fromgrid();
    const CurItem& item = curitem();
    setrecordcells(from, row,
                   {{col::UserID, item.userid},
                    {col::Email, item.email},
                    {col::Rating, item.rating},
                    {col::AuctionEnd, item.enddate}});
    bool changed = Cents::ofCell(item.bid) != Cents::ofCell(from.text(row, col::CurrentBid));
    checknewbid(row, changed);
    setrecordcells(from, row,
                   {{col::Description, item.description},
                    {col::CurrentBid, item.bid},
                    {col::StartingBid, item.startingbid},
                    {col::Qty, item.quantity},
                    {col::DI, item.dutch}});
    if (!item.dutchbids.isEmpty())
        from.setText(row, col::DutchBids, item.dutchbids);
    setBuyerFlags(from, row, lookUpBuyerFlags(item.userid));
    from.setText(row, col::Bids, item.bids);
    // The charges come from the checkout page: without it they stay as they are.
    if (itemhasunreadpages(item.itemnumber))
        return;
    if (zeroOrEmpty(from.text(row, col::Shipping)))
        from.setText(row, col::Shipping, item.shipping);
    if (zeroOrEmpty(from.text(row, col::Insurance)))
        from.setText(row, col::Insurance, item.insurance);
    if (zeroOrEmpty(from.text(row, col::SalesTax)))
        from.setText(row, col::SalesTax, item.salestax);
}

void setreservefrompage(QString& itemnumber, int row)
{
    readitempage(itemnumber);
    fromgrid().setText(row, col::RS, getreservestatus(itemnumber, row));
}

void writeendstate(QString& itemnumber, int row)
{
    Grid& from = fromgrid();
    CurItem& item = curitem();
    if (item.ended && item.dutch == QLatin1String("1")) {
        // An ended multi-quantity lot sells through its winners, who get rows of their own and
        // replace the lot's; a lot row still standing sold nothing, whatever price its page shows.
        if (!itemhasunreadpages(itemnumber))
            noteendeditem();
        from.setText(row, col::ES, QStringLiteral("1"));
    } else if (item.ended) {
        if (settings().reservepriceinfo == 1)
            setreservefrompage(itemnumber, row);
        // An item with a page not read is read again at the next refresh, so it stays off the list.
        const bool unread = itemhasunreadpages(itemnumber);
        if (!unread)
            noteendeditem();
        const bool hasBid = curitemhasbid();
        if (hasBid && item.reserve.isEmpty()) {
            from.setText(row, col::ES, QStringLiteral("3"));
            if (!unread)
                applydefaultcharges(row);
        } else if (hasBid && item.reserve == QLatin1String("1")) {
            from.setText(row, col::ES, QStringLiteral("2"));
        } else {
            from.setText(row, col::ES, QStringLiteral("1"));
        }
    } else {
        if (settings().reservepriceinfo == 2)
            setreservefrompage(itemnumber, row);
        if (from.text(row, col::ES).toInt() < 1)
            from.setText(row, col::ES, QStringLiteral("0"));
    }
}

} // namespace

namespace refreshselected_detail {

// What dropping an item's store rows took away before its pages were read: its rows of the folder
// and its entries of the store-winner list, each with the place it held. An item whose pages cannot
// be read gets them back as they were; nothing else would record those sales again (an ended item
// is no longer on the seller's list).
struct DroppedSales {
    std::vector<std::pair<int, QStringList>> rows;    // top to bottom
    std::vector<std::pair<int, QStringList>> entries; // first to last

    static std::vector<std::pair<int, QStringList>> entriesOf(const QString& item)
    {
        std::vector<std::pair<int, QStringList>> entries;
        const Grid& list = newstorewinnersgrid();
        for (int r = 0; r < list.Rows(); ++r)
            if (list.TextMatrix(r, 1).compare(item, Qt::CaseInsensitive) == 0)
                entries.emplace_back(r, list.rowTexts(r));
        return entries;
    }

    void putback() const
    {
        Grid& list = newstorewinnersgrid();
        for (const auto& [at, cells] : entries)
            list.AddItem(cells, at);
        Grid& from = fromgrid();
        for (const auto& [at, cells] : rows)
            from.AddItem(cells, at);
        if (!rows.empty())
            itemrowschanged();
    }
};

} // namespace refreshselected_detail

namespace rsd = refreshselected_detail;

bool isebayitemnumber(const QString& item)
{
    bool ok = false;
    const double value = item.trimmed().toDouble(&ok);
    return ok && value > 100000 && !item.contains(QLatin1String("BA"));
}

std::vector<std::pair<int, QStringList>> removestorerows(QString& itemnumber)
{
    Grid& from = fromgrid();
    const int itemCol = from.colIndexOf(col::ItemNumber);
    std::vector<int> rows;
    for (int r = 1; r < from.Rows(); ++r) {
        if (from.TextMatrix(r, itemCol).compare(itemnumber.trimmed(), Qt::CaseInsensitive) != 0
            || from.text(r, col::Store) != QLatin1String("1"))
            continue;
        g().postvendorid = from.text(r, col::VendorID);
        g().poststockid = from.text(r, col::StockID);
        rows.push_back(r);
    }
    std::vector<std::pair<int, QStringList>> removed;
    if (rows.empty())
        return removed;
    for (int r : rows)
        removed.emplace_back(r, from.rowTexts(r));
    from.removeRows(rows);
    itemrowschanged();
    return removed;
}

std::vector<Failure> refreshSelected()
{
    Grid& from = fromgrid();
    std::vector<Failure> told;
    if (from.SelectedRows() == 0)
        return told;
    // Busy from here to the end: a command, a folder chosen in the tree or a tick that arrives in a
    // yield of the sign-in or of the reads would otherwise run over the grid this works on.
    BusyScope busy;
    doevents();
    if (g().currentfolderkey == QLatin1String("ST-Current & Recent") && !backupbeforerefresh())
        return told;
    webg().postinginprogress = false;
    std::optional<Failure> signInTold;
    if (!ebaysignin(signInTold)) {
        // The sign-in's own word stays on the status line.
        busy.setExitStatusText(windowstate().status.text());
        if (signInTold)
            told.push_back(std::move(*signInTold));
        return told;
    }
    KeptSales kept;
    beginitempagereads();
    // A store item's sales are replaced by new records, each with a new key: reserved in blocks.
    RecordKeyBlock keys;
    bool keyRefused = false;
    try {
        std::vector<std::pair<QString, QString>> entries;
        for (int row : from.selectionOrder()) {
            const QString item = from.text(row, col::ItemNumber);
            if (!isebayitemnumber(item))
                continue;
            if (int(entries.size()) == kMaxSelected)
                throw std::runtime_error("more than 1000 items selected");
            entries.emplace_back(item, from.text(row, col::Key));
        }
        loadendedgrid();
        beginsellerlistmerge();
        for (auto& [itemText, key] : entries) {
            // A record key that could not be issued would be refused to every sale after it.
            if (tellRecordKeyRefusal(told)) {
                keyRefused = true;
                break;
            }
            QString item = itemText.trimmed();
            const int listed = rowofrecordkey(from, key);
            const bool multi = listed > 0
                               && (from.text(listed, col::Store) == QLatin1String("1")
                                   || from.text(listed, col::DI) == QLatin1String("1"));
            if (multi && kept.mustkeep(item)) {
                kept.skip(item);
                continue;
            }
            // An item added by hand keeps its mark on the listing row its store rows are rebuilt
            // with, so that every refresh still reads it while it runs.
            bool marked = false;
            for (int r : itemrowindex().rowsOf(from, item))
                marked = marked || from.text(r, col::ManuallyAdded) == QLatin1String("1");
            g().postvendorid.clear();
            g().poststockid.clear();
            resetCurItem();
            rsd::DroppedSales dropped;
            dropped.entries = rsd::DroppedSales::entriesOf(item);
            forgetstorewinners(item);
            dropped.rows = removestorerows(item);
            if (!readbidhistory(item)) {
                dropped.putback();
                continue;
            }
            // A lot whose winners could not all be read keeps its rows as they were.
            if (curitem().dutch == QLatin1String("1") && curitem().ended && dutchwinnersadded() < 0)
                continue;
            if (marked && !curitem().ended)
                marklistingrow(item);
            if (curitem().description.contains(QLatin1String("ERROR|")) || !curitem().store.isEmpty())
                continue;
            // Found again by its key: reading the winners may have replaced the item's rows. A record
            // without a key is not written at all: an empty key would find another keyless record.
            const int row = rowofrecordkey(from, key);
            if (row < 1)
                continue;
            // A lot that ended without a winner: its page shows the starting price, which no one paid.
            if (curitem().ended && curitem().dutch == QLatin1String("1"))
                curitem().bid = QStringLiteral(".00");
            writeitemcells(row);
            writeendstate(item, row);
            // The buyer's ZIP the pages gave is noted, as the refresh notes it.
            int recalc = row;
            recalcmergedrow(recalc);
        }
        // A save that failed told the seller why; the status line must not then say that all went well.
        // After a record key that could not be issued, the same counter's disk refusing the save is
        // that one failure, told already.
        keyRefused = tellRecordKeyRefusal(told) || keyRefused;
        if (keyRefused)
            g().dialogcancelled = false; // the readers' stop, not the seller's
        std::vector<Failure> sameDisk;
        busy.setExitStatusText(savefolderanditemlists(keyRefused ? sameDisk : told) && !keyRefused
                                   ? QStringLiteral("Any eBay Store Items or Dutch Auctions were Removed and Replaced")
                                   : QStringLiteral("Refresh Failed: the refreshed data could not all be saved"));
        if (std::optional<Failure> unread = unreadItemPagesNotice(QStringLiteral("Refresh Incomplete")))
            told.push_back(std::move(*unread));
    } catch (const EbayVarsStop&) {
        savefolderanditemlists(told);
    } catch (const RecordKeyRefused&) {
        tellRecordKeyRefusal(told);
        g().dialogcancelled = false;
        std::vector<Failure> sameDisk;
        savefolderanditemlists(sameDisk);
    } catch (const std::exception& e) {
        webg().postinginprogress = false;
        savefolderanditemlists(told);
        g().groupsortorder = 1;
        hooks().mainwindow.groupsort();
        const auto* transfer = dynamic_cast<const TransferError*>(&e);
        told.push_back(Failure::inErrorBox(transfer ? transfer->number() : 5,
                                           transfer ? transfer->description() : QString::fromUtf8(e.what()),
                                           QStringLiteral("Error Refreshing Selected Items")));
    }
    if (std::optional<Failure> skipped = kept.notice(QStringLiteral("Not Refreshed"), QStringLiteral("Items Not Refreshed")))
        told.push_back(std::move(*skipped));
    return told;
}

} // namespace bm
