/*
 * Searches the inventory for a text in one chosen column. searchinventory shows the dialog, reads
 * the text and the column after it has closed, and then selects, moves and counts the matches. The
 * dialog's result code is not looked at: cancelling empties the text through reject(), and an
 * empty text ends the search.
 */
#include "inventory/ui/inventorysearchform.h"

#include "core/windowstate.h"
#include "inventory/inventorygrid.h"
#include "inventory/inventorysearch.h"
#include "platform/dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <exception>

namespace bm {

void searchinventory()
{
    Grid& grid = inventorygrid();
    if (inventoryrecords(grid) == 0)
        return;
    try {
        QString text;
        QString key;
        {
            // The form lives only in this block. Both values are copied out first, and the window
            // is destroyed before the search begins.
            inventorysearchform form;
            dialogs().exec(form);
            text = form.searchtext().toUpper();
            key = form.searchkey();
        }
        if (text.isEmpty() || key.isEmpty())
            return;
        // Selecting comes first, because moveselectedtotop works on the selection it leaves.
        const int count = selectinventorymatches(grid, key, text);
        moveselectedtotop(grid);
        Q_EMIT inventoryview().scrollToTop();
        windowstate().status.setText(QString::number(count) + QStringLiteral(" matches"));
    } catch (const std::exception& e) {
        dialogs().message(QStringLiteral("Error #5 | ") + QString::fromUtf8(e.what()),
                          QStringLiteral("Error Searching Inventory"), MsgButtons::OkOnly, MsgIcon::Exclamation);
    }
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
    // Runs from the constructor and again from reject(), so the combo box is emptied before the
    // columns are added; otherwise they would be listed twice.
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

// The focus is set at each showing, so the text can be typed at once.
void inventorysearchform::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Text1->setFocus();
}

} // namespace bm
