/*
 * Lets the seller edit how mail is sent and try two of the routes. Form_Load fills the fields from
 * the program settings, the mail server settings and the stored password; Command2_Click writes
 * them back, the server part first. The two test buttons use the stored settings, not what is
 * typed in the window. The outcome reaches the caller through dialogcancelled.
 */
#include "buyers/ui/emailsetupform.h"

#include "buyers/mailroutes.h"
#include "core/configfile.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "dialogs/failurebox.h"
#include "dialogs/ui/modaldialogs.h"
#include "platform/dialogs.h"

#include <QIntValidator>

namespace bm {

emailsetupform::emailsetupform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // Each entry carries its enum value as data. Loading and saving go by that value, so the order
    // and wording of the entries can change freely.
    for (const SmtpSecurity security : {SmtpSecurity::None, SmtpSecurity::StartTls, SmtpSecurity::Tls})
        Combo1->addItem(securityname(security), static_cast<int>(security));
    Text2->setValidator(new QIntValidator(1, 65535, Text2));
    connect(Command1, &QPushButton::clicked, this, &emailsetupform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &emailsetupform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &emailsetupform::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &emailsetupform::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &emailsetupform::Command5_Click);
    Form_Load();
}

emailsetupform::~emailsetupform() = default;

void emailsetupform::Form_Load()
{
    Check1->setChecked(settings().showmailclient == 1);
    Check2->setChecked(settings().useebaymail == 1);
    Text5->setText(settings().selleremail);
    const MailSettings server = readmailsettings();
    Text1->setText(server.server);
    Text2->setText(QString::number(server.port));
    Combo1->setCurrentIndex(Combo1->findData(static_cast<int>(server.security)));
    Text3->setText(server.user);
    // Kept to compare with the box on saving. No value here means the password could not be had,
    // which differs from an empty one.
    m_storedpassword = smtppassword();
    Text4->setText(m_storedpassword.value_or(QString()));
    // A password the store did not give is not an empty one: the box stays empty and is left alone
    // unless the seller types one.
    Text4->setPlaceholderText(m_storedpassword ? QString() : QStringLiteral("(kept in the secret store)"));
    saveconfig();
}

MailSettings emailsetupform::typedsettings() const
{
    MailSettings s;
    s.server = Text1->text().trimmed();
    s.port = Text2->text().toInt();
    // The validator restricts typing but an empty box can still stand; it reads as 0, and the
    // default port takes its place.
    if (s.port < 1 || s.port > 65535)
        s.port = MailSettings().port;
    s.security = static_cast<SmtpSecurity>(Combo1->currentData().toInt());
    s.user = Text3->text().trimmed();
    return s;
}

void emailsetupform::Command2_Click()
{
    if (Check2->isChecked())
        msgbox(QStringLiteral("Due to a recent change at eBay you are limited to 10 emails per day using the eBay mail system"),
               MsgButtons::OkOnly, QStringLiteral("Notice"), MsgIcon::Information);
    // With "abc" stored, an untouched box is no change, while an emptied one is a change to an
    // empty password. With none read, only a typed text counts as a change.
    const bool passwordchanged = m_storedpassword ? Text4->text() != *m_storedpassword : !Text4->text().isEmpty();
    // An unchanged password is passed as nullopt rather than as the box's text, which may be empty
    // just because the store gave nothing. If saving fails the window stays open and none of the
    // settings below are written.
    if (const std::optional<Failure> failed =
            savemailsettings(typedsettings(), passwordchanged ? std::optional<QString>(Text4->text()) : std::nullopt)) {
        showFailure(*failed);
        return;
    }
    // Stored as 1 or 0; Form_Load ticks the box for exactly 1.
    setSetting(&Settings::showmailclient, std::int16_t(Check1->isChecked() ? 1 : 0));
    setSetting(&Settings::useebaymail, std::int16_t(Check2->isChecked() ? 1 : 0));
    setSetting(&Settings::emailsetupdone, true);
    setSetting(&Settings::selleremail, Text5->text().trimmed());
    g().dialogcancelled = false;
    accept();
}

void emailsetupform::Command3_Click()
{
    reject();
}

void emailsetupform::Command5_Click()
{
    shellx(vendorsite() + QStringLiteral("/Help/emails.htm"), QStringLiteral("open"));
}

// Sends a test letter to an address asked for on the spot, with the stored one proposed. The
// answer is used for this test and not saved. An answer without "@", an empty one included, gets
// the notice and nothing is sent.
void emailsetupform::Command1_Click()
{
    try {
        g().dialogcancelled = false;
        const QString answer = inputdialog(false, QStringLiteral("Enter Your Email Address"), QStringLiteral("MAPI TEST"),
                                           settings().selleremail);
        if (!answer.contains(QLatin1Char('@'))) {
            msgbox(QStringLiteral("You must Supply a Valid Email Address"), MsgButtons::OkOnly,
                   QStringLiteral("Invalid Email Address"), MsgIcon::Exclamation);
            return;
        }
        showFailures(
            sendmapimail(answer, QStringLiteral("Test MAPI"), QStringLiteral("This is a Test Email\r\nTo Test your MAPI Setup"))
                .told);
    } catch (const std::exception& e) {
        showFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Sending Test Email"));
    }
}

// The test goes to the seller's own eBay user ID from the settings.
void emailsetupform::Command4_Click()
{
    try {
        showFailures(sendebaymail(settings().ebayuserid, QStringLiteral("Testing eBay Mail System"),
                                  QStringLiteral("Did you get it ? \r\nYou should get two copies since you are the "
                                                 "sender and the recipient."))
                         .told);
    } catch (const std::exception&) {
        // The test's run-time failures are passed over; the route tells its own outcome.
    }
}

// The flag starts as cancelled and is false afterwards only when the window was accepted. It is
// set again after any other ending because the MAPI test clears it: a test followed by Cancel
// would otherwise look like an applied window.
void showemailsetupform()
{
    g().dialogcancelled = true;
    emailsetupform form;
    if (dialogs().exec(form) != QDialog::Accepted)
        g().dialogcancelled = true;
}

} // namespace bm
