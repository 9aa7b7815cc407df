/*
 * Serves the seller's account status: a paged list of fees, credits and monthly payments with a
 * running balance. A request's days select the entries from the world, which are sorted once and
 * then cut to the page asked for. The registration at the end declares the page's address and the
 * text marks by which a reader finds the table and its cells. Those marks and the HTML written
 * here describe the same page, so they have to change together.
 */
#include "sim/core.h"
#include "sim/format.h"


#include <algorithm>

namespace bm::sim {

namespace ebayaccountstatus_detail {

const char* const kFeesPath = "/ws/accountstatusfees";
// eBay counts the entries it skips in steps of a whole page of 500.
constexpr int kSkipStep = 500;

// One line of the seller's account: a fee or credit of an item, or a payment the seller made.
struct Entry {
    QDateTime at;
    QString item;   // empty: a line about no item (the seller's payment)
    QString title;
    QString type;
    std::int64_t cents = 0;  // signed: credits and payments below 0
};

// "03/09/2026": the form the page's address gives its days in.
QDate dayParam(const Call& call, const char* name)
{
    // Gives an invalid date for text of another form, which renderFees answers with its default
    // days.
    return QDate::fromString(call.param(name).trimmed(), QStringLiteral("MM/dd/yyyy"));
}

// "US $1,234.50" and "-US $1.25", as the account status writes amounts.
QString amountText(std::int64_t cents)
{
    // The sign goes before the currency, so moneyText gets the amount without it: -125 cents
    // become "-US $1.25".
    return (cents < 0 ? QStringLiteral("-US $") : QStringLiteral("US $")) + moneyText(cents < 0 ? -cents : cents);
}

// The entries of the days from `first` to `last`, in the order the page lists them.
std::vector<Entry> entries(const World& w, const QDate& first, const QDate& last)
{
    std::vector<Entry> out;
    // Both end days count in full, because only the date of the entry is compared and not its
    // time.
    const auto within = [&](const QDateTime& at) { return at.isValid() && at.date() >= first && at.date() <= last; };
    const auto titleOf = [&](const QString& itemnumber) {
        const SimItem* item = w.item(itemnumber);
        // An item the world does not know leaves the title empty; its fee is still listed.
        return item ? item->title : QString();
    };
    for (const SimFee& fee : w.fees()) {
        if (within(fee.at))
            out.push_back({fee.at, fee.itemnumber, titleOf(fee.itemnumber), fee.type, fee.cents});
    }
    for (const SimFee& credit : w.feeCredits) {
        // Credits are stored as positive amounts and turned negative here. One dated later than
        // the world's time is left out until the clock reaches it.
        if (within(credit.at) && credit.at <= w.now())
            out.push_back({credit.at, credit.itemnumber, titleOf(credit.itemnumber), credit.type, -credit.cents});
    }
    // The seller pays the month's invoice on the 10th: a line of the account that is no item's fee.
    if (!out.empty()) {
        // The walk starts on the 10th of the first day's month, which may lie before the range,
        // hence the test inside. From Jan 15 to Mar 12 it passes over Jan 10 and lists Feb 10 and
        // Mar 10. With no fee or credit in the range there are no payments either.
        for (QDate day(first.year(), first.month(), 10); day <= last; day = day.addMonths(1)) {
            if (day >= first && QDateTime(day, QTime(6, 0), Qt::UTC) <= w.now())
                out.push_back({QDateTime(day, QTime(6, 0), Qt::UTC), QString(), QString(),
                               QStringLiteral("Payment - Thank You"), -2500});
        }
    }
    // Entries of the same moment go by item number whichever way the dates run, so page borders
    // fall in the same place on every request. A payment has no item and comes first among its
    // equals.
    std::stable_sort(out.begin(), out.end(), [&](const Entry& a, const Entry& b) {
        if (a.at != b.at)
            return w.feesNewestFirst ? a.at > b.at : a.at < b.at;
        return a.item < b.item;
    });
    return out;
}

// The cell order matters: addEbayAccountStatusPages declares date, item, type and amount as cells
// 1, 2, 3 and 5. A line without an item shows "--" and has no link.
QString entryRow(const Entry& e, std::int64_t balance)
{
    const QString item = e.item.isEmpty()
                             ? QStringLiteral("--")
                             : QStringLiteral("<A HREF=\"/ws/eBayISAPI.dll?ViewItem&amp;item=%1\">%1</A>").arg(e.item.toHtmlEscaped());
    return QStringLiteral("{accountstatus_table:1}<TD class=\"date\">%1</TD><TD class=\"item\">%2</TD>"
                          "<TD class=\"type\">%3</TD><TD class=\"title\">%4</TD><TD class=\"amount\">%5</TD>"
                          "<TD class=\"balance\">%6</TD>{accountstatus_table:2}\n")
        .arg(ebayDateText(e.at), item, e.type.toHtmlEscaped(), e.title.toHtmlEscaped(), amountText(e.cents),
             amountText(balance));
}

// One page of the seller's fees and credits of the days the address names (the last 30 days when it
// names none), `skip` / 500 pages on, with a link to the next page while entries remain.
void renderFees(Call& call)
{
    const World& w = call.world;
    QDate first = dayParam(call, "from");
    QDate last = dayParam(call, "to");
    // One missing or unreadable day, or days in the wrong order, drops both. Going back 29 days
    // makes 30 with the last one included: Mar 30 gives Mar 1 to Mar 30.
    if (!first.isValid() || !last.isValid() || last < first) {
        last = w.now().date();
        first = last.addDays(-29);
    }
    const std::vector<Entry> all = entries(w, first, last);
    // The address counts in steps of 500 however many entries a page really shows. With
    // feesPerPage at 25, skip=1000 is page 2 and starts at entry 50. Negative or unreadable text
    // counts as 0.
    const qsizetype page = std::max(0, call.param("skip").trimmed().toInt()) / kSkipStep;
    // Both ends are held to the number of entries, so a skip past the end gives an empty table
    // instead of reading beyond the list.
    const qsizetype from = std::min<qsizetype>(page * w.feesPerPage, static_cast<qsizetype>(all.size()));
    const qsizetype to = std::min<qsizetype>(from + w.feesPerPage, static_cast<qsizetype>(all.size()));
    // The entries of the earlier pages are added up first, so the balance goes on from the page
    // before and does not restart at zero.
    std::int64_t balance = 0;
    for (qsizetype i = 0; i < from; ++i)
        balance += all[static_cast<size_t>(i)].cents;
    QString rows;
    for (qsizetype i = from; i < to; ++i) {
        balance += all[static_cast<size_t>(i)].cents;
        rows += entryRow(all[static_cast<size_t>(i)], balance);
    }
    // Counts the entries of all pages, not just the rows shown on this one.
    const QString count = all.size() == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(countText(static_cast<std::int64_t>(all.size())));
    QString page_ = pageStart(QStringLiteral("My eBay: Account Status"), QStringLiteral("eBay"),
                              QStringLiteral("<A HREF=\"/myebay\">My eBay</A>"))
                    + QStringLiteral("<H2>{accountstatus_url:3}</H2>\n<P>%1 from %2 to %3 for %4.</P>\n")
                          .arg(count, first.toString(QStringLiteral("MMM-dd-yyyy")), last.toString(QStringLiteral("MMM-dd-yyyy")),
                               w.sellerid.toHtmlEscaped())
                    + QStringLiteral("<TABLE>\n<TR><TH>Date</TH><TH>Item</TH><TH>Type</TH><TH>Title</TH><TH>Amount</TH>"
                                     "<TH>Balance</TH></TR>\n%1</TABLE>\n")
                          .arg(rows);
    // The link appears only while entries remain, so a reader that follows it comes to an end. It
    // moves skip on by one whole step: page 0 links to 500, page 1 to 1000.
    if (to < static_cast<qsizetype>(all.size())) {
        QString next = QStringLiteral("%1?user=%2&amp;from=%3&amp;to=%4&amp;skip=%5")
                           .arg(QLatin1String(kFeesPath), call.param("user").toHtmlEscaped(), call.param("from").toHtmlEscaped(),
                                call.param("to").toHtmlEscaped())
                           .arg((page + 1) * kSkipStep);
        page_ += QStringLiteral("<P><A HREF=\"%1\">{accountstatus_url:2}</A></P>\n").arg(next);
    }
    call.html(page_ + QLatin1String(kPageEnd));
}

} // namespace ebayaccountstatus_detail

void addEbayAccountStatusPages(SiteRouter& router)
{
    using namespace ebayaccountstatus_detail;
    const QString site = QStringLiteral("{EBAY}");
    // The marks of a plain cell, found by its class. The class names passed in must be the ones
    // entryRow writes.
    const auto cell = [](const QString& key, const char* cls) {
        return VarsRow::markerGroup(key, QStringLiteral("class=\"%1\"").arg(QLatin1String(cls)), QStringLiteral("/TD>"),
                                    QStringLiteral(">"), QStringLiteral("<"));
    };
    // The item number has marks of its own because it stands inside a link: they end at "/A>" and
    // not at the cell's end. The notafee words match the start of the payment line's type,
    // "Payment - Thank You", which tells it from a fee.
    router.add({.path = QLatin1String(kFeesPath),
                .signIn = true,
                .sample = QStringLiteral("%1?user=[USERID]&from=01/01/2000&to=12/31/2099&skip=0").arg(QLatin1String(kFeesPath)),
                .rows = {VarsRow::address(QStringLiteral("accountstatus_url"),
                                          {site + QLatin1String(kFeesPath)
                                               + QStringLiteral("?user=[USERID]&from=[M1]/[D1]/[Y1]&to=[M2]/[D2]/[Y2]&skip=[SKIP]"),
                                           QStringLiteral("Next page"), QStringLiteral("Account Status: Fees and Credits")},
                                          {{1, false}}),
                         VarsRow::value(QStringLiteral("accountstatus_table"),
                                        {QStringLiteral("<TR class=\"fee\">"), QStringLiteral("</TR>")}),
                         VarsRow::value(QStringLiteral("astatus_table_date"), {QStringLiteral("1")}),
                         VarsRow::value(QStringLiteral("astatus_table_itemnumber"), {QStringLiteral("2")}),
                         VarsRow::value(QStringLiteral("astatus_table_feetype"), {QStringLiteral("3")}),
                         VarsRow::value(QStringLiteral("astatus_table_fee"), {QStringLiteral("5")}),
                         cell(QStringLiteral("astatus_date"), "date"),
                         VarsRow::markerGroup(QStringLiteral("astatus_itemnumber"), QStringLiteral("class=\"item\""),
                                              QStringLiteral("/A>"), QStringLiteral("\">"), QStringLiteral("<")),
                         cell(QStringLiteral("astatus_feetype"), "type"),
                         cell(QStringLiteral("astatus_fee"), "amount"),
                         VarsRow::value(QStringLiteral("notafee"), {QStringLiteral("Payment"), QStringLiteral("Invoice")})},
                .render = renderFees});
}

} // namespace bm::sim
