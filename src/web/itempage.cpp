#include "web/itempage.h"

#include "core/curitem.h"
#include "core/recordcolumnkeys.h"
#include "core/refreshbook.h"
#include "platform/escapes.h"
#include "platform/money.h"
#include "platform/textvalues.h"
#include "platform/transfer.h"
#include "web/checkout.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagereads.h"
#include "web/pagetext.h"
#include "web/storewinners.h"
#include "web/webhooks.h"

#include <exception>

namespace bm {
namespace itempage_detail {

// The item pages of the two other auction sites whose sales carry a prefix before the number.
const char* const kBvItemPage = "http://bv.example/listings/details/index_asp.asp?itemnum=";
const char* const kOsItemPage = "http://os.example/cgi-bin/auctions.cgi?PAGE=PRODDET&PRODUCTID=";

const QString kOne = QStringLiteral("1");

// The count of an item page's bids text, wherever its number stands ("12 bids", "Bids: 12"); a text
// without a number is kept as it is.
QString bidCount(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'))
            return pagecount(text.mid(i));
    }
    return text;
}

bool pageHasAny(const QString& page, const QString& key)
{
    QStringList markers;
    getebayvarlist(markers, key);
    for (int i = 0; i < 4 && i < markers.size(); ++i)
        if (!markers.at(i).isEmpty() && page.contains(markers.at(i)))
            return true;
    return false;
}

// The item page read into `item`; false when the page does not describe an item.
bool readItemInto(CurItem& item, const QString& itemnumber, QString& page)
{
    webStatus(QStringLiteral("Accessing Item #") + itemnumber);
    page = fetchebaypage(getebayvar(QStringLiteral("pageurl"), 1) + urlencode(itemnumber),
                         QStringLiteral("auctionpage.htm"));
    item.itemnumber = itemnumber;
    const QString description = parsepagevalue(page, QStringLiteral("description"));
    // A page cut short may still show the title while the bids, the bidder or the end are lost.
    if (description == QLatin1String("ERROR|") || description.isEmpty() || !pageiswhole(page))
        return false;
    item.description = description;
    item.enddate = parsepagevalue(page, QStringLiteral("enddate"), true);
    item.ended = parsepagevalue(page, QStringLiteral("ended")) == QLatin1String("True");
    item.reserve = parsepagevalue(page, QStringLiteral("reserve"));
    item.bids = parsepagevalue(page, QStringLiteral("bids"));
    const std::optional<DecimalNumber> quantity =
        leadingDecimal(parsepagevalue(page, QStringLiteral("quantity")), NumberRule::Cell);
    const std::optional<std::int64_t> pieces = quantity ? quantity->rounded() : std::int64_t(0);
    item.quantity = QString::number(pieces.value_or(0));
    item.bid = parsepagevalue(page, QStringLiteral("bid"), false, true);
    item.startingbid = parsepagevalue(page, QStringLiteral("startingbid"), false, true);
    const QString bidder = parsepagevalue(page, QStringLiteral("parsebidder"));
    item.userid = parsepagevalue(bidder, QStringLiteral("userid"));
    item.email = parsepagevalue(bidder, QStringLiteral("email"));
    item.rating = parsepagevalue(bidder, QStringLiteral("rating"));
    item.transid = parsepagevalue(page, QStringLiteral("page_transid"));
    item.seller = parsepagevalue(parsepagevalue(page, QStringLiteral("parseseller")), QStringLiteral("seller"));
    if (item.quantity == QLatin1String("0"))
        item.quantity = kOne;
    return true;
}

// The members whose bids on a lot its bid history lists as taken back (retracted by the bidder or
// cancelled by the seller), one entry a bid; none when it lists none.
QStringList withdrawnBids(const QString& page)
{
    QString rest = parsepagevalue(page, QStringLiteral("dutch_retractions"));
    const QString start = getebayvar(QStringLiteral("dutch_retracted"), 1);
    QStringList bidders;
    // Each entry read consumes its text from the list, so the walk ends.
    while (!rest.isEmpty() && !start.isEmpty()) {
        const QString userid = parsepagevalue(rest, QStringLiteral("dutch_retracted"));
        const qsizetype at = rest.indexOf(start);
        if (userid.isEmpty() || at < 0)
            break;
        bidders << userid;
        rest = rest.mid(at + start.size());
    }
    return bidders;
}

} // namespace itempage_detail

namespace ipd = itempage_detail;

void leaveforthenextrefresh(const QString& itemnumber)
{
    Grid& ended = endedgrid();
    const int row = ended.FindRow(itemnumber.trimmed(), 1, ended.colIndexOf(col::ItemNumber));
    if (row < 1)
        return;
    ended.RemoveItem(row);
    saveendedgrid();
}

QString fetchebaypage(const QString& address, const QString& dumpName)
{
    const QString page = normalizehtml(inetGetText(*getnetform().Inet1, sitefix(address)));
    TroubleshootingDump(dumpName, page);
    return page;
}

