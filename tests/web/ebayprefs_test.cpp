/*
 * Opens the eBay refresh preferences window under a scripted dialog host and checks what its
 * buttons leave in the settings. The window tests go through one helper that queues the script for
 * the window, then the questions expected meanwhile, and opens the window last, because
 * expectations must stand before the call that meets them. The settings are shared program state:
 * a test sets them before opening and reads them afterwards, once after a reset and a reload from
 * the config. The conversion of typed text to seconds is tested without the window.
 */
#include "webtestenv.h"

#include "support/controls.h"
#include "listing/ui/catselectorform.h"
#include "refresh/ui/ebayprefsform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using bm::test::containing;
using bm::test::control;
using bm::test::ScriptedDialogHost;
using namespace bm;
using namespace bm::webtest;

namespace bm::ebayprefs_test {

class EbayPrefs : public WebTest
{
protected:
    // Opens the window, lets `act` change it, and presses `button`; `then` expects what the window
    // asks or tells meanwhile.
    void openAndPress(const std::function<void(QDialog&)>& act, const char* button = "Command1",
                      const std::function<void()>& then = {})
    {
        // Queued before showebayprefsform, which is what opens the window and so runs the script.
        // The script holds a copy of act but only the pointer button, so callers pass string
        // literals.
        host.expectDialog(QStringLiteral("Ebayprefsform"), [act, button](QDialog& dialog) {
            act(dialog);
            control<QPushButton>(dialog, button).click();
            return dialog.result();
        });
        // An empty std::function throws when called, so a test that expects no question may leave
        // `then` out.
        if (then)
            then();
        showebayprefsform();
    }
    // A member rather than a local of openAndPress, so one test can open the window several times
    // against the same host.
    ScriptedDialogHost host;
};

TEST_F(EbayPrefs, TheWindowShowsTheSettingsAndApplySavesThemForTheNextStart)
{
    settings().refreshperiod = QStringLiteral("1");
    settings().reservepriceinfo = 7;   // an unknown value shows "Never"
    // Stored in seconds but shown in minutes: 600 / 60 is the "10" expected in Text1, and the 2.5
    // typed below comes back as 150.
    settings().autorefreshinterval = 600;
    settings().ebayserver = QStringLiteral("UK");
    settings().autocheckout = 1;
    openAndPress([](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("eBay Refresh Preferences"));
        EXPECT_EQ(control<QComboBox>(dialog, "Combo1").currentText(), QStringLiteral("1 Day"));
        EXPECT_EQ(control<QComboBox>(dialog, "Combo2").currentText(), QStringLiteral("Never"));
        EXPECT_EQ(control<QLineEdit>(dialog, "Text1").text(), QStringLiteral("10"));
        EXPECT_EQ(control<QComboBox>(dialog, "Combo3").currentText(), QStringLiteral("eBay UK Server"));
        EXPECT_TRUE(control<QCheckBox>(dialog, "Check3").isChecked());
        EXPECT_TRUE(control<QLabel>(dialog, "Label2").text().startsWith(QLatin1String("If you Run Reserve Auctions")));
        // Typed, not picked from the list: the stored value is "14", the number without its unit.
        control<QComboBox>(dialog, "Combo1").setEditText(QStringLiteral("14 Days"));
        control<QComboBox>(dialog, "Combo2").setCurrentIndex(2);
        control<QCheckBox>(dialog, "Check1").setChecked(true);
        control<QLineEdit>(dialog, "Text1").setText(QStringLiteral("2.5"));
        control<QComboBox>(dialog, "Combo3").setCurrentIndex(1);
        control<QCheckBox>(dialog, "Check2").setChecked(true);
        control<QCheckBox>(dialog, "Check3").setChecked(false);
        control<QCheckBox>(dialog, "Check6").setChecked(true);
    });
    // Wipes the values in memory first, so what is checked below has to come from the saved config
    // and not from what Apply left in memory.
    resetSettings();
    loadconfig();
    EXPECT_EQ(settings().refreshperiod, QStringLiteral("14"));
    EXPECT_EQ(settings().reservepriceinfo, 2);
    EXPECT_EQ(settings().storeqtyone, 1);
    EXPECT_EQ(settings().autorefreshinterval, 150);
    EXPECT_EQ(settings().ebayserver, QStringLiteral("CA"));
    EXPECT_EQ(settings().adultsigninenabled, 1);
    EXPECT_EQ(settings().autocheckout, 0);
    EXPECT_EQ(settings().noinsurancecheckout, 1);
    EXPECT_TRUE(settings().refreshprefsset);

