#include "buyers/underbidders.h"

#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/escapes.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/textvalues.h"
#include "platform/transfer.h"
#include "web/ebaysignin.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagecells.h"
#include "web/pagetext.h"

#include <QColor>
#include <QScopeGuard>

#include <algorithm>
#include <limits>

namespace bm {

namespace underbidders_detail {

constexpr int kCells = 15;
const QString kCurrentKey = QStringLiteral("ST-Current & Recent");

struct OfferColumn {
    QStringView key;
    int width;   // twips
    ColAlign align;
};
const OfferColumn kColumns[] = {
    {offercol::Description, 4400, ColAlign::Left}, {offercol::WinningBid, 1000, ColAlign::Right},
    {offercol::UserID, 1400, ColAlign::Left},      {offercol::Rating, 600, ColAlign::Right},
    {offercol::Bid, 800, ColAlign::Right},         {offercol::Item, 0, ColAlign::Right},
    {offercol::In, 400, ColAlign::Right},          {offercol::Up, 400, ColAlign::Right},
    {u"", 10, ColAlign::Right},                    {u"", 0, ColAlign::Right},
};

// One row of the bid table, its fields cut from their cells; a row that could not be cut into
// cells is kept unread, in its place.
struct BidRow {
    QString userid;
    QString offer;
    QString bid;
    QString rating;
    bool unread = false;
};

// A field's value: the cell the table names for it, cut with the field's own markers.
QString field(const QStringList& cells, const char* name, bool money = false)
{
    const int number = pagecellnumber(QStringLiteral("bidhist_table_") + QLatin1String(name), kCells);
    return parsepagevalue(pagecell(cells, number), QStringLiteral("bidhist_") + QLatin1String(name), false, money);
}

// The rows of a normalised bid table up to the first without a user ID; every row's fifteen cell
// slots go to bidhistory_table_data.txt. A row of more cells than that is skipped alone: the bidders
// on either side of it are still candidates. A cell number outside the row throws PageRowError.
std::vector<BidRow> bidrows(QString table)
{
    const QString start = getebayvar(QStringLiteral("bidhist_parsetr"), 1);
    const QString end = getebayvar(QStringLiteral("bidhist_parsetr"), 2);
    std::vector<BidRow> rows;
    QString dump;
    const auto dumped = qScopeGuard([&dump] { TroubleshootingDump(QStringLiteral("bidhistory_table_data.txt"), dump); });
    for (;;) {
        const QString row = parsepagevalue(table, QStringLiteral("bidhist_parsetable"));
        QStringList cells;
        BidRow read;
        try {
            cells = cutpagecells(row, start, end, kCells);
        } catch (const PageRowError&) {
            read.unread = true;
        }
        for (int i = 1; i <= kCells; ++i)
            dump += pagecell(cells, i) + QStringLiteral("\r\n");
        if (!read.unread) {
            // A score eBay writes with thousands separators ("1,120") is kept as the records keep counts.
            read = {field(cells, "userid"), field(cells, "offer"), field(cells, "bid", true), pagecount(field(cells, "rating"))};
            // E-mail and ZIP code are cut as eBay shows them, though no offer uses them.
            field(cells, "email");
            field(cells, "zip");
            if (read.userid.isEmpty())
                break;
        }
        rows.push_back(read);
        // Every row takes at least its own text from the table, so the walk ends.
        const qsizetype at = row.isEmpty() ? -1 : table.indexOf(row);
        if (at < 0)
            break;
        table = table.mid(at + row.size());
    }
    return rows;
}

// The whole-number value of a record's cell, as the counts read it ("3", "3.00"); 0 without one.
std::optional<std::int64_t> wholevalue(const QString& text)
{
    const std::optional<DecimalNumber> n = leadingDecimal(text, NumberRule::Cell);
    if (!n)
        return 0;
    return n->rounded();
}

struct SelectedRecord {
    QString item;
    QString description;
    bool offered = false;   // ended with a winner or the reserve not met, a single auction
};

std::vector<SelectedRecord> selectedrecords()
{
    const Grid& shown = fromgrid();
    std::vector<SelectedRecord> records;
    for (int i = 0; i < shown.SelectedRows(); ++i) {
        const int row = shown.SelectedRow(i);
        if (row < 1)
            continue;
        const std::optional<std::int64_t> es = wholevalue(shown.text(row, col::ES));
        std::optional<std::int64_t> kind = wholevalue(shown.text(row, col::DI));
        if (kind && *kind == 0)
            kind = wholevalue(shown.text(row, col::Store));
        const bool ended = es && (*es == 3 || *es == 2);
        records.push_back({shown.text(row, col::ItemNumber), shown.text(row, col::Description), ended && kind && *kind == 0});
    }
    return records;
}

} // namespace underbidders_detail

namespace ubd = underbidders_detail;

void initializeoffersgrid(Grid& offers)
{
    Grid::UpdateGuard guard(offers);
    offers.Clear();
    offers.setCols(static_cast<int>(std::size(ubd::kColumns)));
    offers.setRows(1);
    offers.setFixedRows(1);
    offers.setFixedCols(0);
    for (int c = 0; c < offers.Cols(); ++c) {
        const ubd::OfferColumn& column = ubd::kColumns[c];
        offers.setTextMatrix(0, c, column.key.toString());
        offers.setColWidth(c, Twips(column.width));
        offers.setColAlignment(c, column.align);
    }
    offers.setColKeysFromRow0();
}

bool notaddedalready(const Grid& offers, const QString& userid, const QString& item)
{
    const int usercol = offers.colIndexOf(offercol::UserID);
    for (int row = offers.FindRow(userid, 1, usercol); row >= 1; row = offers.FindRow(userid, row + 1, usercol)) {
        if (offers.text(row, offercol::Item) == item)
            return false;
    }
    return true;
}

std::optional<std::int32_t> qtyin(const QString& description)
{
    if (description.isEmpty())
        return 0;
    constexpr std::int64_t kScale = 1000000;
    std::int64_t total = 0;
    for (const QString& stock : hooks().inventory.stockofitem(description)) {
        const std::optional<DecimalNumber> n = leadingDecimal(stock, NumberRule::Cell);
        const std::optional<std::int64_t> value = n ? n->scaled(6, Halves::ToEven) : std::optional<std::int64_t>(0);
        if (!value || *value > std::numeric_limits<std::int32_t>::max() * kScale
            || *value < std::numeric_limits<std::int32_t>::min() * kScale)
            return std::nullopt;
        total = divideRounded(total * kScale + *value, kScale, Halves::ToEven);
        if (total > std::numeric_limits<std::int32_t>::max() || total < std::numeric_limits<std::int32_t>::min())
            return std::nullopt;
        if (settings().ignoreauctiontype == 1)
            break;
    }
    return static_cast<std::int32_t>(total);
}

QString qtyup(const Grid& current, const QString& description)
{
    const int desccol = current.ColIndex(col::Description);
    if (desccol < 0)
        return QStringLiteral("0");
    std::int64_t count = 0;
    for (int row = current.FindRow(description, 1, desccol); row >= 1; row = current.FindRow(description, row + 1, desccol)) {
        if (current.text(row, col::ES) != QLatin1String("0"))
            continue;
        const std::optional<std::int64_t> qty = ubd::wholevalue(current.text(row, col::Qty));
        if (!qty || *qty > std::numeric_limits<std::int32_t>::max() || *qty < 0)
            return QString();
        count += *qty == 0 ? 1 : *qty;
        // The count is a stock sum like "Qty In": past 32 bits it is no count.
        if (count > std::numeric_limits<std::int32_t>::max())
            return QString();
    }
    return QString::number(count);
}

bool currentandrecentshown()
{
    return g().currentfolderkey == ubd::kCurrentKey;
}

Grid& currentandrecent()
{
    return currentandrecentshown() ? fromgrid() : togrid();
}

BidHistoryRead parseunderbidders(Grid& offers, const QString& item, const QString& description, const Grid& current,
                                 const std::function<void(const QString&)>& say)
{
    try {
        QString address = getebayvar(QStringLiteral("pageurl"), 2);
        address.replace(QStringLiteral("[ITEMNUMBER]"), urlencode(item));
        say(QStringLiteral("Searching for UnderBidders for Item #") + item);
        doevents();
        const QString received = inetGetText(*getnetform().Inet1, sitefix(address));
        windowstate().progress.setValue(0);
        TroubleshootingDump(QStringLiteral("viewbidhistory.htm"), received);
        QString page = normalizehtml(received);
        page.replace(QStringLiteral("</table>"), QStringLiteral("<TR bgcolor=\""));
        page.replace(QStringLiteral("</TABLE>"), QStringLiteral("<TR bgcolor=\""));
        const QString table = parsepagevalue(page, QStringLiteral("bidhistory_trim"));
        // A page cut short or without the bid table is no history of the item: what it lacks says
        // nothing about its bidders.
        if (table.isEmpty() || !pageiswhole(received)) {
            windowstate().status.setText(QString());
            return BidHistoryRead::Unread;
        }
        QString winning;
        const std::vector<ubd::BidRow> rows = ubd::bidrows(table);
        // The winning bid is the first row's: when that row could not be read, it is not known.
        const bool winnerUnread = !rows.empty() && rows.front().unread;
        for (const ubd::BidRow& row : rows) {
            if (winning.isEmpty() && !winnerUnread)
                winning = row.bid;
            if (row.unread || row.offer != row.userid || !notaddedalready(offers, row.userid, item))
                continue;
            const int at = offers.Rows();
            offers.setRows(at + 1);
            offers.setText(at, offercol::Description, description);
            offers.setText(at, offercol::Item, item);
            offers.setText(at, offercol::UserID, row.userid);
            offers.setText(at, offercol::Rating, row.rating);
            offers.setText(at, offercol::Bid, row.bid);
            const std::optional<std::int32_t> in = qtyin(description);
            offers.setText(at, offercol::In, in ? QString::number(*in) : QString());
            offers.setText(at, offercol::Up, qtyup(current, description));
            offers.setText(at, offercol::WinningBid, winning);
            const int bidcol = offers.colIndexOf(offercol::Bid);
            offers.setCellForeColor(at, bidcol, QColor(0, 100, 0));
            offers.setCellFontBold(at, bidcol, true);
        }
        // A row skipped may have been one more candidate: the history was not read whole, and the
        // seller is told so beside the candidates that were read.
        const bool whole = std::none_of(rows.begin(), rows.end(), [](const ubd::BidRow& row) { return row.unread; });
        return whole ? BidHistoryRead::Read : BidHistoryRead::Unread;
    } catch (const TransferError&) {
    } catch (const PageRowError&) {
    }
    windowstate().progress.setValue(0);
    return BidHistoryRead::Unread;
}

UnderbidderRun downloadunderbidders(Grid& offers, const std::function<void(const QString&)>& say)
{
    UnderbidderRun run;
    BusyScope scope;
    // The records as selected now: the pages come while the event loop runs.
    const std::vector<ubd::SelectedRecord> records = ubd::selectedrecords();
    if (!currentandrecentshown() && !loadtogrid(ubd::kCurrentKey))
        return run;
    say(QStringLiteral("Signing in to eBay"));
    doevents();
    run.signedin = ebaysignin();
    if (!run.signedin) {
        g().dialogcancelled = false;
        return run;
    }
    if (g().dialogcancelled) {
        say(QString());
        g().dialogcancelled = false;
        run.stopped = true;
        return run;
    }
    windowstate().progress.setColors(QColor(150, 255, 150), QColor());
    for (const ubd::SelectedRecord& record : records) {
        if (record.offered
            && parseunderbidders(offers, record.item, record.description, currentandrecent(), say) == BidHistoryRead::Unread)
            run.unread.append(record.item);
        if (g().dialogcancelled) {
            g().dialogcancelled = false;
            run.stopped = true;
            break;
        }
        doevents();
    }
    say(underbiddersummary(offers, run));
    return run;
}

QString underbiddersummary(const Grid& offers, const UnderbidderRun& run)
{
    QString text = offers.Rows() > 1 ? QString::number(offers.Rows() - 1) + QStringLiteral(" UnderBidders for Second Chance Offers Found")
                                     : QStringLiteral("No UnderBidders Eligible For Second Chance Offers Found :(");
    if (!run.unread.isEmpty())
        text += QStringLiteral("\r\nIncomplete: the bid history of item #") + run.unread.join(QStringLiteral(", #"))
                + QStringLiteral(" could not be read (viewbidhistory.htm)");
    return text;
}

} // namespace bm
