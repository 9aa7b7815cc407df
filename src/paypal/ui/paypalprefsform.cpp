#include "paypal/ui/paypalprefsform.h"

#include "core/configfile.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "platform/dialogs.h"

namespace bm {

paypalprefsform::paypalprefsform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // One "*" for each character typed.
    Text3->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    connect(Text3, &QLineEdit::textEdited, this, [this] { m_passwordTyped = true; });
    connect(Command1, &QPushButton::clicked, this, &paypalprefsform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &paypalprefsform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &paypalprefsform::Command3_Click);
    Form_Activate();
}

void paypalprefsform::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Text2->setFocus();
}

void paypalprefsform::Form_Activate()
{
    const Settings& s = settings();
    Text1->setText(s.paypallinktemplate);
    // A link longer than the box shows its beginning, the address the seller recognises.
    Text1->setCursorPosition(0);
    Text2->setText(s.paypalemail);
    Text3->setText(s.paypalpassword);
    Check1->setChecked(s.paypalgetaddress != 0);
    m_passwordTyped = false;
}

void paypalprefsform::Command1_Click()
{
    setSetting(&Settings::paypalemail, Text2->text());
    // A password the secret store did not answer for shows as an empty box: left untouched, the
    // stored one stays as it is rather than being replaced by nothing.
    if (m_passwordTyped || !settings().paypalpasswordunknown) {
        setSetting(&Settings::paypalpassword, Text3->text());
        settings().paypalpasswordunknown = false;
    }
    setSetting(&Settings::paypallinktemplate, Text1->text());
    setSetting(&Settings::paypalgetaddress, static_cast<std::int16_t>(Check1->isChecked() ? 1 : 0));
    saveconfig();
    accept();
}

void paypalprefsform::Command2_Click()
{
    shellx(vendorsite() + QStringLiteral("/Help/paypalsetup.htm"), QStringLiteral("open"));
}

void paypalprefsform::Command3_Click()
{
    reject();
}

void showpaypalprefsform()
{
    paypalprefsform form;
    dialogs().exec(form);
}

} // namespace bm
