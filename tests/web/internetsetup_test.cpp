#include "webtestenv.h"

#include "web/internetsetupform.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using bm::test::ScriptedDialogHost;
using namespace bm;
using namespace bm::webtest;

namespace {

class InternetSetup : public WebTest
{
};

TEST_F(InternetSetup, ApplyReadsTheTimeoutAsALeadingNumberAndKeepsAtLeastFiveSeconds)
{
    const struct { const char* name; QString typed; int stored; } cases[] = {
        {"below the minimum", QStringLiteral("3"), 5},     {"rounded up", QStringLiteral("7.6"), 8},
        {"not a number", QStringLiteral("abc"), 5},         {"empty", QString(), 5},
        {"number then text", QStringLiteral("45 sec"), 45}, {"a half goes to even", QStringLiteral("12.5"), 12},
        {"the largest", QStringLiteral("32767"), 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InternetSetupValues values = internetSetupFromSettings();
        values.timeoutText = c.typed;
        EXPECT_TRUE(applyInternetSetup(values));
        EXPECT_EQ(settings().inettimeout, c.stored);
        EXPECT_EQ(getnetform().Inet1->RequestTimeout(), c.stored);
        EXPECT_EQ(getnetform().Inet4->RequestTimeout(), 240);
        const auto saved = savedSettings();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->inettimeout, c.stored);
    }
}

TEST_F(InternetSetup, ATimeoutAboveWhatTheSettingHoldsIsRefusedAndNothingChanges)
{
    settings().inettimeout = 60;
    InternetSetupValues values = internetSetupFromSettings();
    values.timeoutText = QStringLiteral("40000");
    values.defaultAccess = true;
    ScriptedDialogHost host;
    host.expectMessage("Internet Connection Preferences", bm::test::containing(QStringLiteral("32767")), MsgResult::Ok);
    EXPECT_FALSE(applyInternetSetup(values));
    EXPECT_EQ(settings().inettimeout, 60);
    EXPECT_EQ(settings().inetaccesstype, 1);
    EXPECT_FALSE(savedSettings());
}

TEST_F(InternetSetup, TheWindowShowsTheSettingsAndApplyStoresTheChoices)
{
    settings().inetaccesstype = 7;   // anything but 0 or 1 shows "Default"
    settings().inettimeout = 60;
    settings().sellerlistchunk = 150; // not an entry: none selected, kept on Apply
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("Internetsetupform"), [](QDialog& dialog) {
        auto& form = static_cast<Internetsetupform&>(dialog);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Internet Connection Preferences"));
        EXPECT_TRUE(form.Option1->isChecked());
        EXPECT_EQ(form.Text1->text(), QStringLiteral("60"));
        EXPECT_EQ(form.Combo1->count(), 3);
        EXPECT_EQ(form.Combo1->currentIndex(), -1);
        form.Option2->setChecked(true);
        form.Text1->setText(QStringLiteral("30"));
        form.Command1->click();
        return form.result();
    });
    showInternetsetupform();
    EXPECT_EQ(settings().inetaccesstype, 1);
    EXPECT_EQ(settings().inettimeout, 30);
    EXPECT_EQ(settings().sellerlistchunk, 150);

    host.expectDialog(QStringLiteral("Internetsetupform"), [](QDialog& dialog) {
        auto& form = static_cast<Internetsetupform&>(dialog);
        EXPECT_TRUE(form.Option2->isChecked());
        form.Combo1->setCurrentIndex(0);
        form.Option1->setChecked(true);
        form.Command3->click();
        form.Command2->click();
        return form.result();
    });
    showInternetsetupform();
    EXPECT_EQ(settings().inetaccesstype, 1);   // Cancel changed nothing
    EXPECT_EQ(settings().sellerlistchunk, 150);
    EXPECT_EQ(opened, (std::vector<QString>{sim->baseUrl() + QStringLiteral("/Help/Internetsettings.htm")}));
}

} // namespace
