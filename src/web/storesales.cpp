// Which purchases of an item the store-winner list (\Data\storewin.dat) has recorded: each sale's
// winner key and identity, the entries matched to the purchases a page lists whatever their order,
// and the charges a recorded sale still waits for.
#include "web/storewinners.h"
#include "web/storewinnersdetail.h"

#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/recordtotals.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "platform/grid.h"
#include "platform/textvalues.h"
#include "web/checkout.h"
#include "web/webglobals.h"

#include <functional>
#include <set>
#include <stdexcept>

namespace bm {
namespace storewinners_detail {

QString storewinnerkeyof(const QString& userid, QDateTime when)
{
    if (settings().viewonselectedserver == 1)
        when = when.addSecs(qint64(webg().siteoffsethours) * 3600);
    return userid + when.toString(QStringLiteral("MMddyyHHmm"));
}

// The sale's key, or where its purchase date cannot be read, the buyer and the date as written:
// the same text each time the page is read, so that such a sale too is recorded only once.
QString saleKey(const QString& userid, const QString& purchasedate)
{
    const std::optional<QDateTime> when = parseDateTimeText(purchasedate);
    if (!when)
        return userid + purchasedate;
    return storewinnerkeyof(userid, *when);
}

QString saleKey()
{
    return saleKey(curitem().userid, curitem().purchasedate);
}

SaleIdentity currentSaleIdentity()
{
    const CurItem& item = curitem();
    if (!saleIdentity().isEmpty())
        return SaleIdentity::parse(saleIdentity());
    return SaleIdentity::of(item.transid, item.quantity, item.bid);
}

// The winner key of an entry as an earlier version wrote it: a second purchase in the same minute
// carried "~2" after the key.
QString baseKey(const QString& entry)
{
    const qsizetype tilde = entry.lastIndexOf(QLatin1Char('~'));
    if (tilde <= 0 || tilde == entry.size() - 1)
        return entry;
    for (qsizetype i = tilde + 1; i < entry.size(); ++i)
        if (!entry.at(i).isDigit())
            return entry;
    return entry.left(tilde);
}

// A store sale's record row as addstorewinner writes it: the buyer, the purchase time, the quantity
// and the price.
QString recordRowText(const QString& userid, const QString& when, const QString& quantity, const QString& price)
{
    return userid.toCaseFolded() + QLatin1Char('\t') + when + QLatin1Char('\t') + piecesOf(quantity)
           + QLatin1Char('\t') + Cents::ofCell(price).text();
}

// The item's sale rows of the shown folder, as recordRowText writes them.
std::multiset<QString> recordRowsOf(const QString& itemnumber)
{
    std::multiset<QString> rows;
    const Grid& from = fromgrid();
    for (int r = firstRowOfItem(from, itemnumber); r > 0; r = firstRowOfItem(from, itemnumber, r + 1))
        if (!from.text(r, col::UserID).isEmpty())
            rows.insert(recordRowText(from.text(r, col::UserID), from.text(r, col::AuctionEnd), from.text(r, col::Qty),
                                      from.text(r, col::CurrentBid)));
    return rows;
}

// Takes the purchase's record row out of `rows`; false when there is none.
bool takeRow(std::multiset<QString>& rows, const PageSale& sale)
{
    const auto at = rows.find(
        recordRowText(sale.fields.userid, sale.fields.purchasedate, sale.fields.quantity, sale.fields.bid));
    if (at == rows.end())
        return false;
    rows.erase(at);
    return true;
}

// For each of the item's purchases (all of one page, in its order) the store-winner list's entry that
// records it, -1 for a purchase not recorded yet. Each entry answers for one purchase: first by
// transaction id, then by quantity and price where either side has no transaction id (so purchases
// alike in buyer, minute, quantity and price are counted as a multiset), then the entries an earlier
// version wrote without an identity, which then get the identity of the purchase they answered for;
// last a purchase without an entry whose record row the folder holds gets its entry back.
std::vector<int> recordedSales(const std::vector<PageSale>& sales, const QString& itemnumber)
{
    Grid& list = newstorewinnersgrid();
    if (list.Cols() < 3)
        list.setCols(3);
    struct Entry {
        int row;
        QString key;
        SaleIdentity identity;
        bool claimed = false;
    };
    std::vector<Entry> entries;
    for (int r = 0; r < list.Rows(); ++r)
        if (list.TextMatrix(r, 1) == itemnumber)
            entries.push_back({r, baseKey(list.TextMatrix(r, 0)), SaleIdentity::parse(list.TextMatrix(r, 2))});
    std::vector<int> recorded(sales.size(), -1);
    const auto claim = [&](const std::function<bool(const PageSale&, const Entry&)>& matches, bool adopt) {
        for (size_t i = 0; i < sales.size(); ++i) {
            if (recorded[i] >= 0)
                continue;
            for (Entry& e : entries) {
                if (e.claimed || e.key.compare(sales[i].key, Qt::CaseInsensitive) != 0 || !matches(sales[i], e))
                    continue;
                e.claimed = true;
                recorded[i] = e.row;
                if (adopt) {
                    SaleIdentity identity = sales[i].identity;
                    identity.awaitsCharges = e.identity.awaitsCharges;
                    list.setTextMatrix(e.row, 0, sales[i].key);
                    list.setTextMatrix(e.row, 2, identity.text());
                }
                break;
            }
        }
    };
    claim([](const PageSale& s, const Entry& e) {
        return !s.identity.transid.isEmpty() && s.identity.transid == e.identity.transid;
    }, false);
    claim([](const PageSale& s, const Entry& e) {
        return !e.identity.legacy() && (s.identity.transid.isEmpty() || e.identity.transid.isEmpty())
               && s.identity.amounts == e.identity.amounts;
    }, true);
    // An earlier version's entry recorded one of the purchases its key shares, but not which: the
    // purchases whose record rows the folder holds (rows no identified purchase accounts for) are the
    // recorded ones, not those the page happens to list first (eBay lists the newest first).
    std::multiset<QString> rows = recordRowsOf(itemnumber);
    for (size_t i = 0; i < sales.size(); ++i)
        if (recorded[i] >= 0)
            takeRow(rows, sales[i]);
    claim([&rows](const PageSale& s, const Entry& e) { return e.identity.legacy() && takeRow(rows, s); }, true);
    claim([](const PageSale&, const Entry& e) { return e.identity.legacy(); }, true);
    // A purchase no entry names whose record row the folder holds all the same (a row no entry
    // accounts for): the folder was saved with it and the program stopped before the list was. The
    // row is its record; the list names it again rather than the sale getting a second row.
    for (size_t i = 0; i < sales.size(); ++i) {
        if (recorded[i] >= 0 || !takeRow(rows, sales[i]))
            continue;
        list.AddItem({sales[i].key, itemnumber, sales[i].identity.text()});
        recorded[i] = list.Rows() - 1;
    }
    return recorded;
}

// The recorded sale in curitem, when its entry of the list (`entry`) says it waits for the charges its
// checkout page did not give when it was recorded: the page is read now and its row, found by the
// buyer, the purchase time, the quantity and the price, gets them. Found no more (moved to another
// folder), it waits no more.
void fillPendingCharges(int entry)
{
    Grid& list = newstorewinnersgrid();
    SaleIdentity identity = SaleIdentity::parse(list.TextMatrix(entry, 2));
    if (!identity.awaitsCharges)
        return;
    CurItem& item = curitem();
    Grid& from = fromgrid();
    int row = -1;
    for (int r = firstRowOfItem(from, item.itemnumber); r > 0 && row < 0; r = firstRowOfItem(from, item.itemnumber, r + 1))
        if (from.text(r, col::UserID) == item.userid && from.text(r, col::AuctionEnd) == item.purchasedate
            && Cents::ofCell(from.text(r, col::CurrentBid)) == Cents::ofCell(item.bid)
            && SaleIdentity::of(QString(), from.text(r, col::Qty), item.bid).amounts == identity.amounts)
            row = r;
    if (row > 0) {
        item.shipping.clear();
        item.insurance.clear();
        item.salestax.clear();
        const QString key = from.text(row, col::Key);
        if (!getcheckoutdetails())
            return;
        // The page's read yields: the row is found again by its key.
        row = rowofrecordkey(from, key);
        if (row > 0) {
            writeSaleCharges(row);
            applydefaultcharges(row);
            recalcrow(row);
        }
    }
    identity.awaitsCharges = false;
    list.setTextMatrix(entry, 2, identity.text());
}

} // namespace storewinners_detail

namespace swd = storewinners_detail;

QString storewinnerkey()
{
    const CurItem& item = curitem();
    const std::optional<QDateTime> when = parseDateTimeText(item.purchasedate);
    if (!when)
        throw std::runtime_error("the purchase date is not a date");
    return swd::storewinnerkeyof(item.userid, *when);
}

ImportedStoreSales::ImportedStoreSales()
{
    Grid& list = newstorewinnersgrid();
    if (list.Cols() < 3)
        list.setCols(3);
    for (int r = 0; r < list.Rows(); ++r)
        m_entries[list.TextMatrix(r, 1)].push_back(r);
}

bool ImportedStoreSales::note(const QString& userid, const QString& purchasedate, const QString& itemnumber,
                              const QString& quantity, const QString& price)
{
    Grid& list = newstorewinnersgrid();
    const QString key = swd::saleKey(userid, purchasedate);
    const swd::SaleIdentity identity = swd::SaleIdentity::of(QString(), quantity, price);
    std::vector<int>& entries = m_entries[itemnumber];
    for (auto at = entries.begin(); at != entries.end(); ++at) {
        if (swd::baseKey(list.TextMatrix(*at, 0)).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        const swd::SaleIdentity held = swd::SaleIdentity::parse(list.TextMatrix(*at, 2));
        if (held.legacy() || held.amounts == identity.amounts) {
            entries.erase(at);
            return false;
        }
    }
    list.AddItem({key, itemnumber, identity.text()});
    return true;
}

} // namespace bm
