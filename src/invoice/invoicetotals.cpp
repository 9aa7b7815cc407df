/*
 * Computes each item row's totals, sums them over the invoice, and shows the sums in the totals
 * grid. Row totals have to be computed first, because the sums read the cells those computations
 * leave behind. An amount that cannot be represented travels as an empty optional through every
 * sum it enters, and the display step skips it. The totals grid's labels start from a fixed list,
 * and two of them may be replaced from the saved file.
 */
#include "invoice/invoicetotals.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordtotals.h"
#include "invoice/invoicerows.h"
#include "platform/tablefile.h"

#include <QFile>

#include <initializer_list>

namespace bm {
namespace invoicetotals_detail {

// A running sum that stays empty once one of its parts is beyond 64-bit cents.
void add(std::optional<Cents>& sum, const std::optional<Cents>& part)
{
    // An empty sum never recovers, so one unusable cell cannot be hidden by the parts added after
    // it.
    sum = sum && part ? sum->plus(*part) : std::nullopt;
}

std::optional<Cents> sumOf(std::initializer_list<std::optional<Cents>> parts)
{
    std::optional<Cents> total = Cents(0);
    for (const std::optional<Cents>& part : parts)
        add(total, part);
    return total;
}

// The labels a seller may rename: only those are taken from Invoice.cfg.
constexpr int kRenamableRows[] = {shippingrow, othertaxrow};

} // namespace invoicetotals_detail

namespace itd = invoicetotals_detail;

const QStringList& totalsgridlabels()
{
    // The order has to match the row constants in the header, since a row number is used as the
    // index here.
    static const QStringList labels = {
        QStringLiteral("Sub Total"),        QStringLiteral("Sales Tax"),     QStringLiteral("Shipping Charge"),
        QStringLiteral("Packing Charge"),   QStringLiteral("Insurance Charge"), QStringLiteral("Other Charge/Tax"),
        QStringLiteral("Total Charges"),    QStringLiteral("Amount Paid"),   QStringLiteral("Amount Due"),
    };
    return labels;
}

QString invoicetotalspath()
{
    return g().apppath + QStringLiteral("/Config/Invoice.cfg");
}

void calculateinvoicegridtotals(Grid& invoicegrid)
{
    for (int row : itemrows(invoicegrid))
        recalcRecordRow(invoicegrid, row, QString(), UnsoldCharges::Kept);
}

InvoiceTotals suminvoicetotals(const Grid& invoicegrid)
{
    InvoiceTotals t;
    // The sums start out empty, and add keeps an empty sum empty, so each needs a zero before the
    // first row. An invoice without items therefore totals 0, not nothing.
    for (std::optional<Cents>* sum : {&t.subtotal, &t.salestax, &t.shipping, &t.packing, &t.insurance, &t.other, &t.paid})
        *sum = Cents(0);
    for (int row : itemrows(invoicegrid)) {
        const auto amount = [&](QStringView key) { return Cents::addendOfCell(invoicegrid.text(row, key)); };
        itd::add(t.subtotal, amount(col::SubTotal));
        itd::add(t.salestax, amount(col::SalesTax));
        itd::add(t.shipping, amount(col::Shipping));
        itd::add(t.packing, amount(col::PackingCharge));
        itd::add(t.insurance, amount(col::Insurance));
        itd::add(t.other, amount(col::OtherCharge));
        itd::add(t.paid, amount(col::AmountPaid));
    }
    // With a subtotal of 20.00, shipping of 5.00, sales tax of 1.65 and 10.00 paid, the total is
    // 26.65 and the amount due 16.65.
    t.total = itd::sumOf({t.subtotal, t.shipping, t.insurance, t.packing, t.salestax, t.other});
    t.due = t.total && t.paid ? t.total->minus(*t.paid) : std::nullopt;
    return t;
}

bool invoicetotalsfit(const Grid& invoicegrid)
{
    for (int row : itemrows(invoicegrid)) {
        // The rows are checked before the sums because a total that cannot be computed leaves its
        // old cell text, which the sums would read as a valid amount.
        const RecordRowTotals own = recordrowtotals(invoicegrid, row);
        if (!own.subTotal || !own.total || !own.due)
            return false;
    }
    // Every row's own totals are computed, so the cells the sums read are current.
    const InvoiceTotals t = suminvoicetotals(invoicegrid);
    for (const std::optional<Cents>* sum : {&t.subtotal, &t.salestax, &t.shipping, &t.packing, &t.insurance, &t.other,
                                            &t.total, &t.paid, &t.due}) {
        if (!*sum)
            return false;
    }
    return true;
}

void calculatetotalsgridtotals(const Grid& invoicegrid, Grid& totalsgrid)
{
    const InvoiceTotals t = suminvoicetotals(invoicegrid);
    // Each amount is paired with its row by name, so the order of this list does not matter.
    const std::pair<int, const std::optional<Cents>*> cells[] = {
        {subtotalrow, &t.subtotal}, {shippingrow, &t.shipping},       {insurancerow, &t.insurance},
        {salestaxrow, &t.salestax}, {othertaxrow, &t.other},          {packingrow, &t.packing},
        {totalchargesrow, &t.total}, {amountpaidrow, &t.paid},        {amountduerow, &t.due},
    };
    for (const auto& [row, amount] : cells) {
        // A total without a value is passed over, as is a row or column the grid does not have.
        if (*amount && row < totalsgrid.Rows() && totalsgrid.Cols() > 1)
            totalsgrid.setTextMatrix(row, 1, formatmoney(**amount));
    }
}

void initializetotalsgrid(Grid& totalsgrid)
{
    const Grid::UpdateGuard guard(totalsgrid);
    totalsgrid.setRows(0);
    totalsgrid.setCols(2);
    totalsgrid.setRows(kTotalsRows);
    totalsgrid.setFixedRows(0);
    totalsgrid.setFixedCols(0);
    totalsgrid.setColAlignment(0, ColAlign::Right);
    totalsgrid.setColAlignment(1, ColAlign::Right);
    // All default labels go in first, so whatever the saved file does not supply still has a text.
    for (int r = 0; r < kTotalsRows; ++r)
        totalsgrid.setTextMatrix(r, 0, totalsgridlabels().at(r));
    // A missing file is normal and skipped. One that exists is moved aside only when reading
    // answers false, meaning damaged.
    if (QFile::exists(invoicetotalspath()) && !readsavedtotalslabels(invoicetotalspath(), totalsgrid))
        keepDamagedFileAside(invoicetotalspath());
    for (int r = 0; r < kTotalsRows; ++r) {
        // Empties the amounts only; the labels in column 0 stay as just set.
        totalsgrid.setTextMatrix(r, 1, QString());
        totalsgrid.setCellBackColor(r, 0, kTotalsLabelColor);
        totalsgrid.setCellBackColor(r, 1, kTotalsAmountColor);
    }
}

bool readsavedtotalslabels(const QString& path, Grid& totalsgrid)
{
    // Loaded into a separate grid, so a failed load or extra content in the file cannot disturb
    // the grid on screen.
    Grid saved;
    try {
        saved.LoadGrid(path);
    } catch (const TableFileError& e) {
        // An unreadable file is left where it is for the next set-up; only a damaged one is refused.
        return e.kind() != TableFileError::Kind::Damaged;
    }
    for (int row : itd::kRenamableRows) {
        // The trimmed text only decides whether there is a label; the saved text itself is copied
        // with its blanks.
        if (row < saved.Rows() && saved.Cols() > 0 && !saved.TextMatrix(row, 0).trimmed().isEmpty())
            totalsgrid.setTextMatrix(row, 0, saved.TextMatrix(row, 0));
    }
    return true;
}

void savetotalsgrid(const Grid& totalsgrid)
{
    totalsgrid.SaveGrid(invoicetotalspath());
}

std::optional<Cents> totalsamount(const Grid& totalsgrid, int row)
{
    // Reads the text shown in the cell, which may have been typed over since the last computation.
    return Cents::addendOfCell(totalsgrid.TextMatrix(row, 1));
}

} // namespace bm
