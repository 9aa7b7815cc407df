// A store item's and a lot's winners read from their pages and recorded as sales (parsestorewinners,
// parsedutchwinners, addstorewinner), the item left unsold, and the store-winner list kept and saved.
#include "web/storewinners.h"
#include "web/storewinnersdetail.h"

#include "core/buyerflags.h"
#include "core/curitem.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/recordtotals.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "platform/dialogs.h"
#include "platform/money.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"
#include "web/checkout.h"
#include "web/ebayvars.h"
#include "web/itempage.h"
#include "web/netform.h"
#include "web/pagecells.h"
#include "web/pagereads.h"
#include "web/pagetext.h"
#include "web/sellerrows.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <QHash>

#include <exception>
#include <functional>
#include <set>
#include <utility>

namespace bm {
namespace storewinners_detail {

constexpr int kWinnerCells = 15;
constexpr int kListLimit = 10000;
constexpr int kListKept = 9999;

// The identity of the sale in curitem as its page gave it (its transaction id, its quantity and
// price), set by whoever hands a sale on to be recorded; empty: taken from curitem.
QString& saleIdentity()
{
    static QString identity;
    return identity;
}

int& winnersAdded()
{
    static int added = 0;
    return added;
}

// The item whose rows postvendorid/poststockid were last taken from.
QString& linkItem()
{
    static QString item;
    return item;
}

// The item whose listing row, marked "Manually Added", a sale just replaced: the listing row added
// again behind the sales carries the mark on, so the item is still read at every refresh.
QString& markedItem()
{
    static QString item;
    return item;
}

QString storewinPath()
{
    return g().apppath + QStringLiteral("/Data/storewin.dat");
}

bool isPositiveNumber(const QString& text)
{
    const std::optional<DecimalNumber> n = leadingDecimal(text, NumberRule::Plain);
    return n && !n->negative && !n->isZero();
}

// A count as a page writes it ("1,200"); nothing for anything else ("2+", empty, 0).
std::optional<std::int64_t> wholeCount(QString text)
{
    bool ok = false;
    const std::int64_t n = text.remove(QLatin1Char(',')).trimmed().toLongLong(&ok);
    return ok && n > 0 ? std::optional<std::int64_t>(n) : std::nullopt;
}

// The bidders of a lot whose bids were all taken back and whom the winners table does not list: eBay
// still counts them among the lot's bidders, and they win nothing.
std::int64_t withdrawnBidders(const CurItem& lot, const QStringList& listed)
{
    QStringList gone;
    for (const QString& bidder : lot.withdrawnBids) {
        if (!listed.contains(bidder, Qt::CaseInsensitive) && !gone.contains(bidder, Qt::CaseInsensitive))
            gone << bidder;
    }
    return gone.size();
}

// eBay lists some of a lot's winners hours after the others. A bidder with a bid taken back may have
// another bid standing and so be such a winner, which the counts cannot tell from one who has none:
// the lot waits for them this long after its end, and no longer. Twelve hours leave room for a list
// hours late and are half the shortest seller list the refresh reads (a day), so that a lot still on
// that list is taken as whole at a refresh before it leaves it.
constexpr std::int64_t kLateWinnersWithin = 12 * 3600;

// Whether the lot ended longer ago than eBay takes to list a winner late, by eBay's clock; an end
// that cannot be read counts as long past, so that such a lot does not wait for ever.
bool lateWinnersListed(const CurItem& lot)
{
    std::optional<std::int64_t> end = dateTimeTextSeconds(lot.enddate);
    const std::optional<std::int64_t> now = dateTimeTextSeconds(updateebayclock());
    if (!end || !now)
        return true;
    // A site's own time, kept as its page wrote it, is eBay's after the site's offset.
    if (settings().viewonselectedserver == 1)
        *end += std::int64_t(webg().siteoffsethours) * 3600;
    return *now - *end >= kLateWinnersWithin;
}

// Whether every bid the lot's counts hold was taken back: its bid history lists as many bids taken
// back as the seller's list counts bids, or (without that count) a bid taken back of each bidder the
// item page counts, once a bidder who has another bid standing would have been listed.
bool everyBidWithdrawn(const CurItem& lot)
{
    if (lot.withdrawnBids.isEmpty())
        return false;
    if (const std::optional<std::int64_t> bids = wholeCount(lot.dutchbids))
        return lot.withdrawnBids.size() >= *bids;
    const std::optional<std::int64_t> bidders = wholeCount(lot.lotbidders);
    return bidders && withdrawnBidders(lot, {}) >= *bidders && lateWinnersListed(lot);
}

// Whether a lot's winners table that lists the members `listed` winning `pieces` pieces lists them all:
// while pieces of a lot are left every bidder wins some, so a table whose winners took fewer pieces
// than the lot holds is whole only when it lists every bidder with a bid standing. A table that lists
// as many members as the lot had bids standing does (each listed winner has one). Otherwise the lot's
// pieces and bidders are its item page's, read when the page that led here (the seller's list) did
// not give them: a bidder unlisted without a bid taken back is a winner yet to be listed, and one with
// a bid taken back may be, until eBay would have listed them late. Unknown when the item page was not
// read (it is named).
enum class TableWhole { Yes, No, Unknown };
TableWhole everyWinnerListed(const CurItem& lot, const QStringList& listed, std::int64_t pieces)
{
    const std::int64_t withdrawn = lot.withdrawnBids.size();
    if (const std::optional<std::int64_t> bids = wholeCount(lot.dutchbids); bids && listed.size() + withdrawn >= *bids)
        return TableWhole::Yes;
    std::optional<std::int64_t> quantity = wholeCount(lot.quantity);
    std::optional<std::int64_t> bidders = wholeCount(lot.lotbidders);
    if (!quantity || !bidders) {
        const CurItem kept = curitem();
        QString number = lot.itemnumber;
        const bool read = readitempage(number);
        quantity = wholeCount(curitem().quantity);
        bidders = wholeCount(curitem().lotbidders);
        curitem() = kept;
        if (!read)
            return TableWhole::Unknown;
    }
    if (!quantity || !bidders || pieces >= *quantity || listed.size() >= *bidders)
        return TableWhole::Yes;
    if (listed.size() + withdrawnBidders(lot, listed) < *bidders)
        return TableWhole::No;
    return lateWinnersListed(lot) ? TableWhole::Yes : TableWhole::No;
}

// The pieces of a sale as its identity and its record row name them: the number without thousands
// separators, which an earlier version kept as the page wrote them ("1,200"); 1 when there is none.
QString piecesOf(const QString& quantity)
{
    const QString pieces = pagecount(quantity).trimmed();
    return isPositiveNumber(pieces) ? pieces : QStringLiteral("1");
}

// The fields of one row of a winner table, cut from its cells.
struct WinnerField {
    QString* target;
    const char* cellKey;
    const char* valueKey;
    bool date = false;
    bool money = false;
    bool count = false;
};

QString readField(const QStringList& cells, const WinnerField& f, int col = 1)
{
    const int number = pagecellnumber(QLatin1String(f.cellKey), kWinnerCells, col);
    const QString value = parsepagevalue(pagecell(cells, number), QLatin1String(f.valueKey), f.date, f.money);
    return f.count ? pagecount(value) : value;
}

// The rows of a winner table, one call of `handle` per row with a user id, after its fields are
// read into curitem. The table's cells go to the dump file, 15 lines a row. A row of more cells is
// skipped alone (the buyers after it are still read); the answer is how many were.
template <typename Handle>
int walkWinnerTable(QString& page, const char* dumpName, const char* tableKey, const char* rowKey,
                    const std::vector<WinnerField>& fields, Handle handle)
{
    int skipped = 0;
    QString dump;
    page.replace(QStringLiteral("</table>"), QStringLiteral("<TR bgcolor=\""));
    page.replace(QStringLiteral("</TABLE>"), QStringLiteral("<TR bgcolor=\""));
    const QString start = getebayvar(QLatin1String(rowKey), 1);
    const QString end = getebayvar(QLatin1String(rowKey), 2);
    // Every row consumes at least its own text from the page, so the walk ends.
    try {
        for (;;) {
            const QString row = parsepagevalue(page, QLatin1String(tableKey));
            QStringList cells;
            bool whole = true;
            try {
                cells = cutpagecells(row, start, end, kWinnerCells);
            } catch (const PageRowError&) {
                whole = false;
                ++skipped;
            }
            for (int i = 1; i <= kWinnerCells; ++i)
                dump += pagecell(cells, i) + QStringLiteral("\r\n");
            if (whole) {
                for (const WinnerField& f : fields)
                    *f.target = readField(cells, f);
                if (curitem().userid.isEmpty())
                    break;
                handle(cells);
            }
            if (row.isEmpty())
                break;
            const qsizetype at = page.indexOf(row);
            if (at < 0)
                break;
            page = page.mid(at + row.size());
        }
    } catch (...) {
        TroubleshootingDump(QLatin1String(dumpName), dump);
        throw;
    }
    TroubleshootingDump(QLatin1String(dumpName), dump);
    return skipped;
}

// The item's rows as the grid holds them now (row numbers change as rows go).
int firstRowOfItem(const Grid& grid, const QString& item, int from)
{
    return grid.FindRow(item, from, grid.colIndexOf(col::ItemNumber));
}

// `charged`: the sale's charges may be filled (its checkout page was read, or none was asked).
void finishNewRow(int row, bool charged = true)
{
    int r = row;
    if (charged)
        applydefaultcharges(r);
    recalcrow(r);
    if (webg().manualadding && row > 1) {
        fromgrid().moveRow(row, 1);
        itemrowschanged();
    }
}

// A store sale's charges from its checkout page (in curitem), the defaults where the page gave none.
void writeSaleCharges(int row)
{
    const CurItem& item = curitem();
    Grid& from = fromgrid();
    setrecordcells(from, row,
                   {{col::Shipping, !item.shipping.isEmpty() ? item.shipping : formatmoney(settings().defaultshipping)},
                    {col::Insurance,
                     !item.insurance.isEmpty() ? item.insurance : formatmoney(settings().defaultinsurance)},
                    {col::PackingCharge, formatmoney(settings().defaultpacking)},
                    {col::ShipVia, settings().defaultshipper}});
    if (!item.salestax.isEmpty())
        from.setText(row, col::SalesTax, item.salestax);
}

} // namespace storewinners_detail

namespace swd = storewinners_detail;

void forgetstorewinners(QString& itemnumber)
{
    Grid& list = newstorewinnersgrid();
    std::vector<int> rows;
    for (int r = 0; r < list.Rows(); ++r)
        if (list.TextMatrix(r, 1).compare(itemnumber, Qt::CaseInsensitive) == 0)
            rows.push_back(r);
    list.removeRows(rows);
}

void parsestorewinners(QString& page)
{
    CurItem& item = curitem();
    std::vector<swd::PageSale> sales;
    const std::vector<swd::WinnerField> fields = {
        {&item.userid, "store_table_userid", "store_userid"},
        {&item.email, "store_table_email", "store_email"},
        {&item.bid, "store_table_bid", "store_bid", false, true},
        {&item.quantity, "store_table_qty", "store_quantity", false, false, true},
        {&item.purchasedate, "store_table_pdate", "store_purchasedate", true},
        {&item.transid, "store_table_transid", "store_transid"},
        {&item.paypalid, "store_table_paypalid", "store_paypalid"},
        {&item.rating, "store_table_rating", "store_ratingnew"},
        {&item.zip, "store_table_zip", "store_zip"},
    };
    int skipped = 0;
    try {
        skipped = swd::walkWinnerTable(page, "store_table_data.txt", "store_parsetable", "store_parsetr", fields,
                             [&](const QStringList& cells) {
                                 // A table without a second transaction cell has nothing more to try.
                                 if (item.transid.isEmpty()
                                     && !getebayvar(QLatin1String(fields[5].cellKey), 2).trimmed().isEmpty())
                                     item.transid = swd::readField(cells, fields[5], 2);
                                 // Told apart by the page's own transaction id, not by a PayPal id
                                 // that appears only once the buyer has paid.
                                 const swd::SaleIdentity identity =
                                     swd::SaleIdentity::of(item.transid, item.quantity, item.bid);
                                 if (item.purchasedate.isEmpty() || item.userid.isEmpty())
                                     return;
                                 sales.push_back({item, swd::saleKey(), identity});
                             });
    } catch (const EbayVarsStop&) {
        throw;
    } catch (const std::exception&) {
        // The rows read before are recorded.
    }
    // A purchase whose row could not be read is recorded once it reads: the item is read again and
    // keeps its list entries meanwhile.
    if (skipped > 0) {
        noteunreaditempage(ItemPageKind::BidHistory, item.itemnumber);
        leaveforthenextrefresh(item.itemnumber);
    }
    // A purchase the table lists without its transaction keeps no transaction: its PayPal id is no
    // address of its checkout page, where eBay finds no sale under it.
    const SalesOfOneItem several;
    // The whole table first: which purchase is new is told by what identifies it, never by the
    // place the page lists it in (eBay lists the newest first).
    const std::vector<int> recorded = swd::recordedSales(sales, item.itemnumber);
    const CurItem after = item;
    for (size_t i = 0; i < sales.size(); ++i) {
        curitem() = sales[i].fields;
        if (recorded[i] >= 0) {
            swd::fillPendingCharges(recorded[i]);
            continue;
        }
        swd::saleIdentity() = sales[i].identity.text();
        bool isnew = true;
        addstorewinner(isnew);
        swd::saleIdentity().clear();
    }
    // curitem as the table left it, as the readers after expect.
    curitem() = after;
}

void parsedutchwinners(QString& page)
{
    CurItem& item = curitem();
    swd::winnersAdded() = 0;
    if (page.isEmpty()) {
        item.bid = QStringLiteral(".00");
        return;
    }
    webStatus(QStringLiteral("Processing Dutch Winners..."));
    const std::vector<swd::WinnerField> fields = {
        {&item.userid, "dutch_table_userid", "dutch_userid"}, {&item.email, "dutch_table_email", "dutch_email"},
        {&item.quantity, "dutch_table_qty", "dutch_qty", false, false, true},
        {&item.transid, "dutch_table_transid", "store_transid"},
        {&item.rating, "dutch_table_rating", "dutch_rating"}, {&item.zip, "dutch_table_zip", "dutch_zip"},
    };
    std::vector<CurItem> winners; // the bidders who won a piece, as the table gives them
    QStringList listed;           // every member the table lists
    std::int64_t pieces = 0; // won by the winners listed
    // The lot's own pieces: each row of the table writes its winner's over them.
    const QString lotQuantity = item.quantity;
    int skipped = 0;
    try {
        skipped = swd::walkWinnerTable(page, "dutch_table_data.txt", "dutch_parsetable", "dutch_parsetr", fields,
                             [&](const QStringList&) {
                                 listed << item.userid;
                                 pieces += swd::wholeCount(item.quantity).value_or(0);
                                 if (swd::isPositiveNumber(item.quantity))
                                     winners.push_back(item);
                                 item.transid.clear();
                                 item.userid.clear();
                             });
    } catch (const EbayVarsStop&) {
        throw;
    } catch (const std::exception&) {
        webStatus(QStringLiteral("Error Processing Dutch Winners"));
        swd::winnersAdded() = -1; // not read: the lot is not known to be unsold
        return;
    }
    if (skipped > 0) {
        // A winner whose row could not be read would lose the sale once the lot's rows are replaced:
        // the lot stays as it was and is read again.
        webStatus(QStringLiteral("Error Processing Dutch Winners"));
        noteunreaditempage(ItemPageKind::BidHistory, item.itemnumber);
        leaveforthenextrefresh(item.itemnumber);
        swd::winnersAdded() = -1;
        return;
    }
    CurItem after = item;
    after.quantity = lotQuantity;
    // eBay lists a lot's winners a while after it ends: a table of nobody after bids is no unsold
    // lot. It stays as it was and is read again until the winners are there. Bids all taken back
    // leave a lot unsold all the same.
    if (listed.isEmpty() && (swd::isPositiveNumber(item.dutchbids) || swd::isPositiveNumber(item.lotbidders))
        && !swd::everyBidWithdrawn(item)) {
        curitem() = after;
        webStatus(QString());
        noteunreaditempage(ItemPageKind::WinnersNotListed, item.itemnumber);
        leaveforthenextrefresh(item.itemnumber);
        swd::winnersAdded() = -1;
        return;
    }
    // eBay lists a lot's winners a few at a time now and then: a table of winners with pieces that
    // does not list them all leaves the lot as it was (its winners replace its rows once, and a winner listed later would
    // find no row of the lot to be read again through), to be read again until it does.
    if (pieces > 0) {
        const swd::TableWhole whole = swd::everyWinnerListed(after, listed, pieces);
        if (whole != swd::TableWhole::Yes) {
            curitem() = after;
            webStatus(QString());
            if (whole == swd::TableWhole::No)
                noteunreaditempage(ItemPageKind::WinnersPartlyListed, after.itemnumber);
            leaveforthenextrefresh(after.itemnumber);
            swd::winnersAdded() = -1;
            return;
        }
    }
    // Every winner's checkout first: the lot's rows are replaced by its winners only when each
    // winner's charges could be read. A winner whose page was not read would otherwise stand without
    // charges that no later refresh brings (the lot, once its winners have rows, is not read again).
    // A page naming another member is read, and reading it again would name that member again: its
    // winner is recorded with what the winners table gave, the defaults for the charges.
    std::vector<CurItem> checkedOut;
    for (const CurItem& winner : winners) {
        curitem() = winner;
        // Each winner's charges and payment come from that winner's checkout alone: a PayPal id left
        // from the winner before would fetch that buyer's address for this one.
        item.shipping.clear();
        item.insurance.clear();
        item.salestax.clear();
        item.paypalid.clear();
        if (!item.transid.isEmpty() && readcheckoutdetails() == CheckoutRead::Unread) {
            curitem() = after;
            webStatus(QString());
            swd::winnersAdded() = -1; // left as it was, to be read again
            return;
        }
        checkedOut.push_back(curitem());
    }
    for (const CurItem& winner : checkedOut) {
        curitem() = winner;
        // The item's rows go only once a winner replaces them: a table of winners without a piece
        // leaves the lot unsold.
        if (swd::winnersAdded() == 0) {
            g().postvendorid.clear();
            g().poststockid.clear();
            getinventorylink();
        }
        adddutchwinnerrow();
        ++swd::winnersAdded();
    }
    curitem() = after;
    webStatus(QString());
}

int dutchwinnersadded()
{
    return swd::winnersAdded();
}

namespace storewinners_detail {

std::optional<Failure>& keyRefusal()
{
    static std::optional<Failure> refusal;
    return refusal;
}

} // namespace storewinners_detail

QString recordKeyForRow(const QString& title)
{
    std::optional<Failure>& refusal = storewinners_detail::keyRefusal();
    try {
        return QString::number(getnextkey());
    } catch (const RecordKeyError& e) {
        if (!refusal)
            refusal = Failure::inErrorBox(5, QString::fromUtf8(e.what()), title);
    } catch (const TableFileError& e) {
        if (!refusal)
            refusal = Failure::inErrorBox(5, QString::fromUtf8(e.what()), title);
    }
    g().dialogcancelled = true;
    throw RecordKeyRefused();
}

std::optional<Failure> takeRecordKeyRefusal()
{
    return std::exchange(storewinners_detail::keyRefusal(), std::nullopt);
}

bool tellRecordKeyRefusal(std::vector<Failure>& told)
{
    std::optional<Failure> refusal = takeRecordKeyRefusal();
    if (refusal)
        told.push_back(std::move(*refusal));
    return refusal.has_value();
}

void newstorewinnerkey()
{
    const CurItem& item = curitem();
    const int entry = swd::recordedSales({{item, swd::saleKey(), swd::currentSaleIdentity()}}, item.itemnumber).front();
    if (entry >= 0) {
        swd::fillPendingCharges(entry);
        return;
    }
    bool isnew = true;
    addstorewinner(isnew);
}

void addstorewinner(bool& isnew)
{
    CurItem& item = curitem();
    Grid& from = fromgrid();
    Globals& gl = g();
    try {
        // The record key first: a sale that cannot have one is neither listed nor given a row, so
        // the next refresh records it.
        const QString key = recordKeyForRow(QStringLiteral("Error AddStoreWinner"));
        Grid& list = newstorewinnersgrid();
        const int entry = isnew ? list.Rows() : -1;
        if (isnew) {
            if (list.Cols() < 3)
                list.setCols(3);
            list.AddItem({swd::saleKey(), item.itemnumber, swd::currentSaleIdentity().text()});
        }
        bool sawRow = false;
        bool sawSale = false;
        for (int r = swd::firstRowOfItem(from, item.itemnumber); r > 0;
             r = swd::firstRowOfItem(from, item.itemnumber, r + 1)) {
            sawRow = true;
            sawSale = sawSale || !from.text(r, col::UserID).isEmpty();
            if (from.text(r, col::UserID).isEmpty()) {
                gl.postvendorid = from.text(r, col::VendorID);
                gl.poststockid = from.text(r, col::StockID);
                swd::linkItem() = item.itemnumber;
                // An item that ended with this sale gets no listing row again: its mark goes nowhere.
                swd::markedItem() = from.text(r, col::ManuallyAdded) == QLatin1String("1") && !item.ended
                                        ? item.itemnumber
                                        : QString();
                from.RemoveItem(r);
                itemrowschanged();
                sawRow = false;
                break;
            }
        }
        // The listing row put back behind the item's sales has no inventory link: the sale that
        // replaced it took it, and the inventory gives the running row its link again.
        if (!isnew && sawSale) {
            gl.postvendorid.clear();
            gl.poststockid.clear();
        }
        // Another sale of the same item keeps the link its listing row had; nothing carries over
        // from another item.
        if (swd::linkItem() != item.itemnumber) {
            gl.postvendorid.clear();
            gl.poststockid.clear();
            if (sawRow)
                swd::linkItem() = item.itemnumber;
        }
        from.setRows(from.Rows() + 1);
        const int row = from.Rows() - 1;
        itemrowschanged();
        setrecordcells(from, row,
                       {{col::RS, QString()},
                        {col::ItemNumber, item.itemnumber},
                        {col::Description, item.description},
                        {col::VendorID, gl.postvendorid},
                        {col::StockID, gl.poststockid},
                        {col::AuctionEnd, isnew ? item.purchasedate : item.enddate},
                        {col::DI, QString()}});
        if (!item.zip.isEmpty() && !from.text(row, col::ItemNotes).contains(QLatin1String("ZipCode")))
            from.setText(row, col::ItemNotes, from.text(row, col::ItemNotes) + QStringLiteral("ZipCode=") + item.zip);
        // Each sale's charges come from its own checkout page: none are left from the sale before.
        item.shipping.clear();
        item.insurance.clear();
        item.salestax.clear();
        if (isnew) {
            if (!swd::isPositiveNumber(item.quantity))
                item.quantity = QStringLiteral("1");
            setrecordcells(from, row,
                           {{col::UserID, item.userid},
                            {col::Email, item.email},
                            {col::Qty, item.quantity},
                            {col::Rating, item.rating},
                            {col::CurrentBid, item.bid}});
        } else {
            if (!swd::isPositiveNumber(item.itemqty))
                item.itemqty = QStringLiteral("1");
            setrecordcells(from, row,
                           {{col::UserID, QString()},
                            {col::Email, QString()},
                            {col::Rating, QString()},
                            {col::Qty, item.itemqty},
                            {col::CurrentBid, QStringLiteral(".00")}});
        }
        setrecordcells(from, row,
                       {{col::DutchBids, item.dutchbids},
                        {col::Store, item.store},
                        {col::Key, key},
                        {col::StartingBid, item.startingbid}});
        int r = row;
        if (!isnew) {
            from.setText(row, col::ES, QStringLiteral("0"));
            if (std::exchange(swd::markedItem(), QString()) == item.itemnumber)
                from.setText(row, col::ManuallyAdded, QStringLiteral("1"));
        }
        bool charged = true;
        if (isnew) {
            bool changed = settings().storeqtyone == 0;
            checknewbid(r, changed);
            from.setText(row, col::ES, QStringLiteral("3"));
            // Without its checkout page the sale keeps no charges at all, not the defaults: its entry
            // says it waits for them, and the next read of the item finds it recorded and fills them.
            charged = getcheckoutdetails();
            if (charged) {
                swd::writeSaleCharges(row);
            } else if (entry >= 0 && entry < list.Rows()) {
                swd::SaleIdentity waiting = swd::SaleIdentity::parse(list.TextMatrix(entry, 2));
                waiting.awaitsCharges = true;
                list.setTextMatrix(entry, 2, waiting.text());
            }
            if (swd::isPositiveNumber(item.quantity))
                from.setText(row, col::Qty, item.quantity);
        }
        swd::finishNewRow(row, charged);
    } catch (const EbayVarsStop&) {
        throw;
    } catch (const RecordKeyRefused&) {
        // Kept for the command to tell once; the run stops.
    } catch (const std::exception& e) {
        // Stays here: raised inside the page readers, which have no result to carry it yet.
        showErrorBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error AddStoreWinner"));
    }
}

void markunsolditem()
{
    CurItem& item = curitem();
    Grid& from = fromgrid();
    // The listing row: a row with a buyer is a sale and keeps its buyer.
    int row = -1;
    for (int r = swd::firstRowOfItem(from, item.itemnumber); r > 0;
         r = swd::firstRowOfItem(from, item.itemnumber, r + 1)) {
        if (from.text(r, col::UserID).isEmpty()) {
            row = r;
            break;
        }
    }
    if (row < 0) {
        const QString key = recordKeyForRow(QStringLiteral("Error Refreshing Seller List"));
        from.setRows(from.Rows() + 1);
        row = from.Rows() - 1;
        itemrowschanged();
        from.setText(row, col::Key, key);
    }
    setrecordcells(from, row,
                   {{col::ItemNumber, item.itemnumber},
                    {col::Description, item.description},
                    {col::AuctionEnd, item.enddate},
                    {col::StartingBid, item.startingbid},
                    {col::UserID, item.userid},
                    {col::Email, item.email},
                    {col::Rating, item.rating},
                    {col::Qty, item.itemqty},
                    {col::CurrentBid, QStringLiteral(".00")},
                    {col::DutchBids, item.dutchbids},
                    {col::Store, item.store},
                    {col::RS, QString()},
                    {col::DI, QString()},
                    {col::ES, QStringLiteral("1")}});
    for (QStringView key : {col::Shipping, col::Insurance, col::PackingCharge, col::SalesTax})
        from.setText(row, key, QStringLiteral(".00"));
    recalcrow(row);
}

bool isnewstorewinner()
{
    try {
        const Grid& list = newstorewinnersgrid();
        return list.Rows() == 0 || list.FindRow(curitem().itemnumber, 0, 1) < 0;
    } catch (const std::exception&) {
        return true;
    }
}

void getinventorylink()
{
    const QString item = curitem().itemnumber;
    if (item.isEmpty())
        return;
    Grid& from = fromgrid();
    Globals& gl = g();
    for (int r = swd::firstRowOfItem(from, item); r > 0; r = swd::firstRowOfItem(from, item)) {
        if (gl.postvendorid.isEmpty())
            gl.postvendorid = from.text(r, col::VendorID);
        if (gl.poststockid.isEmpty())
            gl.poststockid = from.text(r, col::StockID);
        from.RemoveItem(r);
    }
    swd::linkItem() = item;
    itemrowschanged();
}

void adddutchwinnerrow()
{
    const CurItem& item = curitem();
    Grid& from = fromgrid();
    const QString key = recordKeyForRow(QStringLiteral("Error Refreshing Seller List"));
    from.setRows(from.Rows() + 1);
    const int row = from.Rows() - 1;
    itemrowschanged();
    setrecordcells(from, row,
                   {{col::Key, key},
                    {col::Qty, item.quantity},
                    {col::ItemNumber, item.itemnumber},
                    {col::Description, item.description},
                    {col::AuctionEnd, item.enddate},
                    {col::StartingBid, item.startingbid},
                    {col::UserID, item.userid},
                    {col::Email, item.email},
                    {col::CurrentBid, item.bid}});
    int r = row;
    bool changed = true;
    checknewbid(r, changed);
    setrecordcells(from, row,
                   {{col::Rating, item.rating},
                    {col::DutchBids, item.dutchbids},
                    {col::ES, QStringLiteral("3")},
                    {col::RS, QString()},
                    {col::DI, QStringLiteral("1")},
                    {col::VendorID, g().postvendorid},
                    {col::StockID, g().poststockid}});
    setBuyerFlags(from, row, lookUpBuyerFlags(item.userid));
    swd::finishNewRow(row);
}

QString storewinnerspath()
{
    return swd::storewinPath();
}

void trimstorewinners()
{
    Grid& list = newstorewinnersgrid();
    if (list.Rows() > swd::kListLimit) {
        std::vector<int> oldest;
        for (int r = 0; r < list.Rows() - swd::kListKept; ++r)
            oldest.push_back(r);
        list.removeRows(oldest);
    }
}

bool savestorewinners(QString* why)
{
    Grid& list = newstorewinnersgrid();
    trimstorewinners();
    const QString path = swd::storewinPath();
    // The file holds the list already when the list did not change since it was read from it or
    // written to it: written again, it cost every refresh two syncs for nothing.
    if (list.holdsUnchanged(path))
        return true;
    try {
        list.SaveGrid(path);
    } catch (const TableFileError& e) {
        if (why)
            *why = e.message();
        return false;
    }
    return true;
}

bool saveitemlists(std::optional<Failure>& told)
{
    QStringList unsaved;
    QString why;
    if (!cleanendedgrid(&why))
        unsaved << why;
    why.clear();
    if (!savestorewinners(&why))
        unsaved << why;
    if (unsaved.isEmpty())
        return true;
    told = itemListsUnsaved(unsaved);
    return false;
}

Failure itemListsUnsaved(const QStringList& whys)
{
    return Failure::inErrorBox(75, whys.join(QLatin1Char(' ')) + QStringLiteral(" The list is written again at the next refresh."),
                               QStringLiteral("Error Saving Data"));
}

bool savefolderanditemlists(std::vector<Failure>& told)
{
    // The lists are written even when the folder is not: kept from the disk, they would have the
    // folder, once saved, hold sales the next refresh records a second time.
    std::optional<Failure> folderTold;
    const bool folderSaved = saveFolderIfChanged(g().currentfolderkey, folderTold);
    std::optional<Failure> listsTold;
    const bool listsSaved = saveitemlists(listsTold);
    // Both refused is one save refused for the seller: the folder's box says what was not saved;
    // the lists, written again at the next refresh, are not told after it.
    if (listsTold && !folderTold)
        told.push_back(std::move(*listsTold));
    if (folderTold)
        told.push_back(std::move(*folderTold));
    return listsSaved && folderSaved;
}

} // namespace bm
