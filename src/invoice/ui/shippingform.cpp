#include "invoice/ui/shippingform.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/settings.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/invoiceglobals.h"
#include "invoice/shippingcalculator.h"
#include "platform/dialogs.h"

#include <QPushButton>
#include <QShowEvent>

namespace bm {

shippingform::shippingform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Combo2, &QComboBox::activated, this, &shippingform::Combo2_Click);
    connect(Command1, &QPushButton::clicked, this, &shippingform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &shippingform::Command2_Click);
    Form_Load();
}

void shippingform::Form_Load()
{
    Combo1->clear();
    Combo1->addItems(packagesizes());
    Combo1->setCurrentIndex(0);
    Text1->clear();
    Combo2->clearEditText();
    Text3->clear();
    Text4->clear();
}

void shippingform::Form_Activate()
{
    if (Combo2->findText(destinationstates().constFirst()) < 0)
        Combo2->addItems(destinationstates());
    Text1->setText(settings().originzip);
    const QString zip = invoiceg().shippingcalczip;
    if (zip.isEmpty()) {
        Combo2->clearEditText();
        Combo2->setFocus();
    } else {
        Combo2->setEditText(zip);
        Text3->setFocus();
    }
    if (Text3->text().isEmpty())
        Text3->setText(QStringLiteral("1"));
}

void shippingform::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        Form_Activate();
    }
}

void shippingform::Combo2_Click()
{
    if (const QString zip = destinationstatezip(Combo2->currentText()); !zip.isEmpty())
        Combo2->setEditText(zip);
}

void shippingform::Command1_Click()
{
    try {
        calculate();
    } catch (const std::exception&) {
        // The query is the postal service's page: a step that fails closes the calculator, as cancel does.
    }
    accept();
}

void shippingform::calculate()
{
    setSetting(&Settings::originzip, Text1->text());
    const QUrl address = shippingcalculatoraddress(postalsite(), packagesizecode(Combo1->currentIndex()), Text3->text(),
                                                   Text4->text(), Text1->text(), Combo2->currentText());
    const QString text = address.toString(QUrl::FullyEncoded);
    if (!shippingcalculatorallowed(address)) {
        // The postal site is a build setting: one that is not https would send the buyer's ZIP code
        // and the seller's in the clear, so the query is not sent.
        msgbox(QStringLiteral("The postal service's calculator was not opened: \"%1\" is not an https address.")
                   .arg(postalsite()),
               MsgButtons::OkOnly, QStringLiteral("Shipping Calculator"), MsgIcon::Exclamation);
        return;
    }
    if (invoiceformloaded() && getinvoiceform().isVisible()) {
        // The invoice stays on the screen: the answer comes up in the seller's browser beside it.
        shellx(text, QStringLiteral("open"));
    } else {
        if (g().viewmode == QLatin1String("GRID")) {
            g().viewmode = QStringLiteral("BROWSER");
            hooks().mainwindow.setviewmode();
        }
        hide();
        hooks().mainwindow.navigate(text);
    }
}

void shippingform::Command2_Click()
{
    reject();
}

void showshippingform()
{
    shippingform form;
    dialogs().exec(form);
}

} // namespace bm
