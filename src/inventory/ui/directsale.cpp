/*
 * Sells the selected inventory rows to one buyer and writes the sale. initialize brings "Current &
 * Recent" into view and fills m_lines, where each line keeps its inventory row number in a hidden
 * cell. Edited cells are tidied in place, and after the confirmation createinvoicesale reads all
 * lines, then lowers the stock and adds the records within one FolderChange. The sale works on the
 * shared grids fromgrid() and inventorygrid() and on the current folder key, so initialize has to
 * succeed first.
 */
#include "inventory/ui/directsale.h"

#include "core/buyerflags.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/recordtotals.h"
#include "core/windowstate.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "inventory/inventorystock.h"
#include "invoice/invoicenumbers.h"
#include "invoice/ui/startingnumber.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/textvalues.h"

#include <QHeaderView>
#include <QPushButton>

#include <algorithm>
#include <exception>

namespace bm {
namespace directsale_detail {

const QString kCurrentAndRecent = QStringLiteral("ST-Current & Recent");
const QString kSaleTitle = QStringLiteral("Direct Sale of Inventory");

struct SaleColumn {
    QStringView key;
    Twips width;   // 0 hides the column; -1 leaves the view's default
    ColAlign align;
};
const SaleColumn kColumns[] = {
    {salecol::Qty, Twips(400), ColAlign::Right},
    {salecol::Description, Twips(4500), ColAlign::General},
    {salecol::Price, Twips(-1), ColAlign::Right},
    {salecol::InvRow, Twips(0), ColAlign::General},
    {salecol::VendorID, Twips(0), ColAlign::General},
    {salecol::StockID, Twips(0), ColAlign::General},
    {salecol::UnitCost, Twips(0), ColAlign::General},
};

// Resets the grid as well as shaping it: cutting it to the header row drops the lines of an
// earlier fill, so initialize can call it again.
void setupsalegrid(Grid& grid)
{
    grid.setCols(0);
    grid.setRows(1);
    grid.setCols(static_cast<int>(std::size(kColumns)));
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    for (int c = 0; c < grid.Cols(); ++c) {
        const SaleColumn& column = kColumns[c];
        grid.setTextMatrix(0, c, column.key.toString());
        grid.setColKey(c, column.key.toString());
        grid.setColDataType(c, ColDataType::Text);
        grid.setColAlignment(c, column.align);
        if (column.width >= Twips(0))
            grid.setColWidth(c, column.width);
    }
    grid.setEditable(true);
}

// A record's plain number: "12.5" for 12.50, "10" for 10.00.
QString plainamount(Cents amount)
{
    const std::optional<DecimalNumber> number = leadingDecimal(amount.text(), NumberRule::Plain);
    return number ? number->plainText() : QStringLiteral("0");
}

// Fills the new record `row` of the shown folder from one sold line.
void fillsalerecord(Grid& from, int row, const SaleLine& line, const QString& email, const QString& number,
                    Cents subtotal, Cents itemcost, std::int32_t key)
{
    from.setText(row, col::ItemNumber, QStringLiteral("N/A"));
    from.setText(row, col::Qty, QString::number(line.quantity));
    from.setText(row, col::Description, line.description);
    from.setText(row, col::UserID, email);
    from.setText(row, col::Rating, QString());
    from.setText(row, col::VendorID, line.vendor);
    from.setText(row, col::StockID, line.stock);
    from.setText(row, col::Email, email);
    // CurrentBid is the price of one unit, SubTotal that of the line: 3 units at 12.50 give "12.5"
    // and "37.50".
    from.setText(row, col::CurrentBid, plainamount(line.price));
    from.setText(row, col::SubTotal, formatmoney(subtotal));
    from.setText(row, col::ItemCost, formatmoney(itemcost));
    from.setText(row, col::AuctionEnd, formatauctionend(clock().now()));
    from.setText(row, col::Key, QString::number(key));
    from.setText(row, col::InvoiceNumber, number);
    from.setText(row, col::ItemNotes, QString());
    setBuyerFlags(from, row, lookUpBuyerFlags(email));
    from.setText(row, col::ES, QStringLiteral("3"));
    from.setText(row, col::StatusDate, formatstatusdate(clock().today()));
    from.setText(row, col::Flags, QStringLiteral("U"));
}

void tell(const QString& text, const QString& title)
{
    dialogs().message(text, title, MsgButtons::OkOnly, MsgIcon::Exclamation);
}

} // namespace directsale_detail

namespace dsd = directsale_detail;

// A Qty cell without a number is not an error: the quantity stays 0 and createinvoicesale leaves
// the line out. A quantity too large to round into 64 bits, or an amount that does not fit,
// empties the whole result instead, so no line is sold with a cut-off value.
std::optional<SaleLine> readsaleline(const Grid& lines, int row)
{
    SaleLine line;
    const std::optional<DecimalNumber> qty = leadingDecimal(lines.text(row, salecol::Qty), NumberRule::Cell);
    if (qty) {
        const std::optional<std::int64_t> whole = qty->rounded();
        if (!whole)
            return std::nullopt;
        line.quantity = *whole;
    }
    const std::optional<Cents> price = Cents::addendOfCell(lines.text(row, salecol::Price));
    const std::optional<Cents> cost = Cents::addendOfCell(lines.text(row, salecol::UnitCost));
    if (!price || !cost)
        return std::nullopt;
    line.price = *price;
    line.unitcost = *cost;
    const std::optional<DecimalNumber> invrow = leadingDecimal(lines.text(row, salecol::InvRow), NumberRule::Plain);
    const std::optional<std::int64_t> invrowNumber = invrow ? invrow->exactWhole() : std::nullopt;
    // Anything but a whole number from 1 to 2^30 - 1 becomes 0, which keeps the cast to int in
    // range. Row 0 is the header, so the sale takes 0 as "no inventory row": "7" gives 7, "7.5"
    // gives 0.
    line.invrow = invrowNumber && *invrowNumber > 0 && *invrowNumber < (1 << 30) ? static_cast<int>(*invrowNumber) : 0;
    line.vendor = lines.text(row, salecol::VendorID);
    line.stock = lines.text(row, salecol::StockID);
    line.description = lines.text(row, salecol::Description).trimmed();
    return line;
}

QString saleedittext(QStringView key, const QString& typed)
{
    if (key == salecol::Price)
        return formatmoney(typedAmountText(typed));
    // A text without a number counts as 0 and a number too large to round gives no value; both end
    // as an empty cell. "007" becomes "7", and "2.5" becomes "2".
    if (key == salecol::Qty) {
        const std::optional<DecimalNumber> number = leadingDecimal(typed, NumberRule::Cell);
        const std::optional<std::int64_t> whole = number ? number->rounded() : std::optional<std::int64_t>(0);
        if (!whole || *whole == 0)
            return QString();
        return QString::number(*whole);
    }
    return typed;
}

void showinventorysaleform()
{
    if (!windowstate().workarea.shows(WorkAreaGrid::Inventory) || inventorygrid().SelectedRows() == 0)
        return;
    inventorysaleform form;
    if (!form.initialize())
        return;
    dialogs().exec(form);
}

inventorysaleform::inventorysaleform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    dsd::setupsalegrid(m_lines);
    salegrid->setGrid(&m_lines);
    salegrid->setStyleSheet(
        QStringLiteral("QTableView { selection-background-color: rgb(230, 250, 240); selection-color: black; }"));
    salegrid->horizontalHeader()->setSectionsMovable(false);
    connect(salegrid, &GridView::AfterEdit, this, &inventorysaleform::salegrid_AfterEdit);
    connect(Command1, &QPushButton::clicked, this, &inventorysaleform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &inventorysaleform::Command2_Click);
}

