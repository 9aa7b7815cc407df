#include "web/storewinners.h"

#include "core/curitem.h"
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
#include "platform/tablefile.h"
#include "platform/textvalues.h"
#include "web/checkout.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagecells.h"
#include "web/pagetext.h"
#include "web/sellerrows.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <QHash>

#include <exception>
#include <utility>

namespace bm {
namespace storewinners_detail {

constexpr int kWinnerCells = 15;
constexpr int kListLimit = 10000;
constexpr int kListKept = 9999;

// Which purchase of the same buyer in the same minute the sale in curitem is on its page (1: the
// first); set by parsestorewinners for each row it hands on.
int& saleRepeat()
{
    static int repeat = 1;
    return repeat;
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

// The fields of one row of a winner table, cut from its cells.
struct WinnerField {
    QString* target;
    const char* cellKey;
    const char* valueKey;
    bool date = false;
    bool money = false;
};

QString readField(const QStringList& cells, const WinnerField& f, int col = 1)
{
    const int number = pagecellnumber(QLatin1String(f.cellKey), kWinnerCells, col);
    return parsepagevalue(pagecell(cells, number), QLatin1String(f.valueKey), f.date, f.money);
}

// The rows of a winner table, one call of `handle` per row with a user id, after its fields are
// read into curitem. The table's cells go to the dump file, 15 lines a row.
template <typename Handle>
void walkWinnerTable(QString& page, const char* dumpName, const char* tableKey, const char* rowKey,
                     const std::vector<WinnerField>& fields, Handle handle)
{
    QString dump;
    page.replace(QStringLiteral("</table>"), QStringLiteral("<TR bgcolor=\""));
    page.replace(QStringLiteral("</TABLE>"), QStringLiteral("<TR bgcolor=\""));
    const QString start = getebayvar(QLatin1String(rowKey), 1);
    const QString end = getebayvar(QLatin1String(rowKey), 2);
    // Every row consumes at least its own text from the page, so the walk ends.
    try {
        for (;;) {
            const QString row = parsepagevalue(page, QLatin1String(tableKey));
            const QStringList cells = cutpagecells(row, start, end, kWinnerCells);
            for (int i = 1; i <= kWinnerCells; ++i)
                dump += pagecell(cells, i) + QStringLiteral("\r\n");
            for (const WinnerField& f : fields)
                *f.target = readField(cells, f);
            if (curitem().userid.isEmpty())
                break;
            handle(cells);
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
}

// The item's rows as the grid holds them now (row numbers change as rows go).
int firstRowOfItem(const Grid& grid, const QString& item, int from = 1)
{
    return grid.FindRow(item, from, grid.colIndexOf(col::ItemNumber));
}

void finishNewRow(int row)
{
    int r = row;
    applydefaultcharges(r);
    recalcrow(r);
    if (webg().manualadding && row > 1) {
        fromgrid().moveRow(row, 1);
        itemrowschanged();
    }
}

// The sale's key, or where its purchase date cannot be read, the buyer and the date as written:
// the same text each time the page is read, so that such a sale too is recorded only once.
QString saleKey()
{
    try {
        return storewinnerkey();
    } catch (const std::runtime_error&) {
        return curitem().userid + curitem().purchasedate;
    }
}

} // namespace storewinners_detail

namespace swd = storewinners_detail;

QString storewinnerkey()
{
    const CurItem& item = curitem();
    std::optional<QDateTime> when = parseDateTimeText(item.purchasedate);
    if (!when)
        throw std::runtime_error("the purchase date is not a date");
    if (settings().viewonselectedserver == 1)
        when = when->addSecs(qint64(webg().siteoffsethours) * 3600);
    QString key = item.userid + when->toString(QStringLiteral("MMddyyHHmm"));
    if (swd::saleRepeat() > 1)
        key += QLatin1Char('~') + QString::number(swd::saleRepeat());
    return key;
}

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
    QHash<QString, int> seen; // purchases of one buyer in one minute met on this page
    const std::vector<swd::WinnerField> fields = {
        {&item.userid, "store_table_userid", "store_userid"},
        {&item.email, "store_table_email", "store_email"},
        {&item.bid, "store_table_bid", "store_bid", false, true},
        {&item.quantity, "store_table_qty", "store_quantity"},
        {&item.purchasedate, "store_table_pdate", "store_purchasedate", true},
        {&item.transid, "store_table_transid", "store_transid"},
        {&item.paypalid, "store_table_paypalid", "store_paypalid"},
        {&item.rating, "store_table_rating", "store_ratingnew"},
        {&item.zip, "store_table_zip", "store_zip"},
    };
    try {
        swd::walkWinnerTable(page, "store_table_data.txt", "store_parsetable", "store_parsetr", fields,
                             [&](const QStringList& cells) {
                                 if (item.transid.isEmpty())
                                     item.transid = swd::readField(cells, fields[5], 2);
                                 if (item.transid.isEmpty() && !item.userid.isEmpty() && !item.email.isEmpty()
                                     && !item.purchasedate.isEmpty() && !item.paypalid.isEmpty())
                                     item.transid = item.paypalid;
                                 if (item.purchasedate.isEmpty() || item.userid.isEmpty())
                                     return;
                                 swd::saleRepeat() = 1;
                                 const QString plain = storewinnerkey();
                                 swd::saleRepeat() = ++seen[plain];
                                 newstorewinnerkey();
                                 swd::saleRepeat() = 1;
                             });
    } catch (const EbayVarsStop&) {
        swd::saleRepeat() = 1;
        throw;
    } catch (const std::exception&) {
        // The rows handled before stay recorded.
    }
    swd::saleRepeat() = 1;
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
        {&item.quantity, "dutch_table_qty", "dutch_qty"},     {&item.transid, "dutch_table_transid", "store_transid"},
        {&item.rating, "dutch_table_rating", "dutch_rating"}, {&item.zip, "dutch_table_zip", "dutch_zip"},
    };
    try {
        swd::walkWinnerTable(page, "dutch_table_data.txt", "dutch_parsetable", "dutch_parsetr", fields,
                             [&](const QStringList&) {
                                 if (swd::isPositiveNumber(item.quantity)) {
                                     // The item's rows go only once a winner replaces them: a table
                                     // of winners without a piece leaves the lot unsold.
                                     if (swd::winnersAdded() == 0) {
                                         g().postvendorid.clear();
                                         g().poststockid.clear();
                                         getinventorylink();
                                     }
                                     // Each winner's charges and payment come from that winner's
                                     // checkout alone: a PayPal id left from the winner before would
                                     // fetch that buyer's address for this one.
                                     item.shipping.clear();
                                     item.insurance.clear();
                                     item.salestax.clear();
                                     item.paypalid.clear();
                                     if (!item.transid.isEmpty())
                                         getcheckoutdetails();
                                     adddutchwinnerrow();
                                     ++swd::winnersAdded();
                                 }
                                 item.transid.clear();
                                 item.userid.clear();
                             });
    } catch (const EbayVarsStop&) {
        throw;
    } catch (const std::exception&) {
        webStatus(QStringLiteral("Error Processing Dutch Winners"));
        if (swd::winnersAdded() == 0)
            swd::winnersAdded() = -1; // not read: the lot is not known to be unsold
        return;
    }
    webStatus(QString());
}

int dutchwinnersadded()
{
    return swd::winnersAdded();
}

void newstorewinnerkey()
{
    const CurItem& item = curitem();
    bool isnew = true;
    const QString key = swd::saleKey();
    const Grid& list = newstorewinnersgrid();
    for (int r = list.FindRow(key, 0, 0); r >= 0; r = list.FindRow(key, r + 1, 0))
        if (list.TextMatrix(r, 1) == item.itemnumber)
            return;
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
        const QString key = QString::number(getnextkey());
        if (isnew)
            newstorewinnersgrid().AddItem({swd::saleKey(), item.itemnumber});
        bool sawRow = false;
        for (int r = swd::firstRowOfItem(from, item.itemnumber); r > 0;
             r = swd::firstRowOfItem(from, item.itemnumber, r + 1)) {
            sawRow = true;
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
        } else {
            bool changed = settings().storeqtyone == 0;
            checknewbid(r, changed);
            from.setText(row, col::ES, QStringLiteral("3"));
            getcheckoutdetails();
            setrecordcells(
                from, row,
                {{col::Shipping, !item.shipping.isEmpty() ? item.shipping : formatmoney(settings().defaultshipping)},
                 {col::Insurance,
                  !item.insurance.isEmpty() ? item.insurance : formatmoney(settings().defaultinsurance)},
                 {col::PackingCharge, formatmoney(settings().defaultpacking)},
                 {col::ShipVia, settings().defaultshipper}});
            if (!item.salestax.isEmpty())
                from.setText(row, col::SalesTax, item.salestax);
            if (swd::isPositiveNumber(item.quantity))
                from.setText(row, col::Qty, item.quantity);
        }
        swd::finishNewRow(row);
    } catch (const EbayVarsStop&) {
        throw;
    } catch (const std::exception& e) {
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
        const QString key = QString::number(getnextkey());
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
    const QString key = QString::number(getnextkey());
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
                    {col::AR, hooks().buyers.addressmagic(item.userid, QString(), false)},
                    {col::VendorID, g().postvendorid},
                    {col::StockID, g().poststockid}});
    swd::finishNewRow(row);
}

void savestorewinners()
{
    Grid& list = newstorewinnersgrid();
    if (list.Rows() > swd::kListLimit) {
        std::vector<int> oldest;
        for (int r = 0; r < list.Rows() - swd::kListKept; ++r)
            oldest.push_back(r);
        list.removeRows(oldest);
    }
    try {
        saveTableFile(swd::storewinPath(), list);
    } catch (const TableFileError&) {
        // The list is written again after the next refresh.
    }
}

} // namespace bm
