/*
 * Cuts the fee rows out of an account status page and turns each into a date, item, type and
 * amount for the ledger. parsefeesdata finds the rows by two markers, and parsetabledata splits a
 * row into cells and picks a reader by what the cells hold. The readers bring the cells into one
 * form and end in addfee, which drops empty amounts and passes the rest to handlefee. Before the
 * first fee is stored, addfee runs checkfeetype, which may empty the ledger. The marker file from
 * oldfeetypepath carries the layout from one run to the next.
 */
#include "fees/feerowreader.h"

#include "core/globals.h"
#include "fees/feeledger.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/money.h"
#include "platform/textvalues.h"
#include "web/ebayvars.h"
#include "web/pagetext.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace bm {

namespace feerowreader_detail {

const QString kSpan = QStringLiteral("colspan=\"2\"");
const QString kCentre = QStringLiteral("align=\"center\"");
const QString kNotApplicableCell = QStringLiteral("<TD align=\"center\">N/A</TD>");

// The text after the first `marker`, or the whole text without it.
QString after(const QString& text, const QString& marker)
{
    // Without the marker the whole text comes back, so callers can chain cuts on cells that may
    // lack a link or a tag.
    const qsizetype at = text.indexOf(marker);
    return at < 0 ? text : text.mid(at + marker.size());
}
QString before(const QString& text, const QString& marker)
{
    const qsizetype at = text.indexOf(marker);
    return at < 0 ? text : text.left(at);
}
// A date cut as "mmm-dd-yyyy hh:mm:ss" without its time.
QString dateonly(const QString& date)
{
    // "Jan-05-2005 10:22:01" gives "Jan-05-2005"; a date without a blank stays as it is.
    return before(date, QStringLiteral(" "));
}
// The slot named by an eBay variable, 0 to 7; -1 when it names none.
int slotof(const QString& key)
{
    const std::optional<DecimalNumber> n = wholeDecimal(getebayvar(key, 1), NumberRule::Plain);
    const std::optional<std::int64_t> slot = n ? n->exactWhole() : std::nullopt;
    // The variables count cells from 1, so "3" gives slot 2. Text, fractions, 0 and 9 give -1, as
    // they would index outside the eight cells.
    if (!slot || *slot < 1 || *slot > 8)
        return -1;
    return static_cast<int>(*slot) - 1;
}

} // namespace feerowreader_detail

namespace frd = feerowreader_detail;

QString oldfeetypepath()
{
    return g().apppath + QStringLiteral("/Config/oldfeetype.cfg");
}

QString ukfeedumppath()
{
    return g().apppath + QStringLiteral("/Troubleshooting/fees.txt");
}

FeeRowReader::FeeRowReader(Grid& ledger, FailureTeller tellNow)
    : m_ledger(ledger)
    , m_tellNow(std::move(tellNow))
{
}

int FeeRowReader::parsefeesdata(QString& page)
{
    const QString start = getebayvar(QStringLiteral("accountstatus_table"), 1);
    const QString end = getebayvar(QStringLiteral("accountstatus_table"), 2);
    int added = 0;
    for (;;) {
        const qsizetype from = page.indexOf(start);
        // An empty marker is found at once wherever the search begins, so the loop could go on
        // without cutting anything from the page; it stops here instead.
        if (from < 0 || start.isEmpty() || end.isEmpty())
            break;
        const qsizetype to = page.indexOf(end, from);
        // A row whose end has not arrived stays in `page` with its start marker, so a caller can
        // append more text and call again.
        if (to < 0)
            break;
        const qsizetype stop = to + end.size();
        if (parsetabledata(page.mid(from, stop - from)))
            ++added;
        // Goes through the end of the row whether or not it was added, so a rejected row is not
        // read twice.
        page.remove(0, stop);
    }
    return added;
}

bool FeeRowReader::parsetabledata(const QString& row)
{
    Cells cells;
    int filled = 0;
    qsizetype at = 0;
    for (;;) {
        const qsizetype open = row.indexOf(QLatin1String("<TD"), at);
        if (open < 0)
            break;
        const qsizetype close = row.indexOf(QLatin1String("/TD>"), open);
        if (close < 0)
            break;
        if (filled == 8)
            return false; // more cells than any layout has
        // "/TD>" is four characters long, so the cell keeps its closing tag. Slots without a cell
        // stay empty, which the layout tests below depend on.
        cells[static_cast<size_t>(filled++)] = row.mid(open, close + 4 - open);
        at = close + 4;
    }
    if (cells[6].contains(QLatin1String("GBP")))
        return parsetableuk(cells);
    if (cells[1].contains(QLatin1String("eBay Stores Subscription Fee"))) {
        // The description of a subscription row spans two columns, so the cells after it stand one
        // slot too early. They move from the back forwards: slot 4 must reach slot 5 before slot 3
        // overwrites it. The description then goes to slot 3 and "N/A" fills slot 2.
        cells[5] = cells[4];
        cells[4] = cells[3];
        cells[3] = QString(cells[1]).replace(frd::kSpan, frd::kCentre);
        cells[2] = frd::kNotApplicableCell;
    }
    // A filled seventh cell marks the old layout. A UK row has returned before this point and
    // leaves the remembered layout as it was.
    m_oldlayout = !cells[6].isEmpty();
    return m_oldlayout ? readoldlayout(cells) : readvalues(cells);
}