// Takes the pixels the other columns leave in the viewport and converts them to twips for the
// grid. With a viewport of 700 pixels and 160 for the other columns, 540 are left for the
// description. When less than 4500 twips is left, even a negative width, the minimum holds.
void inventorysaleform::fitdescription()
{
    const int description = m_lines.ColIndex(salecol::Description);
    if (description < 0)
        return;
    int others = 0;
    for (int c = 0; c < m_lines.Cols(); ++c) {
        if (c != description)
            others += salegrid->columnWidth(c);
    }
    const int room = salegrid->viewport()->width() - others;
    m_lines.setColWidth(description, std::max(Twips(4500), pixelsToTwips(room)));
    salegrid->applyColumnLayout();
}

void inventorysaleform::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fitdescription();
}

void inventorysaleform::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitdescription();
}

bool inventorysaleform::initialize()
{
    Globals& gl = g();
    if (!samefolderfile(gl.currentfolderkey, dsd::kCurrentAndRecent)) {
        // The folder shown before is saved first, and a refusal stops here while currentfolderkey
        // still names it. The key matters later too: createinvoicesale enlists the folder's grid
        // under it.
        if (!savefolder(gl.currentfolderkey))
            return false;
        gl.currentfolderkey = dsd::kCurrentAndRecent;
        if (!loadfolder(dsd::kCurrentAndRecent))
            return false;
    }
    Text1->clear();
    dsd::setupsalegrid(m_lines);
    salegrid->applyColumnLayout();
    transferfrominventory();
    return m_lines.Rows() > 1;
}