bool readitempage(QString& itemnumber)
{
    const QString number = itemnumber;
    bool timedOut = false;
    for (int attempt = 1; attempt <= 2 && !timedOut && itempagesanswer(ItemPageKind::ItemPage); ++attempt) {
        try {
            // Read into a copy: a page that fails half way leaves the item as it was.
            CurItem item = curitem();
            QString page;
            if (!ipd::readItemInto(item, number, page))
                continue;
            curitem() = item;
            CurItem& cur = curitem();
            if (cur.userid.trimmed().toUpper() == QLatin1String("PRIVATE")) {
                cur.userid = parsepagevalue(page, QStringLiteral("userid_private"));
                getprivateemail(cur.itemnumber);
            }
            cur.store = ipd::pageHasAny(page, QStringLiteral("storeitem")) ? ipd::kOne : QString();
            cur.lotbidders.clear();
            if (cur.bids.contains(QLatin1String("Bidders"))) {
                cur.lotbidders = pagecount(ipd::bidCount(cur.bids));
                cur.bids = QStringLiteral("Dutch");
                cur.dutch = ipd::kOne;
            } else {
                // "1,250 bids" is kept as the count it is, and so is "Bids: 2", the word first.
                cur.bids = ipd::bidCount(cur.bids);
                cur.dutch = ipd::pageHasAny(page, QStringLiteral("dutchitem")) ? ipd::kOne : QString();
                // A lot of one bidder reads "1 Bidder": that count is its bidders all the same.
                if (cur.dutch == ipd::kOne)
                    cur.lotbidders = cur.bids;
            }
            if (cur.bids.isEmpty() && cur.dutch.isEmpty())
                cur.store = ipd::kOne;
            if (cur.userid.isEmpty() && cur.dutch.isEmpty())
                cur.bid = QStringLiteral(".00");
            webStatus(QString());
            return true;
        } catch (const EbayVarsStop&) {
            throw;
        } catch (const TransferError& e) {
            // A page that did not answer within the time-out is not asked twice.
            timedOut = e.number() == kTransferTimedOut;
        } catch (const std::exception&) {
            // Tried once more; then the item waits for the next refresh.
        }
    }
    webStatus(QString());
    noteunreaditempage(ItemPageKind::ItemPage, number, QString(), timedOut);
    leaveforthenextrefresh(number);
    return false;
}

bool readbidhistory(QString& itemnumber)
{
    CurItem& item = curitem();
    const QString number = itemnumber;
    if (item.store != ipd::kOne && item.dutch != ipd::kOne) {
        if (!readitempage(itemnumber))
            return false;
    }
    if (item.store.isEmpty() && item.dutch.isEmpty()) {
        // A checkout page that cannot be read is noted; the caller leaves the sale's charges alone.
        if (!item.userid.isEmpty() && item.ended)
            getcheckoutdetails();
        return true;
    }
    QString address = getebayvar(QStringLiteral("pageurl"), 2);
    address.replace(QStringLiteral("[ITEMNUMBER]"), urlencode(number));
    QString page;
    bool timedOut = false;
    for (int attempt = 1; attempt <= 2 && page.isEmpty() && !timedOut && itempagesanswer(ItemPageKind::BidHistory);
         ++attempt) {
        try {
            webStatus(QStringLiteral("Accessing History for Item # ") + number);
            QString fetched = fetchebaypage(address, QStringLiteral("bidhistorypage.htm"));
            webProgress(0);
            webStatus(QString());
            // A page that does not show the item's history (a broken or foreign page) is a failure:
            // reading its empty tables would end the item unsold or drop its rows. So is one cut
            // short, whose table would lose the buyers after the cut.
            const QString mark = item.store == ipd::kOne ? parsepagevalue(fetched, QStringLiteral("quantityleft"))
                                                         : parsepagevalue(fetched, QStringLiteral("trimdutch"));
            if (!mark.isEmpty() && pageiswhole(fetched))
                page = fetched;
        } catch (const EbayVarsStop&) {
            throw;
        } catch (const TransferError& e) {
            timedOut = e.number() == kTransferTimedOut;
        } catch (const std::exception&) {
        }
    }
    if (page.isEmpty()) {
        webStatus(QString());
        noteunreaditempage(ItemPageKind::BidHistory, number, QString(), timedOut);
        leaveforthenextrefresh(number);
        return false;
    }
    if (item.store == ipd::kOne) {
        QString left = pagecount(parsepagevalue(page, QStringLiteral("quantityleft")));
        if (left.isEmpty())
            left = ipd::kOne;
        item.quantity = left;
        item.itemqty = left;
        // The listing's price as a page gave it (the item page's starting price, or the seller's
        // list's for an item without a buyer) is the starting bid; the price shown beside a buyer is
        // that sale's, which may be a best offer or a price revised since, and serves only when no
        // page gave the listing's. A store item without a buyer shows its price as ".00".
        if (!(Cents::ofCell(item.startingbid) > Cents(0)))
            item.startingbid = item.bid;
        QString buyers = parsepagevalue(page, QStringLiteral("store_trimbuyers"));
        const QString offers = getebayvar(QStringLiteral("offer history"), 1);
        if ((offers.isEmpty() || !page.contains(offers)) && !buyers.isEmpty()) {
            parsestorewinners(buyers);
        } else if (!item.bid.isEmpty() && !item.userid.isEmpty()) {
            item.purchasedate = item.enddate;
            if (item.email.isEmpty())
                item.email = getmailtoaddress(page);
            if (item.email.isEmpty())
                getprivateemail(item.itemnumber);
            newstorewinnerkey();
        }
        if (item.ended) {
            if (isnewstorewinner())
                markunsolditem();
            else
                removeitemrows();
            if (itemhasunreadpages(item.itemnumber)) {
                // A sale whose checkout was not read waits for its charges: the item is read again
                // at the next refresh, and its recorded sales stay on the list meanwhile.
                leaveforthenextrefresh(item.itemnumber);
            } else {
                noteendeditem();
                QString forget = item.itemnumber;
                forgetstorewinners(forget);
            }
        } else if (markstoreitem()) {
            bool isnew = false;
            addstorewinner(isnew);
        }
        return true;
    }
    if (item.ended) {
        item.withdrawnBids = ipd::withdrawnBids(page);
        QString winners = parsepagevalue(page, QStringLiteral("trimdutch"));
        parsedutchwinners(winners);
    }
    item.userid.clear();
    item.rating.clear();
    item.email.clear();
    return true;
}

