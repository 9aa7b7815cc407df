#pragma once

#include "listing/shipcalc.h"
#include "ui_ebayshipcalcform.h"

#include <QDialog>
#include <QString>

namespace bm {

// "eBay Shipping Calculator": the package's weight (Text1 pounds, Text2 ounces), size (Combo1),
// the service (Combo2), the seller's ZIP code (Text3) and a handling charge (Text4). Apply
// (Command1) checks the ZIP code and the weight, remembers the values in the settings file and only
// hides the window; Cancel (Command2) and the close box set `dialogcancelled`; Help (Command3) opens
// eBay's page on package weight and size.
class ebayshipcalcform : public QDialog, private Ui::ebayshipcalcform
{
    Q_OBJECT

public:
    explicit ebayshipcalcform(QWidget* parent = nullptr);

    void initializecalc();
    ShipCalcValues values() const;
    void showvalues(const ShipCalcValues& values);

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void reject() override;
};

// Shows the calculator preset from the settings file and the listing's fields `current` (row 35's
// code); the new fields, or "" when the seller cancelled.
QString buildshipcalcfields(const QString& current);

} // namespace bm
