#pragma once

#include "ui_ccform.h"

#include <QDialog>
#include <QString>

namespace bm {

struct CreditCardRecord;

// "Credit Card Info": a buyer's card number, expiry, card type and misc text. "&Apply" clears
// dialogcancelled and ends the window, "&Cancel", the close box and Escape set it, and the window
// going sets it too (its caller has read the fields by then). The number is shown as dots until the
// seller ticks "Show", so that it is not on the screen for anyone passing by.
class ccform : public QDialog, private Ui::ccform
{
    Q_OBJECT

public:
    explicit ccform(QWidget* parent = nullptr);
    ~ccform() override;

    // The card type list, cleared first: "Visa", "MasterCard", "Discover", "America Express".
    void initialize();
    void showcard(const CreditCardRecord& card);
    // The card as the seller left the fields (the user ID that showcard showed).
    CreditCardRecord card() const;

    void Command1_Click();
    void Command2_Click();
    void Check1_Click();
    void reject() override;
};

} // namespace bm
