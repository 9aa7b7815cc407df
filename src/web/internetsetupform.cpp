/*
 * Lets the user view and change the connection settings: the access type, the request timeout and
 * how many items of a seller list are fetched at a time. The work on the settings sits in free
 * functions that touch no widget, and an InternetSetupValues carries the choices between them and
 * the dialog. Opening the dialog fills the widgets from the settings; Apply collects them again
 * and closes the dialog only if the values were accepted. Cancel leaves the settings as they were.
 */
#include "web/internetsetupform.h"

#include "core/configfile.h"
#include "core/settings.h"
#include "platform/dialogs.h"
#include "platform/textvalues.h"
#include "web/netform.h"
#include "web/webhooks.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace bm {

namespace internetsetup_detail {
// The order must match the entries Form_Load puts in Combo1, because the combo's index is used
// directly as an index here. The loop and the range check below also rely on there being three.
const int kChunks[] = {50, 100, 200};
constexpr long long kMaxTimeout = netform::kMaxTimeoutSeconds;
constexpr int kMinTimeout = netform::kMinTimeoutSeconds;
} // namespace internetsetup_detail

// Turns the typed timeout into whole seconds without limiting it to the allowed range; the caller
// does that.
long long internetTimeoutFromText(const QString& text)
{
    const double value = leadingNumber(text);
    // Casting a double that does not fit a long long is undefined, so huge or non-finite values
    // become a number just outside the limit instead. NaN fails the comparison with zero and so
    // counts as too large.
    if (!std::isfinite(value) || std::fabs(value) > 1e15)
        return value < 0 ? -internetsetup_detail::kMaxTimeout - 1 : internetsetup_detail::kMaxTimeout + 1;
    // 2.5 gives 2 and 3.5 gives 4.
    return static_cast<long long>(std::nearbyint(value));   // the default rounding mode: halves to even
}

InternetSetupValues internetSetupFromSettings()
{
    InternetSetupValues values;
    values.defaultAccess = settings().inetaccesstype != 1;
    // A stored timeout of 0 is shown as an empty box.
    values.timeoutText = settings().inettimeout == 0 ? QString() : QString::number(settings().inettimeout);
    // Stays -1, meaning no choice, when the stored chunk size is none of the three offered.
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
    if (timeout > internetsetup_detail::kMaxTimeout) {
        msgbox(QStringLiteral("Please enter a Request Timeout of at most 32767 seconds."), MsgButtons::OkOnly,
               QStringLiteral("Internet Connection Preferences"), MsgIcon::Exclamation);
        // Nothing has been stored yet, so a refused timeout leaves the access type and chunk size
        // unchanged too.
        return false;
    }
    settings().inetaccesstype = values.defaultAccess ? 0 : 1;
    // Only the upper limit is refused; a smaller or negative number is silently raised to the
    // minimum.
    settings().inettimeout = static_cast<int>(std::max<long long>(timeout, internetsetup_detail::kMinTimeout));
    // With no entry chosen the stored chunk size is kept, even one the list does not offer.
    if (values.chunkIndex >= 0 && values.chunkIndex < 3)
        settings().sellerlistchunk = internetsetup_detail::kChunks[values.chunkIndex];
    applyinetsettings();
    saveconfig();
    return true;
}

Internetsetupform::Internetsetupform(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Internetsetupform"));
    setWindowTitle(QStringLiteral("Internet Connection Preferences"));

    Frame1 = new QGroupBox(QStringLiteral("Access Type"), this);
    Option1 = new QRadioButton(QStringLiteral("Default"), Frame1);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option1->setToolTip(QStringLiteral("Most Users"));
    Option2 = new QRadioButton(QStringLiteral("Direct"), Frame1);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option2->setToolTip(QStringLiteral("Many AOLers Need This."));
    auto* accessLayout = new QVBoxLayout(Frame1);
    accessLayout->addWidget(Option1);
    accessLayout->addWidget(Option2);

    Label1 = new QLabel(QStringLiteral("Request Timeout Setting"), this);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setToolTip(QStringLiteral("Enter Whole Number in Seconds"));

    Frame2 = new QGroupBox(QStringLiteral("eBay Seller List Retrieval Preference"), this);
    Frame2->setToolTip(QStringLiteral("Recommended for Satellite users and others"));
    Label2 = new QLabel(QStringLiteral("Download Seller List in chunks of "), Frame2);
    Combo1 = new QComboBox(Frame2);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Label3 = new QLabel(QStringLiteral("Items"), Frame2);
    auto* chunkLayout = new QHBoxLayout(Frame2);
    chunkLayout->addWidget(Label2);
    chunkLayout->addWidget(Combo1);
    chunkLayout->addWidget(Label3);

    Command1 = new QPushButton(QStringLiteral("&Apply"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(QStringLiteral("Help"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command1->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    auto* timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(Label1);
    timeoutRow->addWidget(Text1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addLayout(timeoutRow);
    layout->addWidget(Frame2);
    layout->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, &Internetsetupform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Internetsetupform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Internetsetupform::Command3_Click);
    // Must come after the widgets are created, since it fills them.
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
    // An index of -1 leaves the combo box without a selection.
    Combo1->setCurrentIndex(values.chunkIndex);
}

void Internetsetupform::Command1_Click()
{
    InternetSetupValues values;
    values.defaultAccess = Option1->isChecked();
    values.timeoutText = Text1->text();
    values.chunkIndex = Combo1->currentIndex();
    // After a refusal the dialog stays open with the typed values, ready to be corrected.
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
