#include "inventory/inventorysearch.h"

#include "core/windowstate.h"
#include "inventory/inventorygrid.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <exception>

namespace bm {

const QStringList& inventorysearchkeys()
{
    static const QStringList keys{invcol::Item.toString(),  invcol::Category.toString(), invcol::Vendor.toString(),
                                  invcol::Catalogue.toString(), invcol::MiscA.toString(), invcol::MiscB.toString(),
                                  invcol::LF.toString()};
    return keys;
}

int selectinventorymatches(Grid& grid, const QString& key, const QString& text)
{
    const int col = grid.colIndexOf(key);
    const QString wanted = text.toUpper();
    int count = 0;
    Grid::UpdateGuard guard(grid);
    for (int row = 1; row < grid.Rows(); ++row) {
        if (grid.TextMatrix(row, col).toUpper().contains(wanted)) {
            grid.setIsSelected(row, true);
            ++count;
        }
    }
    return count;
}

void moveselectedtotop(Grid& grid)
{
    // Each selected row, taken from the top down, goes to the first place: the rows above it that
    // were selected are already among the first places, so it still stands where it was listed.
    const std::vector<int> rows = grid.selectedRowsTopDown();
    Grid::UpdateGuard guard(grid);
    for (const int row : rows) {
        if (row >= 1 && row < grid.Rows())
            grid.moveRow(row, 1);
    }
}

void searchinventory()
{
    Grid& grid = inventorygrid();
    if (inventoryrecords(grid) == 0)
        return;
    try {
        QString text;
        QString key;
        {
            inventorysearchform form;
            dialogs().exec(form);
            text = form.searchtext().toUpper();
            key = form.searchkey();
        }
        if (text.isEmpty() || key.isEmpty())
            return;
        const int count = selectinventorymatches(grid, key, text);
        moveselectedtotop(grid);
        Q_EMIT inventoryview().scrollToTop();
        windowstate().status.setText(QString::number(count) + QStringLiteral(" matches"));
    } catch (const std::exception& e) {
        dialogs().message(QStringLiteral("Error #5 | ") + QString::fromUtf8(e.what()),
                          QStringLiteral("Error Searching Inventory"), MsgButtons::OkOnly, MsgIcon::Exclamation);
    }
}

void sortinventorygrid(Grid& grid, int col)
{
    int& order = inventoryg().inventorysortorder;
    order = order == 1 ? 2 : 1;
    const std::vector<int> rows = grid.selectedRowsTopDown();
    if (rows.empty() || col < 0 || col >= grid.Cols())
        return;
    grid.Sort(rows.front(), rows.back(), col, order == 1 ? SortOrder::GenericAscending : SortOrder::GenericDescending);
    // The selection stays on its places, not on the records sorted away from them: the next click on
    // a header sorts the same block again.
    grid.setSelectedRows(rows);
}

void sortinventorygrid(int col)
{
    sortinventorygrid(inventorygrid(), col);
}

inventorysearchform::inventorysearchform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &inventorysearchform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &inventorysearchform::Command2_Click);
    Form_Load();
}

void inventorysearchform::Form_Load()
{
    Text1->clear();
    Combo1->clear();
    Combo1->addItems(inventorysearchkeys());
    Combo1->setCurrentIndex(0);
}

void inventorysearchform::Command1_Click()
{
    accept();
}

void inventorysearchform::Command2_Click()
{
    reject();
}

void inventorysearchform::reject()
{
    // Unloaded, the window holds what a new one holds: no text, "Item".
    Form_Load();
    QDialog::reject();
}

QString inventorysearchform::searchtext() const
{
    return Text1->text();
}

QString inventorysearchform::searchkey() const
{
    return Combo1->currentText();
}

void inventorysearchform::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Text1->setFocus();
}

} // namespace bm
