#include "webtestenv.h"

#include "platform/clock.h"
#include "core/busyscope.h"
#include "core/version.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "web/updatecheck.h"

#include <QTimeZone>

#include <algorithm>
#include <stdexcept>

using bm::test::ScriptedDialogHost;
using namespace bm;
using namespace bm::webtest;

namespace {

class UpdateCheck : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        const QTimeZone utc(QByteArrayLiteral("UTC"));
        bm::clock().setLocalZone(utc);
        bm::clock().setNow(QDateTime(QDate(2026, 3, 4), QTime(9, 0, 0), utc));
        installServedTable();
        // The installed table is as new as the vendor's: no download during these checks.
        settings().ebayvarsstamp = QStringLiteral("Mar-04-2026 08:00:00");
        sim->setStamp(QStringLiteral("Mar-04-2026 08:00:00"));
        settings().checkupdate = true;
        // The sign-in runs inside a refresh, in the busy state, the Refresh Data button held down.
        disabletoolbar();
        windowstate().toolbar.setPressed(commandkeys::RefreshData, true);
    }
    int updatePageReads() const
    {
        int n = 0;
        for (const auto& r : sim->requests())
            n += r.path == QLatin1String("/update.htm") ? 1 : 0;
        return n;
    }
};

TEST(UpdatePage, ThePublishedVersionFollowsTheMarkerUpToTheNextTag)
{
    const struct { const char* name; QString page; std::optional<QString> version; } cases[] = {
        {"plain", QStringLiteral("<p><strong>Current\r\nVersion is  5.62 </strong>"), QStringLiteral("5.62")},
        {"no marker", QStringLiteral("<p>Current Version is 5.62</p>"), std::nullopt},
        {"marker with a bare line feed", QStringLiteral("<strong>Current\nVersion is 5.62</strong>"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(publishedversion(c.page), c.version);
    }
    // A marker with nothing closing the version is a broken page, not a page without a version.
    EXPECT_THROW(publishedversion(QStringLiteral("<strong>Current\r\nVersion is 5.62")), std::runtime_error);
}

TEST(UpdatePage, VersionsCompareAsTexts)
{
    EXPECT_TRUE(versionisnewer(QStringLiteral("5.62"), QStringLiteral("5.61")));
    EXPECT_TRUE(versionisnewer(QStringLiteral("5.7"), QStringLiteral("5.61")));
    EXPECT_FALSE(versionisnewer(QStringLiteral("5.61"), QStringLiteral("5.61")));
    EXPECT_FALSE(versionisnewer(QStringLiteral("10.0"), QStringLiteral("5.61")));
}

// The notice, leading to the vendor's update page (the site is the test's own).
Failure updateNotice()
{
    return Failure::inMessageBox(QStringLiteral("Please Update your Brindlemark!"), QStringLiteral("Update Available"),
                                 MsgIcon::Exclamation)
        .openingAfter(vendorsite() + QStringLiteral("/update.htm"));
}

// The notice leads to the update page: the page opens when the notice is shown, after it, never
// behind a box the seller has not read yet.
TEST_F(UpdateCheck, ANewerVersionAnswersTheNoticeLeadingToTheUpdatePageAndFailsTheSignIn)
{
    for (const QString& version : {QStringLiteral("5.62"), QStringLiteral("5.7")}) {
        SCOPED_TRACE(version.toStdString());
        settings().updatecheckdate.clear();
        opened.clear();
        sim->setUpdateVersion(version);
        ScriptedDialogHost host;   // the notice comes back for the sign-in's command to show
        const std::optional<Failure> notice = checkforupdate();
        EXPECT_TRUE(opened.empty()) << "the update page opened before its notice was shown";
        ASSERT_EQ(notice, updateNotice());
        EXPECT_TRUE(g().inetdone);
        EXPECT_TRUE(g().dialogcancelled);
        // The busy state is ended, so that the toolbar is usable again.
        EXPECT_FALSE(windowstate().busy.isBusy());
        EXPECT_TRUE(windowstate().toolbar.isEnabled(commandkeys::RefreshData));
        EXPECT_FALSE(windowstate().toolbar.isPressed(commandkeys::RefreshData));
        disabletoolbar();
        windowstate().toolbar.setPressed(commandkeys::RefreshData, true);
        host.expectMessage("Update Available", "Please Update your Brindlemark!", MsgResult::Ok);
        showFailure(*notice);
        EXPECT_EQ(host.pending(), 0);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_TRUE(opened[0].endsWith(QLatin1String("/update.htm")));
        EXPECT_EQ(settings().updatecheckdate, QStringLiteral("Mar-04-2026"));
    }
}

TEST_F(UpdateCheck, TheSameOrAnOlderVersionPassesSilently)
{
    for (const QString& version : {kProgramVersion.toString(), QStringLiteral("10.0")}) {
        SCOPED_TRACE(version.toStdString());
        settings().updatecheckdate.clear();
        sim->setUpdateVersion(version);
        EXPECT_EQ(checkforupdate(), std::nullopt);
        EXPECT_TRUE(opened.empty());
    }
}

TEST_F(UpdateCheck, TheOptionOffRecordsTheDayAndReadsNoPage)
{
    settings().checkupdate = false;
    EXPECT_EQ(checkforupdate(), std::nullopt);
    EXPECT_EQ(settings().updatecheckdate, QStringLiteral("Mar-04-2026"));
    EXPECT_EQ(updatePageReads(), 0);
    // The table check ran: the vendor's stamp was asked.
    bool stampAsked = false;
    for (const auto& r : sim->requests())
        stampAsked = stampAsked || r.path == QLatin1String("/needvars.cfg");
    EXPECT_TRUE(stampAsked);
    const auto saved = savedSettings();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->updatecheckdate, QStringLiteral("Mar-04-2026"));
}

TEST_F(UpdateCheck, ARunningAutoRefreshIsSwitchedOffEvenWithoutAnUpdate)
{
    sim->setUpdateVersion(kProgramVersion.toString());
    g().autorefreshon = true;
    windowstate().toolbar.setPressed(commandkeys::AutoRefresh, true);
    EXPECT_EQ(checkforupdate(), std::nullopt);
    EXPECT_FALSE(g().autorefreshon);
    EXPECT_FALSE(windowstate().toolbar.isPressed(commandkeys::AutoRefresh));
    // Without an update the refresh goes on: it is still busy.
    EXPECT_TRUE(windowstate().busy.isBusy());
}

TEST_F(UpdateCheck, TheSecondSignInOfTheDayReadsNoPageAndSucceeds)
{
    sim->setUpdateVersion(QStringLiteral("5.62"));
    EXPECT_EQ(checkforupdate(), updateNotice());
    EXPECT_EQ(checkforupdate(), std::nullopt);
    EXPECT_EQ(updatePageReads(), 1);
    // The next day checks again.
    bm::clock().advance(24 * 3600);
    EXPECT_EQ(checkforupdate(), updateNotice());
    EXPECT_EQ(updatePageReads(), 2);
}

TEST_F(UpdateCheck, AnUnreadablePageLeavesTheCheckDueWithoutAMessage)
{
    sim->setPageMode(QStringLiteral("/update.htm"), sim::PageMode::Missing);
    EXPECT_EQ(checkforupdate(), std::nullopt);
    EXPECT_TRUE(settings().updatecheckdate.isEmpty());
    EXPECT_TRUE(g().inetdone);
}

TEST_F(UpdateCheck, WithoutAnyTableToBeHadTheProgramEndsAndNoUpdatePageIsRead)
{
    clearebayvars();
    QFile::remove(ebayvarsPath());
    settings().ebayvarsstamp.clear();
    sim->setPageMode(QStringLiteral("/ebayvars3.dat"), sim::PageMode::Missing);
    ScriptedDialogHost host;
    host.expectMessage("Error Downloading ebayvars3.dat", "Unable to Download ebayvars3.dat", MsgResult::Ok);
    EXPECT_EQ(checkforupdate(), std::nullopt);
    EXPECT_EQ(calls(), (QStringList{"saveBeforeExit", "endProgram"}));
    EXPECT_EQ(updatePageReads(), 0);
}

TEST_F(UpdateCheck, APageWhoseMarkerHasNoClosingTagLeavesTheCheckDue)
{
    // The vendor's pages come from the simulator's raw page, which serves these bytes at any path.
    const QByteArray page = "<p><strong>Current\r\nVersion is 5.62";
    setSiteAddressesForTests(sim->baseUrl() + QStringLiteral("/sim/bytes?hex=") + QString::fromLatin1(page.toHex())
                                 + QStringLiteral("&path="),
                             sim->baseUrl());
    EXPECT_EQ(checkforupdate(), std::nullopt);
    EXPECT_TRUE(settings().updatecheckdate.isEmpty()) << "the next sign-in checks again";
    bool readTheUpdatePage = false;
    for (const auto& r : sim->requests())
        readTheUpdatePage = readTheUpdatePage || r.path.endsWith(QLatin1String("&path=/update.htm"));
    EXPECT_TRUE(readTheUpdatePage);
}

TEST_F(UpdateCheck, APageWithoutTheMarkerCountsTheDayAsDone)
{
    sim->setPageMode(QStringLiteral("/update.htm"), sim::PageMode::Garbage);
    EXPECT_EQ(checkforupdate(), std::nullopt);
    EXPECT_EQ(settings().updatecheckdate, QStringLiteral("Mar-04-2026"));
}

} // namespace
