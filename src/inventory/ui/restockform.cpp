/*
 * Adds a purchase to one inventory record. restockinventoryitem shows the form for a row, has the
 * new stock and unit cost worked out from the old values and the two entries, and writes both back
 * before saving. The form tidies each entry when its box loses the focus and again on Apply, so
 * the caller reads normalised text.
 */
#include "inventory/ui/restockform.h"

#include "core/helpers.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "inventory/restock.h"
#include "platform/dialogs.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

namespace bm {

void restockinventoryitem(int row)
{
    Grid& grid = inventorygrid();
    // Row 0 is the header. The same row number is used again after the dialog closes, so it must
    // still mean the same record then.
    if (row < 1 || row >= grid.Rows())
        return;
    restockform form;
    form.setitem(invcell(grid, row, invcol::Item));
    if (dialogs().exec(form) != QDialog::Accepted)
        return;
    // Both results are worked out before either cell is written, so a refusal leaves the record
    // unchanged.
    const std::optional<RestockValues> values =
        restockvalues(invcell(grid, row, invcol::QtyIn), invcell(grid, row, invcol::UnitCost), form.quantity(),
                      form.paid());
    if (!values) {
        dialogs().message(QStringLiteral("The amounts are too large to restock this item."),
                          QStringLiteral("ReStock Inventory"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    setinvcell(grid, row, invcol::QtyIn, values->qtyin);
    setinvcell(grid, row, invcol::UnitCost, values->unitcost);
    saveinventorygrid();
}

restockform::restockform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &restockform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &restockform::Command2_Click);
    // The form watches its two boxes through eventFilter, which calls their LostFocus methods.
    Text1->installEventFilter(this);
    Text2->installEventFilter(this);
    Form_Load();
}

void restockform::Form_Load()
{
    Text1->clear();
    Text2->clear();
}

void restockform::setitem(const QString& item)
{
    Label3->setText(item);
}

// Keeps the number the text starts with and writes it back in plain form. Text that starts with no
// number becomes "0", which Command1_Click then refuses.
void restockform::Text1_LostFocus()
{
    const std::optional<DecimalNumber> number = leadingDecimal(Text1->text(), NumberRule::Plain);
    Text1->setText(number ? number->plainText() : QStringLiteral("0"));
}

void restockform::Text2_LostFocus()
{
    Text2->setText(formatmoney(Text2->text()));
}

void restockform::Command1_Click()
{
    // Pressing Enter can trigger the button while a box still has the focus, so the entries are
    // tidied here before the check.
    Text1_LostFocus();
    Text2_LostFocus();
    if (!restockquantity(Text1->text())) {
        dialogs().message(QStringLiteral("Enter the Quantity Purchased: a whole number above 0."),
                          QStringLiteral("ReStock Inventory"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        Text1->setFocus();
        Text1->selectAll();
        return;
    }
    accept();
}

void restockform::Command2_Click()
{
    reject();
}

QString restockform::quantity() const
{
    return Text1->text();
}

QString restockform::paid() const
{
    return Text2->text();
}

bool restockform::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == Text1)
            Text1_LostFocus();
        else if (watched == Text2)
            Text2_LostFocus();
    }
    // The event is passed on, so the boxes still do their own work when they lose the focus.
    return QDialog::eventFilter(watched, event);
}

void restockform::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Text1->setFocus();
}

} // namespace bm
