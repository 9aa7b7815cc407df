#include "netexchange/ui/networksetupform.h"

#include "core/configfile.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "netexchange/networkexchange.h"
#include "platform/dialogs.h"

namespace bm {

networksetupform::networksetupform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &networksetupform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &networksetupform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &networksetupform::Command3_Click);
    Form_Load();
}

void networksetupform::Form_Load()
{
    const Settings& s = settings();
    Check1->setChecked(s.refreshdisabled == 1);
    Text1->setText(s.networkemail);
    Text2->setText(s.invoiceprefix);
    Check2->setChecked(s.networkautotransfer == 1);
}

void networksetupform::Command1_Click()
{
    setSetting(&Settings::refreshdisabled, std::int16_t(Check1->isChecked() ? 1 : 0));
    setSetting(&Settings::networkemail, Text1->text().trimmed());
    setSetting(&Settings::invoiceprefix, Text2->text().trimmed());
    setSetting(&Settings::networksetupdone, std::int16_t(1));
    setSetting(&Settings::networkautotransfer, std::int16_t(Check2->isChecked() ? 1 : 0));
    saveconfig();
    accept();
}

void networksetupform::Command2_Click()
{
    shellx(vendorsite() + QStringLiteral("/Help/networkdata.htm"), QStringLiteral("open"));
}

void networksetupform::Command3_Click()
{
    reject();
}

void shownetworksetupform()
{
    networksetupform form;
    dialogs().exec(form);
}

void importNetworkCommand()
{
    if (importnetworkdata() == NetworkRun::NotSetUp)
        shownetworksetupform();
}

void exportNetworkCommand()
{
    if (exportnetworkdata() == NetworkRun::NotSetUp)
        shownetworksetupform();
}

} // namespace bm
