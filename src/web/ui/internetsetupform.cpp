/*
 * Moves the connection preferences between the settings and a dialog, through a plain value struct
 * that knows nothing of the widgets. Opening the window fills the struct from the settings and the
 * controls from the struct; Apply goes the other way, and the dialog closes only if the values
 * were accepted. Nothing is stored while the seller is still editing.
 */
#include "web/ui/internetsetupform.h"

#include "core/configfile.h"
#include "core/settings.h"
#include "platform/dialogs.h"
#include "platform/textvalues.h"
#include "web/netform.h"
#include "web/webhooks.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace bm {

namespace internetsetup_detail {
// The order must match the items Form_Load puts in Combo1, since the combo's index picks the entry
// here.
const int kChunks[] = {50, 100, 200};
constexpr long long kMaxTimeout = netform::kMaxTimeoutSeconds;
constexpr int kMinTimeout = netform::kMinTimeoutSeconds;
} // namespace internetsetup_detail

long long internetTimeoutFromText(const QString& text)
{
    // Typed text: the plain rule, so "$5" holds no number and "1,250" is 1.
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Plain);
    if (!number)
        return 0;
    if (const std::optional<std::int64_t> seconds = number->rounded())
        return *seconds;
    // A number too large for 64 bits lands just past the limit on its own side, so
    // applyInternetSetup refuses a huge positive one and raises a huge negative one to the
    // minimum.
    return number->negative ? -internetsetup_detail::kMaxTimeout - 1 : internetsetup_detail::kMaxTimeout + 1;
}

InternetSetupValues internetSetupFromSettings()
{
    InternetSetupValues values;
    values.defaultAccess = settings().inetaccesstype != 1;
    // A stored 0 shows as an empty box, which reads back as 0 and is raised to the minimum on
    // Apply.
    values.timeoutText = settings().inettimeout == 0 ? QString() : QString::number(settings().inettimeout);
    values.chunkIndex = -1;
    for (int i = 0; i < 3; ++i) {
        if (internetsetup_detail::kChunks[i] == settings().sellerlistchunk)
            values.chunkIndex = i;
    }
    return values;
}

bool applyInternetSetup(const InternetSetupValues& values)
{
    const long long timeout = internetTimeoutFromText(values.timeoutText);
    // Checked before the first setSetting, so a refusal leaves every setting as it was.
    if (timeout > internetsetup_detail::kMaxTimeout) {
        msgbox(QStringLiteral("Please enter a Request Timeout of at most 32767 seconds."), MsgButtons::OkOnly,
               QStringLiteral("Internet Connection Preferences"), MsgIcon::Exclamation);
        return false;
    }
    setSetting(&Settings::inetaccesstype, values.defaultAccess ? 0 : 1);
    // Empty, zero or negative text ends here as 5; the check above keeps the value within int.
    setSetting(&Settings::inettimeout,
               static_cast<int>(std::max<long long>(timeout, internetsetup_detail::kMinTimeout)));
    // With no selection (-1), a stored chunk size outside the three choices survives Apply.
    if (values.chunkIndex >= 0 && values.chunkIndex < 3)
        setSetting(&Settings::sellerlistchunk, internetsetup_detail::kChunks[values.chunkIndex]);
    applyinetsettings();
    saveconfig();
    return true;
}

Internetsetupform::Internetsetupform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &Internetsetupform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Internetsetupform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Internetsetupform::Command3_Click);
    Form_Load();
}

void Internetsetupform::Form_Load()
{
    Combo1->clear();
    Combo1->addItems({QStringLiteral("50"), QStringLiteral("100"), QStringLiteral("200")});
    const InternetSetupValues values = internetSetupFromSettings();
    Option1->setChecked(values.defaultAccess);
    Option2->setChecked(!values.defaultAccess);
    Text1->setText(values.timeoutText);
    // Filling an empty combo selects its first item, so -1 must be set explicitly to show none.
    Combo1->setCurrentIndex(values.chunkIndex);
}

void Internetsetupform::Command1_Click()
{
    InternetSetupValues values;
    values.defaultAccess = Option1->isChecked();
    values.timeoutText = Text1->text();
    values.chunkIndex = Combo1->currentIndex();
    if (applyInternetSetup(values))
        accept();
}

void Internetsetupform::Command2_Click()
{
    reject();
}

void Internetsetupform::Command3_Click()
{
    webOpenVendorPage(QStringLiteral("/Help/Internetsettings.htm"));
}

void showInternetsetupform()
{
    Internetsetupform form;
    dialogs().exec(form);
}

} // namespace bm
