#include "webtestenv.h"

#include "web/ebaytime.h"

#include <QFile>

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
    }
    static QDateTime at(int y, int m, int d, int h, int min)
    {
        return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
    }
};

TEST_F(EbayTime, TheUsSiteShowsEbaysTimeAndUsesNoOffset)
{
    sim->setEbayTime(at(2005, 12, 10, 10, 0));
    webg().ebayclock = QStringLiteral("Dec-10-2005 10:02:00");
    webg().dateparsehouroffset = 5;
    EXPECT_TRUE(checkebaytime());
    EXPECT_EQ(webg().dateparsehouroffset, 0);
    EXPECT_EQ(webg().siteoffsethours, 0);
    EXPECT_EQ(panel2, QStringLiteral("Dec-10-05 10:00"));
    EXPECT_EQ(statusTexts.front(), QStringLiteral("Checking eBay Time..."));
    EXPECT_EQ(statusTexts.back(), QString());
    EXPECT_EQ(progress.back(), 0);
    QFile dump(troubleshootingPath(QStringLiteral("ebaytime.htm")));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    EXPECT_TRUE(dump.readAll().contains("<TD>The official eBay Time is:</TD><TD><B>Saturday Dec-10-2005 10:00:00</B>"));
    EXPECT_TRUE(events.empty());
}

TEST_F(EbayTime, ASitesLocalTimeGivesTheHourOffsets)
{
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
        webg().ebayclock = QStringLiteral("Dec-10-2005 10:00:00");
        EXPECT_TRUE(checkebaytime());
        EXPECT_EQ(webg().dateparsehouroffset, c.dateOffset);
        EXPECT_EQ(webg().siteoffsethours, c.siteOffset);
    }
}

TEST_F(EbayTime, AClockMoreThanOneCalendarDayOffEndsTheProgram)
{
    const struct { const char* name; QDateTime ebay; QString ours; bool ends; } cases[] = {
        {"20 minutes over a day, two calendar days", at(2005, 12, 10, 23, 50), QStringLiteral("Dec-12-2005 00:10:00"), true},
        {"almost two days, one calendar day", at(2005, 12, 10, 0, 10), QStringLiteral("Dec-11-2005 23:50:00"), false},
        {"our clock two days behind", at(2005, 12, 12, 0, 0), QStringLiteral("Dec-10-2005 23:00:00"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        webg().programending = false;
        sim->setEbayTime(c.ebay);
        webg().ebayclock = c.ours;
        ScriptedDialogHost host;
        if (c.ends)
            host.expectMessage("System Time Inaccurate",
                               "Your System Clock/Calendar is Off by more than 24 Hours!\r\n"
                               "Please Set your System Time & Date and ReStart",
                               MsgResult::Ok);
        EXPECT_EQ(checkebaytime(), !c.ends);
        EXPECT_EQ(events, c.ends ? (std::vector<QString>{QStringLiteral("save"), QStringLiteral("end")})
                                 : std::vector<QString>{});
    }
}

TEST_F(EbayTime, AnUnreadableTimePageChangesOnlyTheDateOffsetAndTheSignInGoesOn)
{
    for (const BrokenPage& c : kBrokenPages) {
        SCOPED_TRACE(c.name);
        sim->setPageMode(QStringLiteral("/aw-cgi/eBayISAPI.dll"), c.mode);
        webg().dateparsehouroffset = 4;
        webg().siteoffsethours = 7;
        statusTexts.clear();
        EXPECT_TRUE(checkebaytime());
        EXPECT_EQ(webg().dateparsehouroffset, 0);
        EXPECT_EQ(webg().siteoffsethours, 7);
        EXPECT_EQ(statusTexts.back(), QString());
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(EbayTime, HourBoundariesCountWholeHoursOfTheClock)
{
    EXPECT_EQ(hourBoundaries(at(2005, 12, 10, 18, 0), at(2005, 12, 10, 10, 0)), -8);
    EXPECT_EQ(hourBoundaries(at(2005, 12, 10, 10, 59), at(2005, 12, 10, 11, 0)), 1);
    EXPECT_EQ(hourBoundaries(at(2005, 12, 10, 10, 0), at(2005, 12, 10, 10, 59)), 0);
}

} // namespace
