#pragma once

#include "ui_paypalprefsform.h"

#include <QDialog>

namespace bm {

// "PayPal Preferences": the seller's PayPal e-mail address and password (kept in the desktop's secret
// store, never in config.cfg), the payment link that invoice e-mails offer buyers, and whether buyers'
// addresses are fetched from PayPal. Apply saves the settings; Cancel leaves them.
class paypalprefsform : public QDialog, private Ui::paypalprefsform
{
    Q_OBJECT

public:
    explicit paypalprefsform(QWidget* parent = nullptr);

    void Form_Activate();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The password box shows the password as the settings hold it; one the secret store did not
    // give at start-up is unknown, and stays so unless the seller types into the box.
    bool m_passwordTyped = false;
};

// The menu's "PayPal Preferences": the dialog, modal.
void showpaypalprefsform();

} // namespace bm
