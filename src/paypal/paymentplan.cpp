/*
 * Decides which of the seller's records a payment pays and hands back the cells to write, or the
 * reason the payment is listed instead. decide() picks a route by the payment's status, row count
 * and fields; the invoice, item and combined routes find candidates, work out what each owes and
 * let settle() judge the money. They write into one work row, and change() turns its difference
 * from the candidate into a RecordChange, so it must run before the next load(). The cart route
 * builds new records instead. Candidates are only read here: the records used go out in `taken`.
 */
#include "paypal/paymentplan.h"

#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordmodel.h"
#include "core/recordtotals.h"
#include "core/statusmoves.h"
#include "paypal/paymentdetails.h"

#include <algorithm>
#include <numeric>

namespace bm {

namespace paymentplan_detail {

const QString kPaymentReceived = QStringLiteral("Payment Received");
const QString kPaidViaPayPal = QStringLiteral("Paid via PayPal");
const QString kCrLf = QStringLiteral("\r\n");
// The slack settle() allows on either side: a payment one cent short still pays, and one cent too
// much is not listed as overpaid.
constexpr Cents kOneCent{1};

// An empty cell or one that is no whole number counts as 0, so such a record is not an ended sale.
bool endedSale(const QString& es)
{
    return cellWholeNumber(es).value_or(0) > 0;
}

// Touches the letter V alone and keeps the other flags. A second confirmed payment adds no second
// V, while an unconfirmed one also takes away a V set earlier.
QString flagsAfter(QString flags, const QString& confirmed)
{
    if (confirmed.isEmpty())
        flags.remove(QLatin1Char('V'));
    else if (!flags.contains(QLatin1Char('V')))
        flags += QLatin1Char('V');
    return flags;
}

// The record's notes ready for what the payment adds: a note of one line ends with an empty line,
// one of several with one line break.
QString notesBefore(const QString& notes)
{
    QString old = trimBlanks(notes);
    if (!old.isEmpty() && !old.contains(kCrLf))
        old += kCrLf;
    // Empty notes stay empty, so the payment's text then starts the cell without blank lines above
    // it.
    if (!old.isEmpty())
        old += kCrLf;
    return old;
}

// plus() can fail to give a result; that amount is then left out and the total so far is kept.
Cents sum(const std::vector<Cents>& amounts)
{
    Cents total(0);
    for (Cents a : amounts)
        total = total.plus(a).value_or(total);
    return total;
}

// A difference that cannot be worked out counts as zero; a negative one is returned as it is,
// which is why callers clamp what is owed.
Cents minus(Cents a, Cents b)
{
    return a.minus(b).value_or(Cents(0));
}

} // namespace paymentplan_detail

namespace pplan = paymentplan_detail;

// Writes money without needless decimals: 1200 cents give "12", 1250 give "12.5", 1205 give
// "12.05" and -50 give "-0.5". The sign is written apart, since the whole part of -50 cents is 0
// and would lose it.
QString plainamounttext(Cents amount)
{
    const std::int64_t c = amount.count();
    const std::int64_t whole = (c < 0 ? -c : c) / 100;
    const std::int64_t frac = (c < 0 ? -c : c) % 100;
    QString text = (c < 0 ? QStringLiteral("-") : QString()) + QString::number(whole);
    if (frac != 0) {
        QString decimals = QStringLiteral("%1").arg(frac, 2, 10, QLatin1Char('0'));
        if (decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        text += QLatin1Char('.') + decimals;
    }
    return text;
}

// The items are counted over the whole detail grid by reference, whatever its letter case,
// starting below the heading row; the head's own row is among them. The money and the buyer's
// notes come from the head alone.
QString combinedpaymentnote(const Grid& details, int head)
{
    int items = 0;
    const QString ref = details.text(head, detailcol::REF);
    for (int r = 1; r < details.Rows(); ++r) {
        if (details.text(r, detailcol::REF).compare(ref, Qt::CaseInsensitive) == 0)
            ++items;
    }
    const auto money = [&](QStringView key) { return Cents::ofCell(details.text(head, key)).text(); };
    return QStringLiteral("Buyer Combined Payment:") + money(detailcol::Amount) + pplan::kCrLf
           + QStringLiteral("Total Items:") + QString::number(items) + pplan::kCrLf + QStringLiteral("Shipping:")
           + money(detailcol::Shipping) + pplan::kCrLf + QStringLiteral("Insurance:") + money(detailcol::Insurance)
           + pplan::kCrLf + QStringLiteral("Sales Tax:") + money(detailcol::Tax) + pplan::kCrLf + QStringLiteral("Discount:")
           + money(detailcol::Discount) + pplan::kCrLf + QStringLiteral("_________________") + pplan::kCrLf
           + details.text(head, detailcol::Notes);
}

// "Cleared" must be the whole status, while "Uncleared" may stand anywhere in it and counts only
// with the option on. Other statuses pass through unchanged.
QString effectivestatus(const QString& status, bool markuncleared)
{
    if (status == QLatin1String("Cleared") || (markuncleared && status.contains(QStringLiteral("Uncleared"))))
        return QStringLiteral("Completed");
    return status;
}

namespace {

// The row of a payment not placed; `alreadyListed` says whether its reference is in the list.
void addbaditem(Grid& list, QString status, const QString& ref, Cents amount, const QString& date,
                const std::function<bool()>& alreadyListed)
{
    if (ref.isEmpty() || status.isEmpty())
        return;
    // A completed payment that ends up here found no place, so its own status would tell the user
    // nothing.
    if (status == QLatin1String("Completed"))
        status = kCouldNotDetermine;
    // Asked last, after the checks for an empty reference and status: the test of
    // UnprocessedList::add also records the reference, which must not happen for a row that is not
    // written.
    if (alreadyListed())
        return;
    list.AddItem({});
    const int row = list.Rows() - 1;
    list.setText(row, u"Payment Status", status);
    list.setText(row, u"Date of Payment", date);
    list.setText(row, u"Payment Amount", amount.text());
    list.setText(row, u"REF", ref);
}

} // namespace

void dobaditem(Grid& list, QString status, const QString& ref, Cents amount, const QString& date)
{
    addbaditem(list, std::move(status), ref, amount, date, [&] {
        // Searches the grid itself, from the first row under the headings, so rows that were there
        // before are found too. A list without a "REF" column counts as not holding the reference.
        const int refcol = list.colIndexOf(u"REF");
        return refcol >= 0 && list.FindRow(ref, 1, refcol, false, true) >= 1;
    });
}

UnprocessedList::UnprocessedList(Grid& list)
    : m_list(list)
{
    // Leaves just the heading row, so that the grid and the empty set of references start out in
    // step.
    m_list.setRows(1);
}

void UnprocessedList::add(const QString& status, const QString& ref, Cents amount, const QString& date)
{
    addbaditem(m_list, status, ref, amount, date, [&] {
        // The list holds what this run listed: the references it added are all there is to search.
        const QString key = ref.toCaseFolded();
        // The test and the insertion are one step: a second payment "ab1" after "AB1" folds to the
        // same key and gets no row.
        if (m_refs.contains(key))
            return true;
        m_refs.insert(key);
        return false;
    });
}

CandidateColumns::CandidateColumns(QStringList columnKeys)
    : keys(std::move(columnKeys))
{
    // Column numbers by key, so that cell() needs no search through the keys. If a key stood
    // twice, the later column would win.
    for (int col = 0; col < keys.size(); ++col)
        index.insert(keys[col], col);
}

QString CandidateRecord::cell(QStringView key) const
{
    // A record without columns and a key that the columns do not have both end as -1, and the cell
    // reads as empty.
    const int col = columns ? columns->index.value(key.toString(), -1) : -1;
    if (col < 0)
        return QString();
    return QString::fromUtf8(tableline::unescaped(tableline::cellOf(line, static_cast<int>(columns->keys.size()), col)));
}

// Splits the line once for all columns, where calling cell() for each key would go through it
// again and again. Empty cells are included, as RecordChange::was needs them.
QHash<QString, QString> CandidateRecord::cells() const
{
    QHash<QString, QString> out;
    if (!columns)
        return out;
    std::vector<tableline::CellSpan> spans;
    const int cols = static_cast<int>(columns->keys.size());
    tableline::cellsOf(line, cols, spans);
    for (int col = 0; col < cols; ++col)
        out.insert(columns->keys[col], QString::fromUtf8(tableline::unescaped(spans[static_cast<size_t>(col)])));
    return out;
}

// Prepares the work grid and two lookups, by invoice number and by item number, so that a payment
// need not go through all candidates. `details` and `candidates` are used again by the later
// decisions.
PaymentPlanner::PaymentPlanner(const Grid& details, std::vector<CandidateRecord>& candidates, PaymentOptions options,
                               std::function<QString()> nextinvoice, std::function<QString()> nextkey)
    : m_details(details)
    , m_candidates(candidates)
    , m_options(std::move(options))
    , m_nextinvoice(std::move(nextinvoice))
    , m_nextkey(std::move(nextkey))
{
    writeDefaultKeyRow(m_work);
    // Row 0 holds the column keys and row 1 is the single work row that every route writes into.
    m_work.setRows(2);
    for (int col = 0; col < m_work.Cols(); ++col)
        m_workKeys.append(m_work.ColKey(col));
    m_rows.reserve(m_candidates.size());
    for (const CandidateRecord& c : m_candidates) {
        // A record whose columns are those of the work grid can be used as its line stands; any
        // other is repacked in the work grid's column order. Either way one line is added, so
        // m_rows and m_candidates share their indexes.
        if (c.columns && c.columns->keys == m_workKeys) {
            m_rows.push_back(c.line);
            continue;
        }
        QStringList row;
        row.reserve(m_workKeys.size());
        for (const QString& key : m_workKeys)
            row.append(c.cell(key));
        m_rows.push_back(Grid::packRow(row, m_work.Cols()));
    }
    for (int i = 0; i < static_cast<int>(m_candidates.size()); ++i) {
        const CandidateRecord& c = m_candidates[static_cast<size_t>(i)];
        // Keys are upper-cased because the lookups upper-case theirs. Indexes go in from low to
        // high, so each list keeps the candidates' order, which itempayment needs to find the
        // uppermost sale.
        m_byinvoice[c.cell(col::InvoiceNumber).toUpper()].push_back(i);
        m_byitem[c.cell(col::ItemNumber).toUpper()].push_back(i);
    }
}

// Overwrites whatever the work row held, so each use starts from the record as it was. Returns the
// amount paid before this payment, which the routes subtract from the total and later add their
// share to.
Cents PaymentPlanner::load(int candidate)
{
    // The row is written whole at once: a cell written alone repacks the row, 56 times a payment.
    m_work.setPackedRow(1, m_rows[static_cast<size_t>(candidate)]);
    return Cents::ofCell(m_work.text(1, col::AmountPaid));
}

// Compares the work row with the candidate's line, so the work row must still hold this candidate
// with all its writes, totals included. The key and the item number are those from before the
// payment.
RecordChange PaymentPlanner::change(int candidate, const QString& buyer, const QString& address)
{
    const CandidateRecord& c = m_candidates[static_cast<size_t>(candidate)];
    RecordChange out;
    out.from = c.folderKey;
    out.to = target(c.folderKey);
    out.key = c.cell(col::Key);
    out.item = c.cell(col::ItemNumber);
    // With a key the record can be found again by it; only a record without one needs all its old
    // cells kept.
    if (out.key.isEmpty())
        out.was = c.cells();
    // The cells the payment wrote, found on the two lines: a cell written as it was has the same
    // bytes in both unless one of them holds it escaped otherwise, which its text then decides.
    const int cols = m_work.Cols();
    tableline::cellsOf(m_rows[static_cast<size_t>(candidate)], cols, m_wasCells);
    tableline::cellsOf(m_work.packedRow(1), cols, m_nowCells);
    for (int col = 0; col < cols; ++col) {
        const tableline::CellSpan& was = m_wasCells[static_cast<size_t>(col)];
        const tableline::CellSpan& now = m_nowCells[static_cast<size_t>(col)];
        // Equal bytes mean an equal cell, so unescaping is spared for the cells the payment did
        // not touch.
        if (was.written() == now.written())
            continue;
        const QByteArray text = tableline::unescaped(now);
        if (text != tableline::unescaped(was))
            out.cells.insert(m_workKeys[col], QString::fromUtf8(text));
    }
    // Without an address the buyer is left empty too, as there is nothing to store for them.
    if (!address.isEmpty()) {
        out.buyer = buyer;
        out.address = address;
    }
    return out;
}

PaymentDecision PaymentPlanner::decide(const std::vector<int>& rows)
{
    if (rows.empty())
        return {};
    const QString own = detail(rows.front(), detailcol::Status);
    const QString status = effectivestatus(own, m_options.markuncleared);
    // With markuncleared on, "Uncleared" is decided as "Completed". If no record matches, the
    // check below sees that the status without the option is still "Uncleared" and lists the
    // payment under that. A "Cleared" payment is "Completed" either way and keeps the reason found
    // here.
    PaymentDecision d = decidebyshape(rows, status);
    // Counting uncleared money as paid is for applying it: a payment that was not applied is listed
    // as what it is, money that has not cleared.
    if (d.kind == PaymentDecision::Kind::Listed && status != effectivestatus(own, false))
        d.liststatus = own;
    return d;
}

// The order of the tests is the rule: status first, then the number of rows, then the invoice
// number, and the item number last. A single row naming both an invoice and an item therefore goes
// to invoicepayment, which uses the item number to tell the invoice's records apart.
PaymentDecision PaymentPlanner::decidebyshape(const std::vector<int>& rows, const QString& status)
{
    PaymentDecision d;
    const int head = rows.front();
    const Cents money = Cents::ofCell(detail(head, detailcol::Amount));
    if (status != QLatin1String("Completed")) {
        d.kind = PaymentDecision::Kind::Listed;
        d.liststatus = status;
        d.listamount = money;
        return d;
    }
    // The cart mark is looked at on the head row and only when the payment has several rows.
    if (rows.size() > 1) {
        if (detail(head, detailcol::Cart) == QLatin1String("1"))
            return cartpayment(rows);
        return combinedpayment(rows, money);
    }
    if (!detail(head, detailcol::InvoiceNumber).isEmpty())
        return invoicepayment(head, money);
    if (!detail(head, detailcol::ItemNumber).isEmpty())
        return itempayment(head, money);
    // Completed, but with neither an invoice nor an item number there is nothing to look a record
    // up by.
    d.kind = PaymentDecision::Kind::Listed;
    d.liststatus = kCouldNotDetermine;
    d.listamount = money;
    return d;
}

// The one place where money is judged for existing records. `owed` and `prices` run parallel to
// `candidates`; an empty price means that the line says nothing about that record. Applied here
// settles just the reference and the records taken: the caller still has to add the changes.
PaymentDecision PaymentPlanner::settle(const std::vector<int>& candidates, const std::vector<Cents>& owed,
                                       const std::vector<QString>& prices, Cents money, const QString& ref)
{
    PaymentDecision d;
    const Cents owes = pplan::sum(owed);
    if (candidates.empty()) {
        d.kind = PaymentDecision::Kind::Listed;
        d.liststatus = kNoMatchingRecord;
        d.listamount = money;
        return d;
    }
    // A line that pays a record below its price is not that sale's payment, whatever the money.
    bool belowBid = false;
    // Compared with the bid in the candidate itself, not in the work row, where the payment's own
    // price may already have replaced it and would hide the difference.
    for (size_t i = 0; i < candidates.size() && i < prices.size(); ++i)
        belowBid = belowBid
                   || (!prices[i].isEmpty()
                       && Cents::ofCell(prices[i])
                              < Cents::ofCell(m_candidates[static_cast<size_t>(candidates[i])].cell(col::CurrentBid)));
    // With 10.00 owed, 9.99 is accepted and 9.98 is a mismatch. If the cent cannot be added, the
    // money is compared as it is.
    if (belowBid || money.plus(pplan::kOneCent).value_or(money) < owes) {
        d.kind = PaymentDecision::Kind::Listed;
        d.liststatus = kAmountMismatch;
        d.listamount = money;
        return d;
    }
    d.kind = PaymentDecision::Kind::Applied;
    d.applied.ref = ref;
    d.taken = candidates;
    const Cents rest = pplan::minus(money, owes);
    // The payment stays applied, and what is left over is reported beside it: 10.02 for 10.00 owed
    // lists .02, while 10.01 lists nothing.
    if (rest > pplan::kOneCent) {
        d.liststatus = kOverpaid;
        d.listamount = rest;
    }
    return d;
}

// Goes over the records twice, as the work row holds one at a time: first to learn what each owes,
// then, once settle() has accepted the money, to write each one.
PaymentDecision PaymentPlanner::invoicepayment(int row, Cents money)
{
    const QString ref = detail(row, detailcol::REF);
    const QString date = detail(row, detailcol::Date);
    const QString notes = detail(row, detailcol::Notes);
    const QString address = detail(row, detailcol::Address);
    const QString confirmed = detail(row, detailcol::Confirmed);
    std::vector<int> matched;
    for (int c : m_byinvoice.value(detail(row, detailcol::InvoiceNumber).toUpper())) {
        const CandidateRecord& rec = m_candidates[static_cast<size_t>(c)];
        // Taken records and those whose history shows a payment are passed over, so an invoice
        // paid in part before is settled with its open records alone.
        if (!rec.taken && !rec.cell(col::StatusHistory).contains(pplan::kPaymentReceived))
            matched.push_back(c);
    }
    // The payment's line pays the records it names by item number, or all of the invoice's when it
    // names none of them.
    const QString lineItem = detail(row, detailcol::ItemNumber);
    const bool namesOne = std::any_of(matched.begin(), matched.end(), [&](int c) {
        return m_candidates[static_cast<size_t>(c)].cell(col::ItemNumber).compare(lineItem, Qt::CaseInsensitive) == 0;
    });
    std::vector<Cents> owed;
    std::vector<Cents> before;
    std::vector<QString> prices;
    for (int c : matched) {
        before.push_back(load(c));
        recalcRecordRow(m_work, 1);
        // Totals are worked out afresh before this. A total of 25.00 with 5.00 paid owes 20.00; a
        // record paid beyond its total owes 0 and does not lower what the others owe.
        owed.push_back(std::max(Cents(0), pplan::minus(Cents::ofCell(m_work.text(1, col::TotalCharges)), before.back())));
        // When the line names one of the records, the line's price is held against that record
        // alone and the others get an empty price, which settle() does not check.
        const bool paysIt = !namesOne || m_work.text(1, col::ItemNumber).compare(lineItem, Qt::CaseInsensitive) == 0;
        prices.push_back(paysIt ? detail(row, detailcol::Price) : QString());
    }
    PaymentDecision d = settle(matched, owed, prices, money, ref);
    if (d.kind != PaymentDecision::Kind::Applied)
        return d;
    // Spread over the matched records; the list is not empty here, since settle() turns an empty
    // one into a listed payment.
    const std::vector<Cents> fees = spreadamount(Cents::ofCell(detail(row, detailcol::PayPalFee)), static_cast<int>(matched.size()));
    Cents left = money;
    for (size_t i = 0; i < matched.size(); ++i) {
        const bool last = i + 1 == matched.size();
        // The last record takes all that is left, so the shares add up to the money received. With
        // 30.00 for 10.00 and 15.00 owed they are 10.00 and 20.00; a missing cent falls on the
        // last one as well.
        const Cents share = last ? left : owed[i];
        left = pplan::minus(left, share);
        // The first pass left another record or recalculated cells in the work row, so this one is
        // loaded afresh.
        load(matched[i]);
        m_work.setText(1, col::AmountPaid, before[i].plus(share).value_or(before[i]).text());
        if (m_options.applyfees)
            m_work.setText(1, col::MiscFees, plainamounttext(fees[i]));
        QString history = m_work.text(1, col::StatusHistory);
        m_work.setText(1, col::StatusHistory, updatestatushistory(pplan::kPaymentReceived, date, history));
        m_work.setText(1, col::Status, pplan::kPaidViaPayPal);
        m_work.setText(1, col::StatusDate, date);
        m_work.setText(1, col::PaidVia, QStringLiteral("PayPal"));
        // The buyer's note goes to each record of the invoice, behind the notes it already has.
        if (!notes.isEmpty())
            m_work.setText(1, col::ItemNotes, pplan::notesBefore(m_work.text(1, col::ItemNotes)) + notes);
        m_work.setText(1, col::Flags, pplan::flagsAfter(m_work.text(1, col::Flags), confirmed));
        if (!address.isEmpty())
            m_work.setText(1, col::AR, QStringLiteral("1"));
        recalcRecordRow(m_work, 1);
        // The address is stored under the user named in the record, whereas the other routes use
        // the user named in the payment.
        d.applied.changes.push_back(change(matched[i], m_work.text(1, col::UserID), address));
    }
    return d;
}

PaymentDecision PaymentPlanner::itempayment(int row, Cents money)
{
    const QString ref = detail(row, detailcol::REF);
    const QString user = detail(row, detailcol::UserID).toUpper();
    int found = -1;
    // Stops at the first ended sale to this buyer even if it is paid: a further one below it must
    // not be paid in its place.
    for (int c : m_byitem.value(detail(row, detailcol::ItemNumber).toUpper())) {
        const CandidateRecord& rec = m_candidates[static_cast<size_t>(c)];
        if (rec.cell(col::UserID).toUpper() == user && pplan::endedSale(rec.cell(col::ES))) {
            found = c;
            break;
        }
    }
    // The uppermost ended sale of the item to the buyer takes the payment; when that one is paid
    // already, so is this sale.
    if (found >= 0
        && (m_candidates[static_cast<size_t>(found)].taken
            || m_candidates[static_cast<size_t>(found)].cell(col::StatusHistory).contains(pplan::kPaymentReceived)))
        found = -1;
    const QString price = detail(row, detailcol::Price);
    Cents before;
    // Writes the whole payment into the work row before the money is judged, because what is owed
    // depends on the price, shipping and tax the payment itself states. `before` keeps the amount
    // paid until then.
    const auto write = [&] {
        before = load(found);
        Cents shipping = Cents::ofCell(detail(row, detailcol::Shipping));
        Cents insurance = Cents::ofCell(detail(row, detailcol::Insurance));
        const Cents discount = Cents::ofCell(detail(row, detailcol::Discount));
        QString notes = detail(row, detailcol::Notes);
        // A negative discount is always told in the notes but lowers the shipping only with
        // applydiscount: 5.00 with -2.00 gives 3.00. One of zero or more is added to the insurance
        // instead.
        if (discount < Cents(0)) {
            notes = QStringLiteral("Entered Discount: ") + discount.text() + pplan::kCrLf + notes;
            if (m_options.applydiscount)
                shipping = shipping.plus(discount).value_or(shipping);
        } else {
            insurance = insurance.plus(discount).value_or(insurance);
        }
        // A payment that names no quantity or price leaves the record's own.
        if (!detail(row, detailcol::Qty).isEmpty())
            m_work.setText(1, col::Qty, QString::number(cellWholeNumber(detail(row, detailcol::Qty)).value_or(0)));
        if (!price.isEmpty())
            m_work.setText(1, col::CurrentBid, price);
        m_work.setText(1, col::Insurance, plainamounttext(insurance));
        // Shipping is raised but not lowered: a record with 4.00 takes a payment's 5.00, one with
        // 6.00 keeps its own. Insurance and sales tax are replaced in any case.
        if (Cents::ofCell(m_work.text(1, col::Shipping)) < shipping)
            m_work.setText(1, col::Shipping, plainamounttext(shipping));
        m_work.setText(1, col::SalesTax, plainamounttext(Cents::ofCell(detail(row, detailcol::Tax))));
        if (m_options.applyfees)
            m_work.setText(1, col::MiscFees, plainamounttext(Cents::ofCell(detail(row, detailcol::PayPalFee))));
        m_work.setText(1, col::Status, pplan::kPaidViaPayPal);
        m_work.setText(1, col::StatusDate, detail(row, detailcol::Date));
        m_work.setText(1, col::PaidVia, QStringLiteral("PayPal"));
        QString history = m_work.text(1, col::StatusHistory);
        m_work.setText(1, col::StatusHistory, updatestatushistory(pplan::kPaymentReceived, detail(row, detailcol::Date), history));
        if (!detail(row, detailcol::Address).isEmpty())
            m_work.setText(1, col::AR, QStringLiteral("1"));
        m_work.setText(1, col::Flags, pplan::flagsAfter(m_work.text(1, col::Flags), detail(row, detailcol::Confirmed)));
        if (!notes.isEmpty())
            m_work.setText(1, col::ItemNotes, pplan::notesBefore(m_work.text(1, col::ItemNotes)) + notes);
        // The money goes in with the rest, so that the totals are worked out once: what the record
        // owes (its total) does not follow from what was paid, and a payment not applied leaves
        // this row unused.
        m_work.setText(1, col::AmountPaid, before.plus(money).value_or(before).text());
        recalcRecordRow(m_work, 1);
        if (!detail(row, detailcol::ShipVia).isEmpty())
            m_work.setText(1, col::ShipVia, detail(row, detailcol::ShipVia));
    };
    std::vector<int> matched;
    std::vector<Cents> owed;
    if (found >= 0) {
        write();
        matched.push_back(found);
        // `before` is taken off the total as it stands after the payment's own charges were
        // written.
        owed.push_back(std::max(Cents(0), pplan::minus(Cents::ofCell(m_work.text(1, col::TotalCharges)), before)));
    }
    // With no record found the list is empty and settle() answers before it looks at the price.
    PaymentDecision d = settle(matched, owed, {price}, money, ref);
    if (d.kind != PaymentDecision::Kind::Applied)
        return d;
    // settle() does not touch the work row, so it still holds what write() left for this record.
    d.applied.changes.push_back(change(found, detail(row, detailcol::UserID), detail(row, detailcol::Address)));
    return d;
}

// Several lines paid at once: each line looks for a record of its own, the head's charges are
// spread over the lines, and all records found get one new invoice number.
PaymentDecision PaymentPlanner::combinedpayment(const std::vector<int>& rows, Cents money)
{
    const int head = rows.front();
    const QString ref = detail(head, detailcol::REF);
    const QString user = detail(head, detailcol::UserID).toUpper();
    const QString date = detail(head, detailcol::Date);
    const int n = static_cast<int>(rows.size());
    Cents shipping = Cents::ofCell(detail(head, detailcol::Shipping));
    Cents insurance = Cents::ofCell(detail(head, detailcol::Insurance));
    const Cents discount = Cents::ofCell(detail(head, detailcol::Discount));
    // A discount of 1.00 with 2.00 insurance makes 3.00 to spread; a negative one lowers the
    // shipping, and only with applydiscount.
    if (discount >= Cents(0))
        insurance = insurance.plus(discount).value_or(insurance);
    else if (m_options.applydiscount)
        shipping = shipping.plus(discount).value_or(shipping);
    // Spread over all lines of the payment, including those that find no record, so these parts
    // are indexed by line and not by matched record.
    const std::vector<Cents> ships = spreadamount(shipping, n);
    const std::vector<Cents> insures = spreadamount(insurance, n);
    const std::vector<Cents> taxes = spreadamount(Cents::ofCell(detail(head, detailcol::Tax)), n);
    const std::vector<Cents> fees = spreadamount(Cents::ofCell(detail(head, detailcol::PayPalFee)), n);
    const QString note = combinedpaymentnote(m_details, head);

    std::vector<int> matched;
    std::vector<int> lines; // the payment's line of each matched record
    for (int j = 0; j < n; ++j) {
        const int row = rows[static_cast<size_t>(j)];
        for (int c : m_byitem.value(detail(row, detailcol::ItemNumber).toUpper())) {
            const CandidateRecord& rec = m_candidates[static_cast<size_t>(c)];
            // A record already given to an earlier line is skipped, so two lines of the same item
            // take two different records.
            if (rec.taken || std::find(matched.begin(), matched.end(), c) != matched.end())
                continue;
            // Unlike itempayment, the search goes on past a sale that is paid to the next one of
            // the same item and buyer.
            if (rec.cell(col::UserID).toUpper() == user && pplan::endedSale(rec.cell(col::ES))
                && !rec.cell(col::StatusHistory).contains(pplan::kPaymentReceived)) {
                matched.push_back(c);
                // Keeps `lines` parallel to `matched`. If the second of three lines finds nothing,
                // `lines` is 0 and 2, and the second record gets the third line's shipping, tax
                // and fee.
                lines.push_back(j);
                break;
            }
        }
    }
    // Runs twice for a record, once to learn what it owes and again to write it. Since load()
    // starts it from the stored line, the notes and the history are not added twice.
    const auto write = [&](size_t i) {
        const int j = lines[i];
        const int row = rows[static_cast<size_t>(j)];
        const Cents before = load(matched[i]);
        QString history = m_work.text(1, col::StatusHistory);
        m_work.setText(1, col::StatusHistory, updatestatushistory(pplan::kPaymentReceived, date, history));
        m_work.setText(1, col::Qty, QString::number(cellWholeNumber(detail(row, detailcol::Qty)).value_or(0)));
        const QString price = detail(row, detailcol::Price);
        if (!price.isEmpty())
            m_work.setText(1, col::CurrentBid, plainamounttext(Cents::ofCell(price)));
        m_work.setText(1, col::Insurance, plainamounttext(insures[static_cast<size_t>(j)]));
        // Replaces the record's shipping even when that was higher, unlike itempayment, because
        // the total is shared out over the lines.
        m_work.setText(1, col::Shipping, plainamounttext(ships[static_cast<size_t>(j)]));
        if (m_options.applyfees)
            m_work.setText(1, col::MiscFees, plainamounttext(fees[static_cast<size_t>(j)]));
        m_work.setText(1, col::SalesTax, plainamounttext(taxes[static_cast<size_t>(j)]));
        recalcRecordRow(m_work, 1);
        m_work.setText(1, col::Status, pplan::kPaidViaPayPal);
        m_work.setText(1, col::StatusDate, date);
        if (!detail(head, detailcol::Address).isEmpty())
            m_work.setText(1, col::AR, QStringLiteral("1"));
        m_work.setText(1, col::Flags, pplan::flagsAfter(m_work.text(1, col::Flags), detail(head, detailcol::Confirmed)));
        m_work.setText(1, col::PaidVia, QStringLiteral("PayPal"));
        QString t = trimBlanks(m_work.text(1, col::ItemNotes));
        if (!t.isEmpty() && !t.contains(pplan::kCrLf))
            t += pplan::kCrLf;
        m_work.setText(1, col::ItemNotes, t + note);
        if (!detail(head, detailcol::ShipVia).isEmpty())
            m_work.setText(1, col::ShipVia, detail(head, detailcol::ShipVia));
        return before;
    };
    std::vector<Cents> owed;
    std::vector<Cents> before;
    std::vector<QString> prices;
    for (size_t i = 0; i < matched.size(); ++i) {
        before.push_back(write(i));
        // write() has recalculated the row with the spread charges, so this total is what the
        // record costs under this payment.
        owed.push_back(std::max(Cents(0), pplan::minus(Cents::ofCell(m_work.text(1, col::TotalCharges)), before.back())));
        prices.push_back(detail(rows[static_cast<size_t>(lines[i])], detailcol::Price));
    }
    PaymentDecision d = settle(matched, owed, prices, money, ref);
    if (d.kind != PaymentDecision::Kind::Applied)
        return d;
    // Asked for only after settle() has accepted the payment, so that one which is merely listed
    // uses up no invoice number.
    const QString invoice = m_nextinvoice();
    if (invoice.isEmpty()) {
        // settle() has already filled in the reference, the taken records and perhaps an overpaid
        // rest; starting from an empty decision keeps them out of the listed one.
        d = PaymentDecision();
        d.kind = PaymentDecision::Kind::Listed;
        d.liststatus = QStringLiteral("No Invoice Number");
        d.listamount = money;
        return d;
    }
    d.combined = true;
    Cents left = money;
    for (size_t i = 0; i < matched.size(); ++i) {
        // The same sharing as in invoicepayment: each record gets what it owes, and the last one
        // the remainder.
        const Cents share = i + 1 == matched.size() ? left : owed[i];
        left = pplan::minus(left, share);
        write(i);
        m_work.setText(1, col::InvoiceNumber, invoice);
        m_work.setText(1, col::AmountPaid, before[i].plus(share).value_or(before[i]).text());
        // The amount paid was set after write() had worked out the totals, so they are worked out
        // again before change() compares the row.
        recalcRecordRow(m_work, 1);
        d.applied.changes.push_back(change(matched[i], detail(head, detailcol::UserID), detail(head, detailcol::Address)));
    }
    return d;
}

// No candidate is looked up: each line of the cart becomes a record of its own, already paid, and
// what to add goes out in `added`.
PaymentDecision PaymentPlanner::cartpayment(const std::vector<int>& rows)
{
    PaymentDecision d;
    const int head = rows.front();
    const QString ref = detail(head, detailcol::REF);
    const QString user = detail(head, detailcol::UserID);
    const QString address = detail(head, detailcol::Address);
    const QString date = detail(head, detailcol::Date);
    const int n = static_cast<int>(rows.size());
    // Asked for once, before any record is built, as the whole cart shares the number; without it
    // the payment is listed and no record is made.
    const QString invoice = m_nextinvoice();
    if (invoice.isEmpty()) {
        d.kind = PaymentDecision::Kind::Listed;
        d.liststatus = QStringLiteral("No Invoice Number");
        d.listamount = Cents::ofCell(detail(head, detailcol::Amount));
        return d;
    }
    const std::vector<Cents> ships = spreadamount(Cents::ofCell(detail(head, detailcol::Shipping)), n);
    const std::vector<Cents> taxes = spreadamount(Cents::ofCell(detail(head, detailcol::Tax)), n);
    const std::vector<Cents> fees = spreadamount(Cents::ofCell(detail(head, detailcol::PayPalFee)), n);
    d.kind = PaymentDecision::Kind::Applied;
    d.cart = true;
    d.applied.ref = ref;
    for (int j = 0; j < n; ++j) {
        const int row = rows[static_cast<size_t>(j)];
        // The work row may still hold a record from an earlier payment, and a cell not set below
        // would end up in the new one.
        for (int c = 0; c < m_work.Cols(); ++c)
            m_work.setTextMatrix(1, c, QString());
        QString description = detail(row, detailcol::Description);
        if (!detail(row, detailcol::Options).isEmpty())
            description += QStringLiteral(" - ") + detail(row, detailcol::Options);
        m_work.setText(1, col::Description, description);
        m_work.setText(1, col::ItemNumber, detail(row, detailcol::ItemNumber));
        m_work.setText(1, col::UserID, user);
        m_work.setText(1, col::Email, user);
        QString history;
        m_work.setText(1, col::StatusHistory, updatestatushistory(pplan::kPaymentReceived, date, history));
        m_work.setText(1, col::Qty, detail(row, detailcol::Qty));
        m_work.setText(1, col::CurrentBid, detail(row, detailcol::Price));
        m_work.setText(1, col::Shipping, plainamounttext(ships[static_cast<size_t>(j)]));
        if (m_options.applyfees)
            m_work.setText(1, col::MiscFees, plainamounttext(fees[static_cast<size_t>(j)]));
        m_work.setText(1, col::SalesTax, plainamounttext(taxes[static_cast<size_t>(j)]));
        recalcRecordRow(m_work, 1);
        // Needs the totals just worked out: the record counts as paid by its own total, not by a
        // share of the payment's amount.
        m_work.setText(1, col::AmountPaid, m_work.text(1, col::TotalCharges));
        m_work.setText(1, col::Status, pplan::kPaidViaPayPal);
        m_work.setText(1, col::InvoiceNumber, invoice);
        m_work.setText(1, col::StatusDate, date);
        m_work.setText(1, col::AuctionEnd, date);
        // A value above 0 is what endedSale() takes for an ended sale.
        m_work.setText(1, col::ES, QStringLiteral("3"));
        m_work.setText(1, col::ItemNotes, QStringLiteral("Shopping Cart Payment"));
        // One key for each line, unlike the invoice number, so that the records of one cart can be
        // told apart.
        m_work.setText(1, col::Key, m_nextkey());
        m_work.setText(1, col::PaidVia, QStringLiteral("PayPal"));
        if (!address.isEmpty())
            m_work.setText(1, col::AR, QStringLiteral("1"));
        m_work.setText(1, col::Flags, pplan::flagsAfter(QString(), detail(head, detailcol::Confirmed)));
        // A second time, because the amount paid was not yet in the row when the totals were first
        // worked out.
        recalcRecordRow(m_work, 1);
        NewRecord record;
        // There is no folder the record comes from, so its target is worked out from the first
        // folder key in the options.
        record.to = target(m_options.firstKey);
        record.takesstock = true;
        for (int c = 0; c < m_work.Cols(); ++c) {
            // Empty cells are left out, so a column missing from `cells` means empty.
            if (!m_work.TextMatrix(1, c).isEmpty())
                record.cells.insert(m_work.ColKey(c), m_work.TextMatrix(1, c));
        }
        // The address goes with each record of the cart, under the user named on the head row.
        if (!address.isEmpty()) {
            record.buyer = user;
            record.address = address;
        }
        d.applied.added.push_back(std::move(record));
    }
    return d;
}

} // namespace bm