// Appends without clearing, so it relies on initialize having reset the grid. InvRow holds a
// position, not an identity: inventory rows must not be sorted, added or deleted between this call
// and the sale, or another item's stock would be lowered.
void inventorysaleform::transferfrominventory()
{
    const Grid& inventory = inventorygrid();
    for (const int row : inventory.selectedRowsTopDown()) {
        if (row < 1 || row >= inventory.Rows())
            continue;
        m_lines.setRows(m_lines.Rows() + 1);
        const int line = m_lines.Rows() - 1;
        // The price starts out equal to the unit cost. The cost is also kept in its own hidden
        // column, so the record's item cost does not follow a price typed later.
        const QString cost = formatmoney(invcell(inventory, row, invcol::UnitCost));
        m_lines.setText(line, salecol::Qty, QStringLiteral("1"));
        m_lines.setText(line, salecol::Description, invcell(inventory, row, invcol::Item));
        m_lines.setText(line, salecol::Price, cost);
        m_lines.setText(line, salecol::InvRow, QString::number(row));
        m_lines.setText(line, salecol::VendorID, invcell(inventory, row, invcol::Vendor));
        m_lines.setText(line, salecol::StockID, invcell(inventory, row, invcol::Catalogue));
        m_lines.setText(line, salecol::UnitCost, cost);
    }
}

void inventorysaleform::salegrid_AfterEdit(int row, int col)
{
    if (row < 1 || row >= m_lines.Rows() || col < 0 || col >= m_lines.Cols())
        return;
    m_lines.setTextMatrix(row, col, saleedittext(m_lines.ColKey(col), m_lines.TextMatrix(row, col)));
}

void inventorysaleform::Command1_Click()
{
    if (!Text1->text().contains(QLatin1Char('@'))) {
        dialogs().message(QStringLiteral("Enter Email Address of Buyer"), QStringLiteral("Buyer's Email Missing"),
                          MsgButtons::OkOnly, MsgIcon::Exclamation);
        Text1->setFocus();
        return;
    }
    if (dialogs().message(QStringLiteral("Create Invoice?"), QStringLiteral("Confirm Create Invoice"), MsgButtons::YesNo,
                          MsgIcon::Question)
        != MsgResult::Yes)
        return;
    // The result needs no handling here: a failed sale returns before hide and accept, so the
    // window stays open with the lines as typed.
    createinvoicesale();
}

void inventorysaleform::Command2_Click()
{
    reject();
}

