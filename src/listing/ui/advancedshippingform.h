#pragma once

#include "listing/advancedshipping.h"
#include "ui_advancedshippingform.h"

#include <QCheckBox>
#include <QDialog>
#include <QString>

#include <array>

namespace bm {

// "Advanced Shipping Options": the domestic service and charges (Combo1, Text1, Text2), the
// international ones (Combo2, Text3, Text4) and the ten ship-to boxes Check1 (Worldwide) to Check10.
// Its load fills the defaults (initialize), then reads the fragment of `advshipfields` back
// (setpresets). Apply (Command1) checks the charges and only hides the window, so its caller reads
// it; Cancel (Command2) and the close box unload it, which sets `dialogcancelled`.
class advancedshippingform : public QDialog, private Ui::advancedshippingform
{
    Q_OBJECT

public:
    explicit advancedshippingform(QWidget* parent = nullptr);

    void initialize();
    void setpresets();
    // The controls as plain values, and the other way round.
    AdvancedShippingValues values() const;
    void showvalues(const AdvancedShippingValues& values);

    void CheckN_Click(int box);
    void Command1_Click();
    void Command2_Click();
    void TextN_Change(QLineEdit* box);
    void TextN_LostFocus(QLineEdit* box);
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QCheckBox*, kShipToRegions> m_checks{};
    bool m_setting = false;
};

// Shows the dialog for a listing of `quantity` items, preset from `current`; the new fragment, or ""
// when the seller cancelled.
QString buildadvshipfields(int quantity, const QString& current);

} // namespace bm
