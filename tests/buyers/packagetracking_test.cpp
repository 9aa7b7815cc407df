/*
 * Checks how a package number turns into either a message to the seller or an opened page. The
 * status reader is tried alone on short page texts; trackpackage then runs against the simulated
 * carrier sites, and its optional result, when set, goes to showFailure, whose dialog a
 * ScriptedDialogHost expects. Opened addresses gather in a list that outlives a single test, so
 * SetUp empties it before each one.
 */
#include "web/webtestenv.h"

#include "buyers/packagetracking.h"
#include "dialogs/failurebox.h"
#include "core/globals.h"
#include "sim/carriertracking.h"
#include "support/desktopopener.h"
#include "support/scripteddialoghost.h"
#include "web/netform.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace bm {
namespace {

using test::ScriptedDialogHost;
using test::TextMatch;

// Quotes are dropped inside the value as well as around it, so O'Hare comes back as OHare, and the
// field name matches in upper or lower case.
TEST(UspsStatus, TheStatusIsTheTextUpToTheTagsEndWithoutQuotesOfEitherKind)
{
    const struct {
        const char* page;
        bool found;
        // False when the page stops before the tag closes: the field was found, but its text stays
        // empty.
        bool ended;
        const char* text;
    } cases[] = {
        {"<INPUT TYPE=HIDDEN NAME=hidLvl1Msg VALUE=\"Delivered at O'Hare\"><b>not this</b>", true, true, "Delivered at OHare"},
        {"<input type=hidden name=hidlvl1msg value='In transit'>", true, true, "In transit"},
        {"<INPUT TYPE=HIDDEN NAME=hidLvl1Msg VALUE=\"cut off", true, false, ""},
        {"<p>No record of that item</p>", false, false, ""},
        {"", false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const UspsStatus status = uspsstatus(QString::fromUtf8(c.page));
        EXPECT_EQ(status.found, c.found);
        EXPECT_EQ(status.ended, c.ended);
        EXPECT_EQ(status.text, QString::fromUtf8(c.text));
    }
}

class Tracking : public webtest::WebTest
{
protected:
    void SetUp() override
    {
        WebTest::SetUp();
        QDir().mkpath(g().apppath + QStringLiteral("/Troubleshooting"));
        useDemoSeller();
        test::openedUrls().clear();
    }
    // Paid items of the demo seller whose numbers end in 0, 1 and 2 (mod 3): the postal service's
    // three ways of writing its page.
    QStringList paidItems() const
    {
        // One slot for each remainder; a slot without a matching checkout stays empty.
        QStringList items(3);
        const sim::World w = sim->state();
        for (const sim::SimCheckout& c : w.checkouts) {
            if (!c.paidAt.isValid() || !w.buyer(c.buyer))
                continue;
            // Only the last digit counts: an item ending in 7 goes to slot 1, as 7 % 3 = 1. The
            // first checkout to reach a slot keeps it.
            QString& slot = items[c.itemnumber.right(1).toInt() % 3];
            if (slot.isEmpty())
                slot = c.itemnumber;
        }
        return items;
    }
    // Counts only the postal requests that carry a tracking number, over the whole test so far.
    int postalRequests() const
    {
        int n = 0;
        for (const sim::LoggedRequest& r : sim->requests())
            n += r.site == QLatin1String("postal") && r.path.contains(QLatin1String("strOrigTrackNum")) ? 1 : 0;
        return n;
    }
};

TEST_F(Tracking, APostalNumberShowsTheStatusLineOfEachWayThePageIsWritten)
{
    const sim::World w = sim->state();
    for (const QString& item : paidItems()) {
        ASSERT_FALSE(item.isEmpty());
        SCOPED_TRACE(item.toStdString());
        const QString number = sim::packageNumber(sim::Carrier::Usps, item);
        QString status = sim::packageStatus(*sim::findPackage(w, sim::Carrier::Usps, number), w.now());
        // The message is expected with a backtick wherever the simulator's status has an
        // apostrophe.
        status.replace(u'\'', u'`');
        ScriptedDialogHost host;
        // The dialog must be announced before showFailure raises it.
        host.expectMessage("USPS Tracking", status, MsgResult::Ok);
        // The carrier word of a record sent by another carrier ("ups" is not "UPS"): the postal page.
        showFailure(trackpackage(QStringLiteral("  ") + number + QStringLiteral(" "), QStringLiteral("ups")).value());
        // The page is saved even when its status could be read.
        EXPECT_TRUE(QFile::exists(troubleshootingPath(QStringLiteral("Tracking.htm"))));
    }
    EXPECT_TRUE(test::openedUrls().empty());
}

TEST_F(Tracking, AnUnknownNumberOpensTheSavedPageAndABlankOneAsksNothing)
{
    // An empty result means there is nothing to tell: the page opened instead.
    EXPECT_EQ(trackpackage(QStringLiteral("9400111999"), QString()), std::nullopt);
    ASSERT_EQ(test::openedUrls().size(), 1u);
    EXPECT_EQ(test::openedUrls().front().toLocalFile(), troubleshootingPath(QStringLiteral("Tracking.htm")));
    EXPECT_EQ(postalRequests(), 1);

    // Neither total is reset after the first call, so both staying at 1 shows that the blank
    // number added nothing.
    trackpackage(QStringLiteral("   "), QString());
    EXPECT_EQ(postalRequests(), 1);
    EXPECT_EQ(test::openedUrls().size(), 1u);
}

TEST_F(Tracking, APostalPageThatCannotBeFetchedIsToldAndNothingOpens)
{
    sim->setFailure(sim::Site::Postal, QStringLiteral("/netdata-cgi/db2www/cbd_243.d2w/output"), sim::PageMode::Down);
    ScriptedDialogHost host;
    host.expectMessage("USPS Tracking", test::containing(QStringLiteral("could not be read")), MsgResult::Ok);
    // An empty carrier word also leads to the postal page.
    showFailure(trackpackage(sim::packageNumber(sim::Carrier::Usps, paidItems().front()), QString()).value());
    EXPECT_TRUE(test::openedUrls().empty());
}

TEST_F(Tracking, UpsAndFedExNumbersOpenTheCarriersPageWithTheNumberEncoded)
{
    const QString item = paidItems().front();
    const struct {
        const char* carrier;
        sim::Carrier simCarrier;
        const char* field;
    } carriers[] = {{"UPS", sim::Carrier::Ups, "tracknum"}, {"FEDEX", sim::Carrier::FedEx, "tracknumbers"}};
    for (const auto& c : carriers) {
        SCOPED_TRACE(c.carrier);
        test::openedUrls().clear();
        const QString number = sim::packageNumber(c.simCarrier, item);
        trackpackage(number, QString::fromLatin1(c.carrier));
        ASSERT_EQ(test::openedUrls().size(), 1u);
        const QUrl opened = test::openedUrls().front();
        EXPECT_EQ(QUrlQuery(opened).queryItemValue(QString::fromLatin1(c.field)), number);
        // The carrier's page knows the package.
        const QString page = inetGetText(*getnetform().Inet1, opened.toString());
        EXPECT_TRUE(page.contains(number + QStringLiteral(": Your item"))) << page.toStdString();

        // A number with characters an address gives a meaning to stays one value.
        test::openedUrls().clear();
        // Left unencoded, the & would end the value at 1Z and start a second parameter x, and the
        // # would cut off the rest as a fragment.
        const QString hostile = QStringLiteral("1Z&x=1#?%2 \"a'");
        trackpackage(hostile, QString::fromLatin1(c.carrier));
        ASSERT_EQ(test::openedUrls().size(), 1u);
        // The default decoding may leave reserved characters percent-encoded, so the comparison
        // asks for full decoding.
        EXPECT_EQ(QUrlQuery(test::openedUrls().front()).queryItemValue(QString::fromLatin1(c.field), QUrl::FullyDecoded),
                  hostile);
    }
}

} // namespace
} // namespace bm