// Works in three stages: read and check all lines, write stock and records as one change, then
// switch the windows over. The checks come first so that most refusals happen before anything is
// altered.
bool inventorysaleform::createinvoicesale()
{
    // Every line is read, and its amounts worked out, before a number or a key is used up.
    struct Sold {
        SaleLine line;
        Cents subtotal;
        Cents itemcost;
    };
    std::vector<Sold> sold;
    for (int row = 1; row < m_lines.Rows(); ++row) {
        const std::optional<SaleLine> line = readsaleline(m_lines, row);
        std::optional<Cents> subtotal;
        std::optional<Cents> itemcost;
        // A line with a quantity of 0 or below is left out without a message, but one that
        // readsaleline cannot read stops the whole sale. times gives no value on overflow, which
        // leads to the same message.
        if (line && line->quantity > 0) {
            subtotal = line->price.times(line->quantity);
            itemcost = line->unitcost.times(line->quantity);
        }
        if (!line || (line->quantity > 0 && (!subtotal || !itemcost))) {
            dsd::tell(QStringLiteral("The amounts of line %1 are too large to sell.").arg(row), dsd::kSaleTitle);
            return false;
        }
        if (line->quantity > 0)
            sold.push_back({*line, *subtotal, *itemcost});
    }
    if (sold.empty()) {
        dsd::tell(QStringLiteral("Enter a Quantity above 0 for at least one item."), dsd::kSaleTitle);
        return false;
    }
    Grid& from = fromgrid();
    Grid& inventory = inventorygrid();
    // Both refusals are asked before takeInvoiceNumber, so a sale that could not be stored does
    // not use up a number.
    if (inventorysaverefused())
        return false;
    if (!from.newRowsRefused().isEmpty()) {
        dsd::tell(from.newRowsRefused(), dsd::kSaleTitle);
        return false;
    }
    try {
        const QString number = takeInvoiceNumber();
        if (number.isEmpty())
            return false;
        const QString email = Text1->text();
        // Both grids join the change before their first cell is altered. That is what lets any way
        // out ahead of commit, by return or by exception, leave neither the stock nor the records
        // half changed.
        FolderChange change(QStringLiteral("the direct sale"));
        if (!change.enlist(from, g().currentfolderkey))
            return false;
        change.enlistFile(inventory, inventorydatafile());
        for (const Sold& item : sold) {
            const SaleLine& line = item.line;
            // The stock cell is read as earlier lines left it, so two lines of one row would
            // subtract in turn. A line without a valid row still becomes a record.
            if (line.invrow >= 1 && line.invrow < inventory.Rows()) {
                const std::optional<QString> stock =
                    stockaftersale(invcell(inventory, line.invrow, invcol::QtyIn), line.quantity);
                if (!stock) {
                    dsd::tell(QStringLiteral("The stock of \"%1\" is too large to sell from.").arg(line.description),
                              dsd::kSaleTitle);
                    return false;   // the change rolls back: nothing was sold
                }
                setinvcell(inventory, line.invrow, invcol::QtyIn, *stock);
            }
            from.setRows(from.Rows() + 1);
            int row = from.Rows() - 1;
            // The record is filled and recalculated while it is still the last row, since after
            // the move `row` may hold another record. Sold lines A, B and C end as C, B, A from
            // row 1 down.
            dsd::fillsalerecord(from, row, line, email, number, item.subtotal, item.itemcost, getnextkey());
            recalcrow(row);
            // Each new record goes to the top: the last line's ends first, the others below it.
            from.moveRow(row, 1);
        }
        if (!change.commit())
            return false;
        from.setSelectedRows({1});
        from.setRow(1);
        saveinventorylayout();
    } catch (const std::exception& e) {
        showFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Creating Direct Sale"));
        return false;
    }
    windowstate().workarea.show(WorkAreaGrid::Folder);
    selectfoldernode();
    windowstate().status.setText(folderstatustext(statusnameofkey(g().currentfolderkey), fromgrid().Rows() - 1));
    // The sale window is hidden before the invoice window opens; accept follows once showinvoices
    // has returned and sets the dialog's result.
    hide();
    hooks().invoice.showinvoices();
    accept();
    return true;
}

} // namespace bm
