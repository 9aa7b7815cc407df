/*
 * Keeps the fee ledger in a grid backed by a file: sets up the columns, loads, trims and saves the
 * rows, and adds fees without repeating one. Column keys equal the header texts, so after a load
 * they can be taken from row 0, and cells are then found by key and not by position. Amounts are
 * added as positive numbers; whether a row is a credit follows from its type, which signedamount
 * turns into a sign for the totals.
 */
#include "fees/feeledger.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QFileInfo>

namespace bm {

namespace feeledger_detail {

// The width is in twips: 0 hides the column, and a negative one leaves the grid's width untouched.
struct LedgerColumn {
    QStringView key;
    int width;
    ColAlign align;
    ColDataType type;
};

// The order here is the order of the columns. setupfeesgrid sets a fixed five columns, so a new
// entry needs that number raised too.
const LedgerColumn kColumns[] = {
    {feecol::ReferenceNumber, 0, ColAlign::Center, ColDataType::Text},
    {feecol::ReferenceDate, 1500, ColAlign::Center, ColDataType::Date},
    {feecol::ItemNumber, 1700, ColAlign::Center, ColDataType::Text}, // twelve digits whole
    {feecol::FeeCreditType, 2500, ColAlign::Left, ColDataType::Text},
    {feecol::Amount, -1, ColAlign::Right, ColDataType::Currency},
};

} // namespace feeledger_detail

namespace fld = feeledger_detail;

QString ledgerpath()
{
    return g().apppath + QStringLiteral("/Data/_eBayFees.dat");
}

void setupfeesgrid(Grid& ledger)
{
    ledger.Clear();
    ledger.setCols(5);
    ledger.setRows(1);
    ledger.setFixedRows(1);
    ledger.setFixedCols(0);
    int col = 0;
    for (const fld::LedgerColumn& c : fld::kColumns) {
        ledger.setTextMatrix(0, col, c.key.toString());
        ledger.setColKey(col, c.key.toString());
        ledger.setColAlignment(col, c.align);
        ledger.setColDataType(col, c.type);
        if (c.width >= 0)
            ledger.setColWidth(col, Twips(c.width));
        ++col;
    }
}

void loadledger(Grid& ledger)
{
    setupfeesgrid(ledger);
    if (!QFileInfo::exists(ledgerpath()))
        return;
    ledger.LoadGrid(ledgerpath());
    ledger.setFixedRows(1);
    ledger.setColKeysFromRow0();
    // A ledger written before holds the same headers; a hidden reference column stays hidden.
    const int reference = ledger.ColIndex(feecol::ReferenceNumber);
    if (reference >= 0)
        ledger.setColWidth(reference, Twips(0));
}

void cleanoutold(Grid& ledger)
{
    // The limit counts the header: 15001 rows are cut to 15000, which is the header and 14999
    // entries. The sort puts the oldest entries last, where setRows drops them; a ledger within
    // the limit keeps its order.
    if (ledger.Rows() > kLedgerRowLimit) {
        ledger.Sort(1, ledger.Rows() - 1, ledger.colIndexOf(feecol::ReferenceDate), SortOrder::GenericDescending);
        ledger.setRows(kLedgerRowLimit);
    }
    ledger.SaveGrid(ledgerpath());
}

bool iscredittype(const QString& type)
{
    // Only the end of the text decides: "Final Value Fee Credit" is a credit, while "Credit Card
    // Fee" is a fee.
    return type.trimmed().endsWith(QLatin1String("credit"), Qt::CaseInsensitive);
}

Cents signedamount(const Grid& ledger, int row)
{
    const Cents amount = Cents::ofCell(ledger.text(row, feecol::Amount));
    if (!iscredittype(ledger.text(row, feecol::FeeCreditType)))
        return amount;
    // Taken from zero, so a credit of 2.50 gives -2.50.
    return Cents().minus(amount).value_or(Cents());
}

std::optional<Cents> selectiontotal(const Grid& ledger)
{
    if (ledger.SelectedRows() == 0)
        return std::nullopt;
    Cents total;
    for (const int row : ledger.selectedRowsTopDown()) {
        // Row 0 holds the headers and has no amount to add.
        if (row < 1)
            continue;
        total = total.plus(signedamount(ledger, row)).value_or(total);
    }
    return total;
}

bool isnotafee(const QString& type, const QStringList& notafeeTexts)
{
    // A blank type counts as no fee, so a row without one does not get into the ledger.
    const QString upper = type.trimmed().toUpper();
    if (upper.isEmpty())
        return true;
    for (const QString& text : notafeeTexts) {
        const QString needle = text.toUpper();
        // An empty text must be passed over: every string contains it, and each fee would be
        // refused.
        if (!needle.isEmpty() && upper.contains(needle))
            return true;
    }
    return false;
}

bool handlefee(Grid& ledger, FeeRow fee, const QStringList& notafeeTexts)
{
    // The type takes its stored form before anything else, because the search for a duplicate
    // compares it letter for letter with the ledger. Non-breaking spaces are removed for the same
    // reason.
    fee.type = propercase(fee.type).remove(QChar(0xA0));
    if (isnotafee(fee.type, notafeeTexts) || fee.amount <= Cents())
        return false;
    fee.item = fee.item.trimmed();
    if (fee.item.isEmpty())
        fee.item = QStringLiteral("***");
    // Formatted once for both uses: it is compared with the stored cell as text and then written
    // in the same form.
    const QString amount = formatmoney(fee.amount);
    const int itemCol = ledger.colIndexOf(feecol::ItemNumber);
    // An item can have many fees, so the search goes on from the row after each hit until none is
    // left. The bound test keeps it from starting beyond the last row.
    for (int row = ledger.FindRow(fee.item, 1, itemCol, false, true); row >= 1;
         row = row + 1 < ledger.Rows() ? ledger.FindRow(fee.item, row + 1, itemCol, false, true) : -1) {
        if (ledger.text(row, feecol::ReferenceDate) == fee.date && ledger.text(row, feecol::FeeCreditType) == fee.type
            && ledger.text(row, feecol::Amount) == amount)
            return false;
    }
    // Cells are placed by key, and Reference # stays empty because a FeeRow carries no such
    // number.
    QStringList cells(ledger.Cols());
    cells[ledger.colIndexOf(feecol::ReferenceDate)] = fee.date;
    cells[itemCol] = fee.item;
    cells[ledger.colIndexOf(feecol::FeeCreditType)] = fee.type;
    cells[ledger.colIndexOf(feecol::Amount)] = amount;
    ledger.AddItem(cells);
    return true;
}

} // namespace bm
