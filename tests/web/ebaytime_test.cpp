/*
 * Tests checkebaytime against a simulated eBay whose clock, site offsets and page faults each test
 * sets. The fixture installs the served table and makes the program's eBay clock equal to the
 * computer's clock, so both times can be written in the same terms. The check looks up its key in
 * the table, reads eBay's time from the simulated page and leaves the hour differences in
 * webg().dateparsehouroffset and webg().siteoffsethours. Its result says whether the sign-in may
 * go on, while calls() records whether the program was also told to save and end.
 */
#include "webtestenv.h"

#include "platform/clock.h"
#include "platform/textvalues.h"
#include "web/ebaytime.h"

#include <QFile>
#include <QTimeZone>

using bm::test::ScriptedDialogHost;
using namespace bm;
using namespace bm::webtest;

namespace {

class EbayTime : public WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        installServedTable();
        bm::clock().setLocalZone(QTimeZone(QByteArrayLiteral("UTC")));
        g().ebayhouroffset = 0;
    }
    static QDateTime at(int y, int m, int d, int h, int min)
    {
        return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
    }
    // The program's eBay clock reads `text` now: the computer's clock in a zone eBay's time equals.
    static void setOurClock(const QString& text)
    {
        // A failed ASSERT here returns from this helper alone: the test is marked failed, but its
        // body runs on with the clock it had before.
        const auto when = parseDateTimeText(text);
        ASSERT_TRUE(when);
        bm::clock().setNow(QDateTime(when->date(), when->time(), QTimeZone(QByteArrayLiteral("UTC"))));
    }
};

TEST_F(EbayTime, TheUsSiteShowsEbaysTimeAndUsesNoOffset)
{
    sim->setEbayTime(at(2005, 12, 10, 10, 0));
    setOurClock(QStringLiteral("Dec-10-2005 10:02:00"));
    // Starting from 5 proves that the check writes the 0 itself. The clocks differ by two minutes,
    // so the panel's 10:00 can only have come from eBay's page, not from our 10:02.
    webg().dateparsehouroffset = 5;
    EXPECT_TRUE(checkebaytime());
    EXPECT_EQ(webg().dateparsehouroffset, 0);
    EXPECT_EQ(webg().siteoffsethours, 0);
    EXPECT_EQ(panel2(), QStringLiteral("Dec-10-05 10:00"));
    EXPECT_EQ(statusTexts.front(), QStringLiteral("Checking eBay Time..."));
    EXPECT_EQ(statusLine(), QString());
    EXPECT_EQ(progressValue(), 0);
    QFile dump(troubleshootingPath(QStringLiteral("ebaytime.htm")));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    EXPECT_TRUE(dump.readAll().contains("<TD>The official eBay Time is:</TD><TD><B>Saturday Dec-10-2005 10:00:00</B>"));
    EXPECT_TRUE(calls().isEmpty());
}

