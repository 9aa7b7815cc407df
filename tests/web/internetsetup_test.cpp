/*
 * Checks the internet connection preferences, first as plain values and then through their window.
 * The value tests copy the current settings, change a few fields and apply the copy, then look at
 * the live settings, the request controls, the change notices and the saved copy. The window test
 * scripts what the seller does in the dialog before opening it, since the script must be waiting
 * when the dialog appears.
 */
#include "webtestenv.h"

#include "support/controls.h"
#include "web/ui/internetsetupform.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using bm::test::control;
using bm::test::ScriptedDialogHost;
using namespace bm;
using namespace bm::webtest;

namespace {

class InternetSetup : public WebTest
{
};

TEST_F(InternetSetup, ApplyReadsTheTimeoutAsALeadingNumberAndKeepsAtLeastFiveSeconds)
{
    // Reading comes first and the minimum after it: "1,250" stops at the comma, reads as 1 and is
    // raised to 5, while "7.6" is rounded to 8.
    const struct { const char* name; QString typed; int stored;
    } cases[] = {
        {"below the minimum", QStringLiteral("3"), 5},
        {"rounded up", QStringLiteral("7.6"), 8},
        {"not a number", QStringLiteral("abc"), 5},
        {"empty", QString(), 5},
        {"number then text", QStringLiteral("45 sec"), 45},
        {"a half goes to even", QStringLiteral("12.5"), 12},
        {"the largest", QStringLiteral("32767"), 32767},
        // typed text is read by the plain rule: no currency sign, no thousands commas
        {"a dollar sign holds no number", QStringLiteral("$45"), 5},
        {"a comma ends the number", QStringLiteral("1,250"), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InternetSetupValues values = internetSetupFromSettings();
        values.timeoutText = c.typed;
        EXPECT_TRUE(applyInternetSetup(values));
        EXPECT_EQ(settings().inettimeout, c.stored);
        EXPECT_EQ(getnetform().Inet1->RequestTimeout(), c.stored);
        // Inet4 keeps its 240 whatever is typed; of the two controls only Inet1 follows the
        // setting.
        EXPECT_EQ(getnetform().Inet4->RequestTimeout(), 240);
        const auto saved = savedSettings();
        // Stops the test here, because the next check dereferences the saved copy.
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->inettimeout, c.stored);
    }
}

TEST_F(InternetSetup, ApplyTellsWhoFollowsTheSettingsWhichOnesChanged)
{
    settings().inetaccesstype = 1;
    settings().inettimeout = 60;
    settings().sellerlistchunk = 200;
    QStringList changed;
    // Declared after the list, so destroyed before it: the connection ends while the list its
    // lambda refers to still exists.
    QObject receiver;
    QObject::connect(&settingChanges(), &SettingsNotifier::changed, &receiver,
                     [&](const QString& member) { changed << member; });
    InternetSetupValues values = internetSetupFromSettings();
    values.timeoutText = QStringLiteral("90");
    EXPECT_TRUE(applyInternetSetup(values));
    // The whole list is compared, so a second notice for the same setting fails as well.
    EXPECT_EQ(changed, QStringList{QStringLiteral("inettimeout")}) << "unchanged settings are not announced";
}

TEST_F(InternetSetup, ATimeoutAboveWhatTheSettingHoldsIsRefusedAndNothingChanges)
{
    settings().inettimeout = 60;
    InternetSetupValues values = internetSetupFromSettings();
    values.timeoutText = QStringLiteral("40000");
    // A valid change beside the refused timeout: if the values were applied in part, the access
    // type would no longer be 1.
    values.defaultAccess = true;
    ScriptedDialogHost host;
    host.expectMessage("Internet Connection Preferences", bm::test::containing(QStringLiteral("32767")), MsgResult::Ok);
    EXPECT_FALSE(applyInternetSetup(values));
    EXPECT_EQ(settings().inettimeout, 60);
    EXPECT_EQ(settings().inetaccesstype, 1);
    // The refusal comes before any save, so there is still no saved copy.
    EXPECT_FALSE(savedSettings());
}

TEST_F(InternetSetup, TheWindowShowsTheSettingsAndApplyStoresTheChoices)
{
    settings().inetaccesstype = 7;   // anything but 0 or 1 shows "Default"
    settings().inettimeout = 60;
    settings().sellerlistchunk = 150; // not an entry: none selected, kept on Apply
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("Internetsetupform"), [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Internet Connection Preferences"));
        EXPECT_TRUE(control<QRadioButton>(dialog, "Option1").isChecked());
        EXPECT_EQ(control<QLineEdit>(dialog, "Text1").text(), QStringLiteral("60"));
        EXPECT_EQ(control<QComboBox>(dialog, "Combo1").count(), 3);
        EXPECT_EQ(control<QComboBox>(dialog, "Combo1").currentIndex(), -1);
        control<QRadioButton>(dialog, "Option2").setChecked(true);
        control<QLineEdit>(dialog, "Text1").setText(QStringLiteral("30"));
        control<QPushButton>(dialog, "Command1").click();
        return dialog.result();
    });
    showInternetsetupform();
    EXPECT_EQ(settings().inetaccesstype, 1);
    EXPECT_EQ(settings().inettimeout, 30);
    EXPECT_EQ(settings().sellerlistchunk, 150);

    // The second opening must show the access type stored by the first, then change two choices so
    // that Cancel has something to discard.
    host.expectDialog(QStringLiteral("Internetsetupform"), [](QDialog& dialog) {
        EXPECT_TRUE(control<QRadioButton>(dialog, "Option2").isChecked());
        control<QComboBox>(dialog, "Combo1").setCurrentIndex(0);
        control<QRadioButton>(dialog, "Option1").setChecked(true);
        // Help leaves the window open, so Cancel can still be clicked after it.
        control<QPushButton>(dialog, "Command3").click();
        control<QPushButton>(dialog, "Command2").click();
        return dialog.result();
    });
    showInternetsetupform();
    EXPECT_EQ(settings().inetaccesstype, 1);   // Cancel changed nothing
    EXPECT_EQ(settings().sellerlistchunk, 150);
    // Exactly one page over both openings, on the simulated site.
    EXPECT_EQ(opened, (std::vector<QString>{sim->baseUrl() + QStringLiteral("/Help/Internetsettings.htm")}));
}

} // namespace
