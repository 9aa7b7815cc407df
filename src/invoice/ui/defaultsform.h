#pragma once

#include "platform/money.h"
#include "ui_defaultsform.h"

#include <QDialog>
#include <QString>

namespace bm {

// The seller's default charges and tax settings, "Defaults Setup": the default shipper, the two tax
// rates and the commission (shown in percent), the default shipping, packing and insurance charges,
// the currency symbol and three switches. Apply stores them, has config.cfg written and notes that
// the seller has set his defaults (defaultsset), so the refresh stops asking; Cancel stores nothing.
class defaultsform : public QDialog, private Ui::defaultsform
{
    Q_OBJECT

public:
    explicit defaultsform(QWidget* parent = nullptr);
    ~defaultsform() override;

    void loadshippers();
    void initializeothers();

    void Command1_Click();   // &Apply
    void Command2_Click();   // &Cancel
    void Command3_Click();   // Set Combined Shipping Rules
    void Command4_Click();   // Help
    // Text1_LostFocus to Text6_LostFocus.
    void TextBox_LostFocus(QLineEdit& box);
};

// The texts of the boxes. A rate in percent with two decimals (".00" for none), or with as many
// more as the stored rate has (8.125 stays 8.125, so an Apply without changes stores it again
// unchanged); money with a zero before the point ("4.00", "0.50").
QString percentboxtext(Rate rate);
QString moneyboxtext(Cents amount);
// A box left: a number typed is rewritten with two decimals ("5" is "5.00", "0" is ".00"), or, in a
// percent box, with up to `decimals` where the typed number has them; any other text stays.
QString reformattedboxtext(const QString& text, int decimals = 2);
// What Apply stores of a box: its leading number (0 without one). A percent divided by 100, or 0
// when the number is not above 0, rounded first to `percentDecimals` places of the percent (-1:
// not rounded); money rounded to cents, negative amounts kept.
Rate rateofpercentbox(const QString& text, int percentDecimals);
Cents moneyofbox(const QString& text);

// Shows the dialog modally.
void showdefaultsform();

} // namespace bm
