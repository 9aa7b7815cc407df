#pragma once

#include "platform/textvalues.h"
#include "ui_taxrateform.h"

#include <QDialog>
#include <QString>

#include <optional>

namespace bm {

// The small "Tax Rate" window that asks the rate of one tax application, for the sales tax and the
// second tax alike. The rate is a fraction as the seller types it (.0825 for 8.25 %); "&Ok" takes
// it only when the box holds a rate, "&Cancel", the close box and Escape set dialogcancelled, and
// the window going sets it too (the caller has read the rate by then).
class taxrateform : public QDialog, private Ui::taxrateform
{
    Q_OBJECT

public:
    explicit taxrateform(QWidget* parent = nullptr);
    ~taxrateform() override;

    void setratetext(const QString& text);
    QString ratetext() const;

    void Command1_Click();
    void Command2_Click();
    void reject() override;
};

// Asks the rate with `preset` in the box, every digit of it shown: the rate typed (the preset itself
// when accepted unchanged), or empty when the seller cancelled. dialogcancelled is false afterwards
// either way.
std::optional<DecimalNumber> asktaxrate(const DecimalNumber& preset);

} // namespace bm