TEST_F(EbayTime, ASitesLocalTimeGivesTheHourOffsets)
{
    // An offset is eBay's hour minus the site's hour: for the UK, 10 - 18 = -8. Viewing in the
    // site's own time zeroes the date offset but leaves the site offset at -8. For Australia 10:00
    // plus 19 hours is 05:00 the next day, and the result must be -19, not the +5 that the bare
    // clock hours would give.
    const struct { const char* name; const char* server; int siteHours; int view; int dateOffset; int siteOffset; } cases[] = {
        {"UK, 18:00 against 10:00", "UK", 8, 0, -8, -8},
        {"UK viewed in its own time", "UK", 8, 1, 0, -8},
        {"Canada", "CA", 3, 0, -3, -3},
        {"Australia, the next day", "AU", 19, 0, -19, -19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim->setEbayTime(at(2005, 12, 10, 10, 0));
        sim->setSiteOffset(QLatin1String(c.server), c.siteHours);
        settings().ebayserver = QLatin1String(c.server);
        settings().viewonselectedserver = c.view;
        setOurClock(QStringLiteral("Dec-10-2005 10:00:00"));
        EXPECT_TRUE(checkebaytime());
        EXPECT_EQ(webg().dateparsehouroffset, c.dateOffset);
        EXPECT_EQ(webg().siteoffsethours, c.siteOffset);
    }
}

TEST_F(EbayTime, AClockMoreThanOneCalendarDayOffEndsTheProgram)
{
    // The limit counts calendar dates, not elapsed hours. From 23:50 on the 10th to 00:10 on the
    // 12th is only 24 h 20 min but two dates, so the program ends; from 00:10 on the 10th to 23:50
    // on the 11th is 47 h 40 min but one date, so it goes on. The last case has our clock behind,
    // so the sign of the gap must not matter.
    const struct { const char* name; QDateTime ebay; QString ours; bool ends; } cases[] = {
        {"20 minutes over a day, two calendar days", at(2005, 12, 10, 23, 50), QStringLiteral("Dec-12-2005 00:10:00"), true},
        {"almost two days, one calendar day", at(2005, 12, 10, 0, 10), QStringLiteral("Dec-11-2005 23:50:00"), false},
        {"our clock two days behind", at(2005, 12, 12, 0, 0), QStringLiteral("Dec-10-2005 23:00:00"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the record and the ending flag are cleared to keep an
        // ending case from affecting the next one.
        calls().clear();
        webg().programending = false;
        sim->setEbayTime(c.ebay);
        setOurClock(c.ours);
        ScriptedDialogHost host;
        if (c.ends)
            host.expectMessage("System Time Inaccurate",
                               "Your System Clock/Calendar is Off by more than 24 Hours!\r\n"
                               "Please Set your System Time & Date and ReStart",
                               MsgResult::Ok);
        EXPECT_EQ(checkebaytime(), !c.ends);
        // The order is part of the check: settings are saved before the program is ended.
        EXPECT_EQ(calls(), c.ends ? (QStringList{"saveBeforeExit", "endProgram"}) : QStringList());
    }
}

TEST_F(EbayTime, AnUnreadableTimePageChangesOnlyTheDateOffsetAndTheSignInGoesOn)
{
    for (const BrokenPage& c : kBrokenPages) {
        SCOPED_TRACE(c.name);
        sim->setPageMode(QStringLiteral("/aw-cgi/eBayISAPI.dll"), c.mode);
        // Two different non-zero values tell a reset from an untouched field: the date offset must
        // fall to 0 while the site offset keeps its 7.
        webg().dateparsehouroffset = 4;
        webg().siteoffsethours = 7;
        statusTexts.clear();
        EXPECT_TRUE(checkebaytime());
        EXPECT_EQ(webg().dateparsehouroffset, 0);
        EXPECT_EQ(webg().siteoffsethours, 7);
        EXPECT_EQ(statusLine(), QString());
        EXPECT_TRUE(calls().isEmpty());
    }
}

TEST_F(EbayTime, AProgramLeftRunningForDaysComparesEbaysTimeNow)
{
    // The eBay clock was set at start-up, three days ago; the computer's clock has gone on since.
    setOurClock(QStringLiteral("Dec-07-2005 09:00:00"));
    updateebayclock();
    g().ebayhouroffset = -8;
    // 18:00 with the offset of -8 is 10:00 on Dec-10, the same as eBay's time. Had the check used
    // the clock text stored on Dec-07, the dates would be three days apart and the program would
    // end.
    bm::clock().setNow(QDateTime(QDate(2005, 12, 10), QTime(18, 0), QTimeZone(QByteArrayLiteral("UTC"))));
    sim->setEbayTime(at(2005, 12, 10, 10, 0));
    EXPECT_TRUE(checkebaytime());
    EXPECT_TRUE(calls().isEmpty());
    EXPECT_EQ(webg().ebayclock, QStringLiteral("Dec-10-2005 10:00:00"));
}

TEST_F(EbayTime, ATableWithoutTheTimeKeyStopsTheSignInOnceAndTheProgramGoesOn)
{
    installTable(QStringLiteral("key\t\t\t\t\t\nsigninurl\tx\t\t\t\t\n"));
    settings().ebayserver = QStringLiteral("UK");
    sim->setPageMode(QStringLiteral("/ebayvars3.dat"), sim::PageMode::Missing);
    sim->setPageMode(QStringLiteral("/needvars.cfg"), sim::PageMode::Missing);
    webg().dateparsehouroffset = 4;
    ScriptedDialogHost host;
    host.expectMessage("Error Downloading ebayvars3.dat", "Unable to Download ebayvars3.dat", MsgResult::Ok);
    host.expectMessage("Variable Not Found", "\"time_ebay\" Variable Missing from ebayvars3.dat", MsgResult::Ok);
    // A failed look-up throws EbayVarsStop, but here the caller must see a plain false; an
    // exception leaving checkebaytime would fail the test.
    EXPECT_FALSE(checkebaytime()) << "the sign-in that asked stops";
    int downloads = 0;
    for (const auto& r : sim->requests())
        downloads += r.path == QLatin1String("/ebayvars3.dat") ? 1 : 0;
    EXPECT_EQ(downloads, 2) << "one forced download, its two attempts";
    EXPECT_EQ(opened, (std::vector<QString>{sim->baseUrl() + QStringLiteral("/eBayvars.htm")}));
    EXPECT_TRUE(calls().isEmpty()) << "the program goes on";
    // The date offset drops from 4 to 0 even though no time was read, and the status line and
    // progress bar are cleared on this early way out too.
    EXPECT_EQ(webg().dateparsehouroffset, 0);
    EXPECT_EQ(statusLine(), QString());
    EXPECT_EQ(progressValue(), 0);
}

TEST_F(EbayTime, ATimeKeyTheTableCannotUseWhileTheVendorIsDownStopsTheSignIn)
{
    // More rows than a marker list holds: the page reader forces a download, which cannot be had.
    QString tsv = QStringLiteral("key\t\t\t\t\t\n");
    for (int i = 1; i <= 26; ++i)
        tsv += QStringLiteral("time_ebay\tm%1\t\t\t\t\n").arg(i);
    installTable(tsv);
    sim->setPageMode(QStringLiteral("/ebayvars3.dat"), sim::PageMode::Missing);
    sim->setPageMode(QStringLiteral("/needvars.cfg"), sim::PageMode::Missing);
    ScriptedDialogHost host;
    // Only the download message is expected, because the key does exist in the table; "Variable
    // Not Found" belongs to keys with no row.
    host.expectMessage("Error Downloading ebayvars3.dat", "Unable to Download ebayvars3.dat", MsgResult::Ok);
    EXPECT_FALSE(checkebaytime()) << "the seller was told the table cannot be had: the sign-in stops";
    EXPECT_EQ(opened, (std::vector<QString>{sim->baseUrl() + QStringLiteral("/eBayvars.htm")}));
    EXPECT_TRUE(calls().isEmpty()) << "the program goes on";
    EXPECT_EQ(webg().dateparsehouroffset, 0);
}

TEST_F(EbayTime, HourBoundariesCountWholeHoursOfTheClock)
{
    // The result is the second time minus the first, counted in changes of the clock hour: 10:59
    // to 11:00 is one minute but counts 1, while 10:00 to 10:59 counts 0.
    EXPECT_EQ(hourBoundaries(at(2005, 12, 10, 18, 0), at(2005, 12, 10, 10, 0)), -8);
    EXPECT_EQ(hourBoundaries(at(2005, 12, 10, 10, 59), at(2005, 12, 10, 11, 0)), 1);
    EXPECT_EQ(hourBoundaries(at(2005, 12, 10, 10, 0), at(2005, 12, 10, 10, 59)), 0);
}

} // namespace
