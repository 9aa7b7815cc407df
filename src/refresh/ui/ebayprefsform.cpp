/*
 * Lets the seller edit the refresh, server and checkout preferences held in the shared settings.
 * Form_Load copies the settings into the controls, and Command1_Click checks and converts them
 * back, then saves the configuration and closes. Until then the edited preferences stay in the
 * controls, so a cancel drops them. The eBayvars update is separate: it acts at once, whichever
 * way the dialog is closed later.
 */
#include "refresh/ui/ebayprefsform.h"

#include "core/configfile.h"
#include "core/settings.h"
#include "dialogs/ui/modaldialogs.h"
#include "listing/ui/catselectorform.h"
#include "platform/dialogs.h"
#include "platform/textvalues.h"
#include "web/ebayvars.h"
#include "web/webhooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace bm {

namespace ebayprefs_detail {
const char* const kPeriods[] = {"1 Day", "2 Days", "7 Days", "14 Days", "30 Days"};
// The position in this list is the value stored in reservepriceinfo, so the order must not change.
const char* const kReserve[] = {"Never", "When Auction Ends (Slower)", "Every Time an Item Gets a Bid (Slowest)"};
const char* const kServers[] = {"Regular eBay Server", "eBay Canada Server", "eBay UK Server", "eBay Australia Server"};
// Runs parallel to kServers: the code at an index belongs to the server name at the same index,
// "UK" to "eBay UK Server" for example.
const char* const kServerCodes[] = {"", "CA", "UK", "AU"};
// The longest interval config.cfg keeps (a Long of seconds).
constexpr long long kMaxIntervalSeconds = 2147483647LL;

QStringList texts(const char* const* list, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::fromLatin1(list[i]);
    return out;
}

int checkValue(const QCheckBox* box)
{
    return box->isChecked() ? 1 : 0;
}
} // namespace ebayprefs_detail

namespace epd = ebayprefs_detail;

// Only "1" takes the singular; "7" becomes "7 Days". Command1_Click reverses this by keeping the
// first word.
QString refreshperiodtext(const QString& period)
{
    return period == QLatin1String("1") ? QStringLiteral("1 Day") : period + QStringLiteral(" Days");
}

// Turns minutes as typed into seconds, at least 60. Text without a leading number, or with a
// negative one, gives 60; a result too large to store gives -1, which the caller takes as "keep
// the old interval". So "5" gives 300, "0.5" gives 30 and is raised to 60, and "35791395" gives
// -1, as 2147483700 is over the limit.
long long autorefreshsecondsfromtext(const QString& text)
{
    const std::optional<DecimalNumber> minutes = leadingDecimal(text, NumberRule::Plain);
    if (!minutes)
        return 60;
    // Minutes to seconds exactly, rounded once at the end.
    const std::optional<std::int64_t> whole = minutes->times(60, Halves::ToEven);
    // Tested before the upper limit, so that a negative number too large to convert still gives 60
    // and not -1.
    if (minutes->negative)
        return 60;
    if (!whole || *whole > epd::kMaxIntervalSeconds)
        return -1;
    return std::max<long long>(*whole, 60);
}

Ebayprefsform::Ebayprefsform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &Ebayprefsform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Ebayprefsform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Ebayprefsform::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Ebayprefsform::Command4_Click);
    // Connected to clicked, which setChecked does not emit: loading the form, or unticking the box
    // in Command1_Click, does not run Check5_Click.
    connect(Check5, &QCheckBox::clicked, this, &Ebayprefsform::Check5_Click);
    Form_Load();
}

void Ebayprefsform::Form_Load()
{
    const Settings& s = settings();
    Combo1->clear();
    Combo1->addItems(epd::texts(epd::kPeriods, 5));
    // No entry is selected, and the text is set by hand, because the stored period need not be in
    // the list: "5" is shown as "5 Days".
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(refreshperiodtext(s.refreshperiod));
    Combo2->clear();
    Combo2->addItems(epd::texts(epd::kReserve, 3));
    // Any stored value other than 1 or 2 is shown as the first entry, "Never".
    Combo2->setCurrentIndex(s.reservepriceinfo == 1 ? 1 : s.reservepriceinfo == 2 ? 2 : 0);
    Check1->setChecked(s.storeqtyone == 1);
    Text1->setText(QString::number(s.autorefreshinterval / 60));
    Combo3->clear();
    Combo3->addItems(epd::texts(epd::kServers, 4));
    // Stays -1 when the stored code matches no entry; the box is then left without a selection and
    // its text is blanked.
    int server = -1;
    for (int i = 0; i < 4; ++i)
        if (s.ebayserver == QLatin1String(epd::kServerCodes[i]))
            server = i;
    Combo3->setCurrentIndex(server);
    if (server < 0)
        Combo3->setEditText(QString());
    Check4->setChecked(s.viewonselectedserver == 1);
    Check5->setChecked(s.postselectedserver == 1);
    Check2->setChecked(s.adultsigninenabled == 1);
    Check3->setChecked(s.autocheckout == 1);
    Check6->setChecked(s.noinsurancecheckout == 1);
    Label2->setText(QStringLiteral("If you Run Reserve Auctions it is Very Important you Set the Access Reserve Price "
                                   "Setting. \nIf you run eBay Stores it is Very Important that you Set the eBay Store "
                                   "Setting."));
}

