#pragma once

#include "ui_restockform.h"

#include <QDialog>
#include <QString>

namespace bm {

// The "ReStock Inventory" window over the record in `row` of the inventory grid: Apply writes the
// new stock and cost into the record and saves the inventory; Cancel and the close box change
// nothing. The row's "PostNumber", its marks and its listing file stay as they are.
void restockinventoryitem(int row);

// "ReStock Inventory": the item (Label3), "Quantity Purchased" (Text1), "Total Price Paid (Include
// Shipping)" (Text2). Apply (Command1) refuses a quantity that is not a whole number above 0 with a
// message and keeps the window; otherwise it only hides it, so the caller reads it.
class restockform : public QDialog, private Ui::restockform
{
    Q_OBJECT

public:
    explicit restockform(QWidget* parent = nullptr);

    void Form_Load();
    void setitem(const QString& item);
    void Text1_LostFocus();
    void Text2_LostFocus();
    void Command1_Click();
    void Command2_Click();
    QString quantity() const;
    QString paid() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

} // namespace bm