void refreshstorewinners(QString& itemnumber)
{
    readbidhistory(itemnumber);
}

void getprivateemail(QString& itemnumber)
{
    CurItem& item = curitem();
    if (item.userid.isEmpty()) {
        item.userid = QStringLiteral("private");
        return;
    }
    webStatus(QStringLiteral("Retrieving Email for Private User..."));
    bool read = false;
    bool timedOut = false;
    try {
        if (itempagesanswer(ItemPageKind::PrivateEmail)) {
            QString address = getebayvar(QStringLiteral("email_private_url"), 1);
            address.replace(QStringLiteral("[USERID]"), urlencode(item.userid));
            address.replace(QStringLiteral("[ITEMNUMBER]"), urlencode(itemnumber));
            const QString page = fetchebaypage(address, QStringLiteral("private.htm"));
            // eBay's maintenance notice or a page cut short was not read: the bidder's address is
            // still to be had.
            const QString notice = getebayvar(QStringLiteral("signinurl"), 4);
            read = pageiswhole(page) && (notice.isEmpty() || !page.contains(notice));
            if (read)
                item.email = parsepagevalue(page, QStringLiteral("email_private"));
        }
    } catch (const EbayVarsStop&) {
        throw;
    } catch (const TransferError& e) {
        timedOut = e.number() == kTransferTimedOut;
    } catch (const std::exception&) {
    }
    if (!read) {
        // Without the page the bidder stays without an address until the item is read again.
        noteunreaditempage(ItemPageKind::PrivateEmail, itemnumber, QString(), timedOut);
        leaveforthenextrefresh(itemnumber);
    }
    if (item.rating.isEmpty())
        item.rating = QStringLiteral("?");
    webStatus(QString());
    webProgress(0);
}

QString getmailtoaddress(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1String("mailto:"));
    if (at < 0)
        return QString();
    const qsizetype from = at + 7;
    const qsizetype quote = text.indexOf(QLatin1Char('"'), from);
    return quote < 0 ? QString() : text.mid(from, quote - from);
}

bool curitemhasbid()
{
    const CurItem& item = curitem();
    return Cents::ofCell(item.bid) > Cents(0) || !item.userid.trimmed().isEmpty();
}

void getrating(const QString& text)
{
    QString part;
    try {
        part = parsepagevalue(text, QStringLiteral("getrating"));
    } catch (const EbayVarsStop&) {
        throw;
    } catch (const std::exception&) {
    }
    if (part.isEmpty())
        part = text;
    QString score;
    try {
        score = parsepagevalue(part, QStringLiteral("page_rating")).trimmed();
    } catch (const EbayVarsStop&) {
        throw;
    } catch (const std::exception&) {
    }
    score.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    curitem().rating = score;
}

QString itempageaddress(const QString& itemnumber)
{
    if (itemnumber.startsWith(QLatin1String("BV-")))
        return QLatin1String(ipd::kBvItemPage) + itemnumber.mid(3);
    if (itemnumber.startsWith(QLatin1String("OS-")))
        return QLatin1String(ipd::kOsItemPage) + itemnumber.mid(3);
    const std::optional<DecimalNumber> n = leadingDecimal(itemnumber, NumberRule::Cell);
    const bool positive =
        n && !n->negative && (!n->whole.empty() || n->fraction.find_first_not_of('0') != std::string::npos);
    if (!positive)
        return QString();
    try {
        return getebayvar(QStringLiteral("pageurl"), 1) + itemnumber.trimmed();
    } catch (const std::exception&) {
        return QString(); // no eBay variables table: no page to open
    }
}

} // namespace bm