void Ebayprefsform::Command1_Click()
{
    // A period whose first word is not a number of days keeps the old period.
    const QString periodText = Combo1->currentText().trimmed();
    // "14 Days" yields "14"; a bare "14" works as well.
    const QString period = periodText.section(QLatin1Char(' '), 0, 0);
    bool periodOk = false;
    const int days = period.toInt(&periodOk);
    if (periodOk && days > 0) {
        setSetting(&Settings::refreshperiod, period);
        if (days == 1)
            msgbox(QStringLiteral("Be sure and refresh data every day or Brindlemark will miss items"), MsgButtons::OkOnly,
                   QStringLiteral("1 Day Refresh Preference Detected"), MsgIcon::Exclamation);
    }
    const QString reserve = Combo2->currentText();
    // Text that equals none of the entries leaves the stored value as it was.
    for (int i = 0; i < 3; ++i)
        if (reserve == QLatin1String(epd::kReserve[i]))
            setSetting(&Settings::reservepriceinfo, static_cast<std::int16_t>(i));
    setSetting(&Settings::storeqtyone, static_cast<std::int16_t>(epd::checkValue(Check1)));
    setSetting(&Settings::refreshprefsset, true);
    setSetting(&Settings::adultsigninenabled, static_cast<std::int16_t>(epd::checkValue(Check2)));
    setSetting(&Settings::autocheckout, static_cast<std::int16_t>(epd::checkValue(Check3)));
    const long long interval = autorefreshsecondsfromtext(Text1->text());
    // Skips the -1 of an interval too large to store; the other results are 60 or more.
    if (interval > 0)
        setSetting(&Settings::autorefreshinterval, static_cast<std::int32_t>(interval));
    QString server;
    // Starts at 1, so the regular server, like any text that matches no entry, leaves the code
    // empty.
    for (int i = 1; i < 4; ++i)
        if (Combo3->currentText() == QLatin1String(epd::kServers[i]))
            server = QString::fromLatin1(epd::kServerCodes[i]);
    setSetting(&Settings::ebayserver, server);
    setSetting(&Settings::viewonselectedserver, epd::checkValue(Check4));
    // Asks only when the option goes from off to on; if it was already on, saving again does not
    // repeat the question. A No unticks the box before it is read below, so 0 is stored while the
    // other preferences are still saved.
    if (Check5->isChecked() && settings().postselectedserver == 0) {
        const MsgResult answer = msgbox(
            QStringLiteral("Posting to other than USA or Canada server will post in currency of Server Selected\n"
                           "Are you sure you want to Post and Relist on Server Selected ?"),
            MsgButtons::YesNo, QStringLiteral("Confirm Post to Server Selected"), MsgIcon::Question);
        if (answer == MsgResult::No)
            Check5->setChecked(false);
    }
    setSetting(&Settings::postselectedserver, static_cast<std::int16_t>(epd::checkValue(Check5)));
    setSetting(&Settings::noinsurancecheckout, static_cast<std::int16_t>(epd::checkValue(Check6)));
    // Comes after the last setSetting, so that the saved configuration includes every change made
    // above.
    saveconfig();
    accept();
}

void Ebayprefsform::Command2_Click()
{
    reject();
}

void Ebayprefsform::Command3_Click()
{
    const int answer = askquestion(QStringLiteral("Update eBayvars Datafile ?"), QStringLiteral("Confirm Download"));
    // Answer 3 opens the help page and ends the command without a download; 1 goes on; anything
    // else ends it.
    if (answer == 3) {
        webOpenVendorPage(QStringLiteral("/Help/ebayvars.htm"));
        return;
    }
    if (answer != 1)
        return;
    setSetting(&Settings::ebayvarsstamp, QString());
    // After a failed download neither the reload nor the success message follows.
    if (!downloadebayvars())
        return;
    loadebayvars();
    msgbox(QStringLiteral("eBayvars Datafile Updated"), MsgButtons::OkOnly, QStringLiteral("eBayvars Data Updated"),
           MsgIcon::Information);
}

void Ebayprefsform::Command4_Click()
{
    webOpenVendorPage(QStringLiteral("/Help/refreshprefs.htm"));
}

// Acts at the click, before Command1_Click stores the option, and is not undone if the dialog is
// then cancelled.
void Ebayprefsform::Check5_Click()
{
    // The category selector shows the categories of the site it was opened for.
    unloadcatselectorform();
}

// A new form is built for each call, so it starts from the current settings and not from edits
// cancelled earlier.
void showebayprefsform()
{
    Ebayprefsform form;
    dialogs().exec(form);
}

} // namespace bm
