// The refresh's page readers: the seller's list (its page count, the seller's score and every row
// cut and merged, twice, as two refreshes in a row do), the item page, the bid history read as a
// store item's purchases and as a lot's winners, and the checkout page. The input is split at its
// first NUL bytes into the pages, each in Windows-1252 as the sites send them: the seller list, the
// item page, the bid history, the checkout page and a hidden bidder's e-mail page. The readers fetch
// them as in a refresh, through the transfer layer, which answers each address of the simulator's
// eBay variables table with its page (setPageSourceForTests); everything is merged into a fresh
// "Current & Recent".
//
// A reader reports a page it cannot read by its answer or by leaving rows as they were; none of
// them may throw (the table holds every key, so not even a stop), so an exception is a fault here
// and ends the run, as a crash, a hang or a sanitizer report does.

#include "fuzzsupport.h"

#include "core/curitem.h"
#include "core/globals.h"
#include "core/itemrowindex.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/recordmodel.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "platform/textvalues.h"
#include "platform/transfer.h"
#include "sim/catalog.h"
#include "web/checkout.h"
#include "web/ebayvars.h"
#include "web/itempage.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/refreshdriver.h"
#include "web/sellerrows.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <tuple>
#include <utility>
#include <vector>

namespace bm::fuzz::refreshpages_detail {

enum Page { SellerList, ItemPage, BidHistory, Checkout, PrivateEmail, kPages };

// The pages of the current input.
std::array<QString, kPages>& pages()
{
    static std::array<QString, kPages> p;
    return p;
}

// Which page an address asks for: the addresses of the table with their placeholders cut off.
std::vector<std::pair<QString, Page>>& addresses()
{
    static std::vector<std::pair<QString, Page>> a;
    return a;
}

QString addressStart(const QString& key, int col)
{
    const QString address = getebayvar(key, col);
    return address.left(address.indexOf(QLatin1Char('[')));
}

void setUpOnce()
{
    // The simulator's table: its markers are the ones the seeds' pages carry.
    sim::SiteAddresses sites;
    sites.base = {QStringLiteral("http://vendor.fuzz"), QStringLiteral("http://ebay.fuzz"),
                  QStringLiteral("http://paypal.fuzz"), QStringLiteral("http://postal.fuzz")};
    writeInput(QStringLiteral("Config/ebayvars3.dat"), sim::Catalog().tableBytes(sites));
    loadebayvars();
    for (const auto& [key, col, page] : {std::tuple{"sellerlist_url_chunks", 1, SellerList},
                                         std::tuple{"pageurl", 1, ItemPage},
                                         std::tuple{"pageurl", 2, BidHistory},
                                         std::tuple{"store_additional_url", 1, Checkout},
                                         std::tuple{"email_private_url", 1, PrivateEmail}})
        addresses().emplace_back(addressStart(QLatin1String(key), col), page);
    setPageSourceForTests([](const QString& address) {
        for (const auto& [start, page] : addresses())
            if (!start.isEmpty() && address.startsWith(start))
                return pages()[page];
        throw TransferError(kTransferFailed, QStringLiteral("no page at ") + address);
    });
    fillwebhooks();
    resetSettings();
    // The session cannot be renewed here: a sign-in asked for fails at its first attempt, as the
    // table's eBay is plain http off this computer, where no password is sent. The update check is
    // done for today and the table is stamped, so the sign-in asks the vendor nothing before that.
    settings().updatecheckdate = formatDateText(clock().today());
    settings().ebayvarsstamp = QStringLiteral("Mar-04-2026 08:00:00");
    settings().autocheckout = 1;
    // An empty "Current & Recent" and empty lists of ended items and store sales.
    g().currentfolderkey = QStringLiteral("ST-Current & Recent");
    Grid& from = fromgrid();
    from.setRows(0);
    writeDefaultKeyRow(from);
    from.setFixedRows(1);
    applyFromGridColumnTypes(from);
    resetRefreshBook();
}

template <typename Read>
void mustNotThrow(const char* reader, Read read)
{
    try {
        read();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s threw: %s\n", reader, e.what());
        std::abort();
    } catch (...) {
        std::fprintf(stderr, "%s threw something that is not a std::exception\n", reader);
        std::abort();
    }
}

// What an input leaves behind is let go before it ends, back to the empty folder and lists made
// once: libFuzzer takes an input that leaves more allocated than it found for a leak, and runs it
// again with a leak check each time.
void letGo()
{
    for (QString& page : pages())
        page = QString();
    fromgrid().setRows(1);
    itemrowindex().invalidate();
    endedgrid().setRows(1);
    newstorewinnersgrid().setRows(0);
    resetCurItem();
    g().postvendorid.clear();
    g().poststockid.clear();
    webStatus(QString());
    webProgress(0);
    fuzz::emptyFolder(QStringLiteral("Troubleshooting"));
}

// Every row of the list page merged, as the refresh cuts them.
void mergeSellerList(const QString& list)
{
    const QString start = getebayvar(QStringLiteral("sellerlist_getdata"), 1);
    const QString end = getebayvar(QStringLiteral("sellerlist_getdata"), 2);
    beginsellerlistmerge();
    QString rest = list;
    for (qsizetype at = rest.indexOf(start); at >= 0 && !start.isEmpty(); at = rest.indexOf(start)) {
        const qsizetype endAt = rest.indexOf(end, at);
        if (end.isEmpty() || endAt < 0)
            break;
        QString row = rest.mid(at, endAt + end.size() - at);
        rest = rest.mid(endAt + end.size());
        mustNotThrow("parsesellerrow", [&] { parsesellerrow(row, webg().dateparsehouroffset); });
    }
}

} // namespace bm::fuzz::refreshpages_detail

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace bm;
    using namespace bm::fuzz::refreshpages_detail;
    static const bool ready = (setUpOnce(), true);
    (void)ready;
    const QList<QByteArray> parts = fuzz::bytesOf(data, size).split('\0');
    for (int p = 0; p < kPages; ++p)
        pages()[p] = normalizehtml(decodePage(parts.value(p), QByteArrayLiteral("text/html")));
    // New records take their keys from blocks, as in a refresh; one block for every input, so that
    // an input does not leave the block's bookkeeping behind for the next.
    static RecordKeyBlock keys;

    const QString& list = pages()[SellerList];
    mustNotThrow("sellerlistpagecount", [&] {
        QString page = list;
        int rows = 50;
        sellerlistpagecount(page, rows);
    });
    mustNotThrow("getrating", [&] { getrating(list); });
    mergeSellerList(list);
    mergeSellerList(list);

    QString itemnumber;
    mustNotThrow("parsepagevalue", [&] { itemnumber = parsepagevalue(list, QStringLiteral("sell_itemnumber")); });
    if (itemnumber.isEmpty())
        itemnumber = QStringLiteral("1000000001");
    CurItem& item = curitem();
    const auto freshItem = [&] {
        resetCurItem();
        item.itemnumber = itemnumber;
        item.description = QStringLiteral("Fuzzed item");
        item.enddate = QStringLiteral("Mar-04-2026 09:00:00");
        item.bid = QStringLiteral("9.99");
    };
    freshItem();
    mustNotThrow("readitempage", [&] { readitempage(itemnumber); });
    freshItem();
    item.store = QStringLiteral("1");
    mustNotThrow("readbidhistory (store)", [&] { readbidhistory(itemnumber); });
    freshItem();
    item.dutch = QStringLiteral("1");
    item.ended = true;
    mustNotThrow("readbidhistory (lot)", [&] { readbidhistory(itemnumber); });
    freshItem();
    mustNotThrow("getcheckoutdetails", [&] {
        // The buyer the page names, so that its charges are read.
        item.userid = parsepagevalue(pages()[Checkout], QStringLiteral("store_additional_buyer"));
        item.transid = QStringLiteral("0");
        getcheckoutdetails();
    });
    letGo();
    return 0;
}
