/*
 * Asks for one tax rate in a modal window and reports cancelling through the shared
 * dialogcancelled flag. asktaxrate clears the flag, runs the form and reads the box while the form
 * still exists; the form's destructor sets the flag again, so it is cleared once more at the end.
 */
#include "invoice/ui/taxrateform.h"

#include "core/globals.h"
#include "invoice/invoicetaxes.h"
#include "platform/dialogs.h"

#include <QPushButton>

namespace bm {

taxrateform::taxrateform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &taxrateform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &taxrateform::Command2_Click);
}

taxrateform::~taxrateform()
{
    // The window going is a cancel to whoever looks at the flag afterwards.
    g().dialogcancelled = true;
}

void taxrateform::setratetext(const QString& text)
{
    Text1->setText(text);
    Text1->selectAll();
}

QString taxrateform::ratetext() const
{
    return Text1->text();
}

void taxrateform::Command1_Click()
{
    // Text that typedrate refuses keeps the window open, so an accepted form holds a readable
    // rate.
    if (!typedrate(Text1->text())) {
        msgbox(QStringLiteral("\"%1\" is not a tax rate. Type the rate as a fraction, such as .0825 for 8.25 %.")
                   .arg(Text1->text()),
               MsgButtons::OkOnly, QStringLiteral("Not a Tax Rate"), MsgIcon::Exclamation);
        Text1->setFocus();
        return;
    }
    accept();
}

void taxrateform::Command2_Click()
{
    reject();
}

void taxrateform::reject()
{
    g().dialogcancelled = true;
    QDialog::reject();
}

std::optional<DecimalNumber> asktaxrate(const DecimalNumber& preset)
{
    g().dialogcancelled = false;
    std::optional<DecimalNumber> rate;
    {
        taxrateform form;
        form.setratetext(ratepresettext(preset));
        dialogs().exec(form);
        // The result of exec is not looked at: accepting leaves the flag false, while reject has
        // set it.
        if (!g().dialogcancelled)
            rate = typedrate(form.ratetext());
    }
    g().dialogcancelled = false;
    return rate;
}

} // namespace bm