    // Cancel writes nothing.
    openAndPress([](QDialog& dialog) { control<QCheckBox>(dialog, "Check1").setChecked(false); }, "Command2");
    EXPECT_EQ(settings().storeqtyone, 1);
}

TEST_F(EbayPrefs, TheIntervalIsAWholeNumberOfSecondsAndAtLeastAMinute)
{
    // Typed minutes become seconds with a floor of 60: 2.5 gives 150, while 0.5 would be 30 and is
    // raised to 60. "15 min" counts by its leading number, text without a number ends at the
    // floor, and a figure far too large gives -1.
    const struct {
        const char* typed;
        long long seconds;
    } cases[] = {{"0", 60}, {"abc", 60}, {"", 60}, {"2.5", 150}, {"0.5", 60}, {"15 min", 900},
                 {"-5", 60}, {"99999999999", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(autorefreshsecondsfromtext(QString::fromUtf8(c.typed)), c.seconds) << c.typed;
}

TEST_F(EbayPrefs, OneDayWarnsAndAnUnknownServerIsSavedAsTheRegularOne)
{
    settings().ebayserver = QStringLiteral("DE");
    openAndPress(
        [](QDialog& dialog) {
            // "DE" is not among the listed servers, so nothing is selected, and Apply then does
            // not keep the unknown code.
            EXPECT_EQ(control<QComboBox>(dialog, "Combo3").currentIndex(), -1);
            control<QComboBox>(dialog, "Combo1").setCurrentIndex(0);
        },
        "Command1",
        [this] {
            host.expectMessage("1 Day Refresh Preference Detected",
                               "Be sure and refresh data every day or Brindlemark will miss items", MsgResult::Ok);
        });
    EXPECT_EQ(settings().refreshperiod, QStringLiteral("1"));
    EXPECT_EQ(settings().ebayserver, QString());
}

TEST_F(EbayPrefs, PostingToTheSelectedServerIsConfirmedTheFirstTimeOnly)
{
    // A category selector open for the site the setting leaves.
    loadcatselectorform();
    // Asserted because the later check that the selector was closed would mean nothing if it had
    // never been open.
    ASSERT_NE(catselectorformloaded(), nullptr);
    // click() emits clicked as a seller's press does; setChecked would emit only the toggled
    // signal.
    openAndPress([](QDialog& dialog) { control<QCheckBox>(dialog, "Check5").click(); }, "Command1", [this] {
        host.expectMessage("Confirm Post to Server Selected", containing("Are you sure"), MsgResult::No);
    });
    // Answering No leaves the setting at 0 although the box was ticked and Apply pressed, so the
    // next opening asks again.
    EXPECT_EQ(settings().postselectedserver, 0);
    EXPECT_EQ(catselectorformloaded(), nullptr) << "the selector is closed";

    openAndPress([](QDialog& dialog) { control<QCheckBox>(dialog, "Check5").click(); }, "Command1", [this] {
        host.expectMessage("Confirm Post to Server Selected", containing("Are you sure"), MsgResult::Yes);
    });
    EXPECT_EQ(settings().postselectedserver, 1);

    // Set already: no question.
    openAndPress([](QDialog&) {});
    EXPECT_EQ(settings().postselectedserver, 1);
}

TEST_F(EbayPrefs, UpdateAsksThenDownloadsTheTableAfresh)
{
    installServedTable();
    settings().ebayvarsstamp = QStringLiteral("old stamp");
    // `button` answers the question box the window opens.
    const auto expectQuestion = [this](const char* button) {
        host.expectDialog(QStringLiteral("questionform"), [button](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Confirm Download"));
            EXPECT_EQ(control<QLabel>(d, "Label1").text(), QStringLiteral("Update eBayvars Datafile ?"));
            control<QPushButton>(d, button).click();
            return d.result();
        });
    };
    // Two windows share this button name: the inner Command2 answers No in the question box, the
    // outer one closes the preferences without applying.
    openAndPress([](QDialog& dialog) { control<QPushButton>(dialog, "Command3").click(); }, "Command2",
                 [&] { expectQuestion("Command2"); });
    EXPECT_EQ(settings().ebayvarsstamp, QStringLiteral("old stamp")) << "No leaves the table alone";

    openAndPress([](QDialog& dialog) { control<QPushButton>(dialog, "Command3").click(); }, "Command2", [&] {
        expectQuestion("Command1");
        host.expectMessage("eBayvars Data Updated", "eBayvars Datafile Updated", MsgResult::Ok);
    });
    EXPECT_FALSE(getebayvar(QStringLiteral("sellerlist_url_chunks"), 1).isEmpty());
}

} // namespace bm::ebayprefs_test
