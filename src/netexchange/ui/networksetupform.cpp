/*
 * Holds the network setup window and the two menu commands that depend on it. Both commands test
 * the networksetupdone setting first: while it is 0 they open the window and end, so the seller
 * must choose the command again after Apply. Once set up, they hand the exchange functions a set
 * of callbacks that put its questions in message and input boxes, then show whatever failures or
 * notices the run returned. The window and the commands share only the settings.
 */
#include "netexchange/ui/networksetupform.h"

#include "core/configfile.h"
#include "core/helpers.h"
#include "core/globals.h"
#include "core/settings.h"
#include "dialogs/failurebox.h"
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
    // Must follow setupUi, which creates the widgets this fills.
    Form_Load();
}

void networksetupform::Form_Load()
{
    const Settings& s = settings();
    // Only a stored 1 ticks the box; any other value shows it clear, and Apply would then store 0.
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
    // Set before saveconfig so that the saved settings include it. Cancel never gets here, so a
    // first setup that is cancelled leaves the commands still opening this window.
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
    // A new form for each showing, so edits dropped by Cancel do not reappear.
    networksetupform form;
    dialogs().exec(form);
}

namespace networksetupform_detail {

NetworkExportAsker exportAsker()
{
    return {[](int count) {
                return dialogs().message(QStringLiteral("Export ") + QString::number(count)
                                             + QStringLiteral(" Selected Records to Network Data?"),
                                         QStringLiteral("Confirm Export Data"), MsgButtons::YesNo, MsgIcon::Question)
                       == MsgResult::Yes;
            },
            [](const QStringList& recipients, const QString& current) {
                // The addresses are only listed in the prompt, one to a line; the answer is typed
                // text and is not checked against them here.
                return dialogs().input(QStringLiteral("Select Recipient of Data\n") + recipients.join(QLatin1Char('\n')),
                                       QStringLiteral("Network Data Email Recipient"), current);
            }};
}

NetworkImportAsker importAsker()
{
    return {[](int count) {
                return dialogs().message(QStringLiteral("Import ") + QString::number(count) + QStringLiteral(" Records?"),
                                         QStringLiteral("Confirm Import Data"), MsgButtons::YesNo, MsgIcon::Question)
                       == MsgResult::Yes;
            },
            [](const QString& when, int count) {
                // No is the default button, so a hasty Enter does not import the same records
                // twice.
                return dialogs().message(QStringLiteral("This network data file was imported before (") + when
                                             + QStringLiteral("). Import its ") + QString::number(count)
                                             + QStringLiteral(" Records again?"),
                                         QStringLiteral("Network Data Imported Before"), MsgButtons::YesNo,
                                         MsgIcon::Exclamation, kNoByDefault)
                       == MsgResult::Yes;
            }};
}

} // namespace networksetupform_detail

void importNetworkCommand()
{
    if (settings().networksetupdone == 0) {
        shownetworksetupform();
        return;
    }
    const QString path = dialogs().openFileName(QStringLiteral("Locate Brindlemark Network.dat File"),
                                                g().apppath + QStringLiteral("/Network.dat"),
                                                QStringLiteral("Network Dat File (*.dat)"));
    // No file chosen: end quietly, before anything is read or asked.
    if (path.isEmpty())
        return;
    const NetworkRun run = importnetworkdata(path, networksetupform_detail::importAsker());
    showFailures(run.told);
}

void exportNetworkCommand()
{
    if (settings().networksetupdone == 0) {
        shownetworksetupform();
        return;
    }
    // The records an earlier export left in its outbox go to Network.dat before anything is asked.
    if (const std::optional<Failure> earlier = finishnetworkexport())
        showFailure(*earlier);
    // Runs even when the earlier export's failure was just shown; exportnetworkdata itself exports
    // nothing while that outbox remains.
    const NetworkRun run = exportnetworkdata(networksetupform_detail::exportAsker());
    showFailures(run.told);
}

} // namespace bm