bool FeeRowReader::readoldlayout(const Cells& cells)
{
    // A linked cell leaves `123">123</A>` after the marker; the text between the next ">" and "<"
    // is then the item, "123". A cell without a link goes through the same cut from its first tag.
    QString item = frd::after(cells[3], QStringLiteral("&item="));
    if (item.contains(QLatin1Char('>')))
        item = frd::before(frd::after(item, QStringLiteral(">")), QStringLiteral("<")).trimmed();
    const QString date = frd::dateonly(parsepagevalue(cells[1], QStringLiteral("astatus_date"), true, false));
    Cents amount = Cents::ofCell(parsepagevalue(cells[5], QStringLiteral("astatus_fee"), false, true));
    // With no amount in the fee cell, the green text of the cell before it is tried.
    if (amount == Cents()) {
        const QString green = QStringLiteral("green\">");
        if (cells[4].contains(green))
            amount = Cents::ofCell(parsemoney(frd::before(frd::after(cells[4], green), QStringLiteral("<"))));
    }
    // The ledger takes positive amounts. When the sign cannot be turned, the amount becomes zero
    // and addfee drops the row.
    if (amount < Cents())
        amount = Cents().minus(amount).value_or(Cents());
    QString type = cells[2];
    if (type.contains(QLatin1Char('>')))
        type = frd::before(frd::after(type, QStringLiteral(">")), QStringLiteral("<")).trimmed();
    return addfee(date, item, type, amount);
}

// The new layout, and a UK row once rearranged: the slots and markers come from the eBay variables.
bool FeeRowReader::readvalues(const Cells& cells)
{
    const int itemSlot = frd::slotof(QStringLiteral("astatus_table_itemnumber"));
    const int dateSlot = frd::slotof(QStringLiteral("astatus_table_date"));
    const int feeSlot = frd::slotof(QStringLiteral("astatus_table_fee"));
    const int typeSlot = frd::slotof(QStringLiteral("astatus_table_feetype"));
    // Checked before any cell is read, since -1 cast to size_t would index far outside the array.
    if (itemSlot < 0 || dateSlot < 0 || feeSlot < 0 || typeSlot < 0)
        return false;
    const QString item = parsepagevalue(cells[static_cast<size_t>(itemSlot)], QStringLiteral("astatus_itemnumber"));
    if (item.isEmpty())
        return false;
    const QString date =
        frd::dateonly(parsepagevalue(cells[static_cast<size_t>(dateSlot)], QStringLiteral("astatus_date"), true, false));
    Cents amount =
        Cents::ofCell(parsepagevalue(cells[static_cast<size_t>(feeSlot)], QStringLiteral("astatus_fee"), false, true));
    QString type = parsepagevalue(cells[static_cast<size_t>(typeSlot)], QStringLiteral("astatus_feetype"));
    if (amount < Cents()) {
        // The sign moves into the type: a "Final Value Fee" of -1.25 is stored as "Final Value Fee
        // Credit" with 1.25.
        type += QStringLiteral(" Credit");
        amount = Cents().minus(amount).value_or(Cents());
    }
    return addfee(date, item, type, amount);
}

bool FeeRowReader::parsetableuk(Cells cells)
{
    // The cells are appended as they came, before the rearranging below. A dump that cannot be
    // opened does not stop the row from being read.
    QFile dump(ukfeedumppath());
    if (dump.open(QIODevice::Append | QIODevice::Text)) {
        for (const QString& cell : cells)
            dump.write(cell.toUtf8() + "\n");
        dump.write("\n\n");
    }
    // The amount belongs in slot 4 for readvalues: a shop subscription has it in slot 5, a Sales
    // Reports Plus row already in slot 4, other rows in slot 6.
    if (cells[1].contains(QLatin1String("eBay Shops Subscription"))) {
        cells[4] = cells[5];
        cells[3] = QString(cells[1]).replace(frd::kSpan, frd::kCentre);
        cells[2] = frd::kNotApplicableCell;
    } else if (cells[1].contains(QLatin1String("Sales Reports Plus"))) {
        cells[3] = QString(cells[1]).replace(frd::kSpan, frd::kCentre);
        cells[2] = frd::kNotApplicableCell;
    } else {
        cells[4] = cells[6];
    }
    return readvalues(cells);
}

bool FeeRowReader::addfee(const QString& date, const QString& item, const QString& type, Cents amount)
{
    if (amount <= Cents())
        return false;
    if (!m_checkdone) {
        // Set before the call, because checkfeetype tells a notice and runs doevents; a row read
        // meanwhile must not start the check again. The check comes before handlefee, or emptying
        // the ledger would take the new row with it.
        m_checkdone = true;
        checkfeetype();
    }
    if (!m_notafeeRead) {
        m_notafeeRead = true;
        for (int col = 1; col <= 5; ++col)
            m_notafee.append(getebayvar(QStringLiteral("notafee"), col));
    }
    const bool added = handlefee(m_ledger, FeeRow{date, item, type, amount}, m_notafee);
    if (added)
        doevents();
    return added;
}

void FeeRowReader::checkfeetype()
{
    if (m_oldlayout) {
        if (!QFileInfo::exists(oldfeetypepath())) {
            QFile marker(oldfeetypepath());
            if (marker.open(QIODevice::WriteOnly | QIODevice::Text))
                marker.write(clock().now().date().toString(Qt::ISODate).toUtf8() + "\n");
        }
        return;
    }
    if (!QFileInfo::exists(oldfeetypepath()))
        return;
    // The marker goes before the notice, so the changeover is told once and the next reader finds
    // nothing to change.
    QFile::remove(oldfeetypepath());
    // The seller reads the notice while the ledger still holds the fees it says go.
    m_tellNow(Failure::inMessageBox(
        QStringLiteral("Account Status Page on New System.\r\nDeleting existing fees data due to imcompatibility."),
        QStringLiteral("Account Status Page Changeover"), MsgIcon::Information));
    // Row 0 stays; the rows below it go.
    m_ledger.setRows(1);
    doevents();
}

} // namespace bm
