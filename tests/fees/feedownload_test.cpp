/*
 * Runs the fee download against pages the test makes up, without a network. The fixture installs a
 * page source that notes each address in asked and passes its skip count to answer, which a test
 * must set before it calls run. run reads the pages through a FeeRowReader into the ledger and
 * collects the status texts. The page source and the retry pause outlast a single fixture, so
 * TearDown puts both back.
 */
#include "fees/feeskit.h"

#include "core/settings.h"
#include "fees/feedownload.h"
#include "fees/feerowreader.h"
#include "platform/transfer.h"
#include "web/netform.h"
#include "web/webglobals.h"

#include <functional>

namespace bm::feedownload_test {

using feestest::FeesTest;

// Pages answered by the test in place of eBay, by their skip count; every address asked is kept.
class FeeDownloadTest : public FeesTest
{
protected:
    void SetUp() override
    {
        // One test sets webg().feesstop, which is global, so the web globals are reset before and
        // after each test.
        resetWebGlobals();
        FeesTest::SetUp();
        // The blanks and the ampersand show whether the name is escaped in the address, where it
        // must read ann%20%26%20bob.
        settings().ebayuserid = "ann & bob";
        FeeDownload::setRetryPauseForTests(0);
        setPageSourceForTests([this](const QString& address) {
            asked.append(address);
            // Takes all the text after "skip=" as the number, which works only while skip is the
            // last part of the address.
            return answer(address.section("skip=", 1).toInt());
        });
    }
    void TearDown() override
    {
        setPageSourceForTests({});
        FeeDownload::setRetryPauseForTests(3000);
        resetWebGlobals();
        FeesTest::TearDown();
    }

    static QString row(const QString& item, const QString& amount)
    {
        return "<TR class=\"fee\"><TD>Mar-05-2005 10:15:00 PST</TD><TD><A HREF=\"/i?item=" + item + "\">" + item
               + "</A></TD><TD>Insertion Fee</TD><TD>r</TD><TD>" + amount + "</TD></TR>";
    }
    static QString page(const QString& rows, bool more)
    {
        // The Next link is the one difference between a page with more to follow and the last
        // page.
        return "<HTML><!-- account status --><TABLE>" + rows + "</TABLE>" + (more ? "<A HREF=\"next\">Next</A>" : "")
               + "</HTML>";
    }
    FeeDownloadResult run(int days = 7)
    {
        // The ledger holds no fees of the old page layout: nothing to tell on the way.
        FeeRowReader reader(ledger, [](const Failure& failure) { ADD_FAILURE() << failure.title.toStdString(); });
        FeeDownload download(reader, *getnetform().Inet4, [this](const QString& s) { status.append(s); });
        // The fixed end date keeps the addresses independent of the day the test runs.
        return download.readpages(days, QDate(2005, 3, 9));
    }

    std::function<QString(int skip)> answer;
    QStringList asked;
    QStringList status;
};

TEST(FeeDates, TheWindowEndsOnEbaysDateAndCoversTheDaysAskedFor)
{
    const QString t = "[M1]-[D1]-[Y1]..[M2]-[D2]-[Y2]&[SKIP]&[USERID]";
    // Both ends count: seven days ending on March 9 start on March 3, and one day starts and ends
    // on the same date.
    EXPECT_EQ(feepageaddress(t, "a&b c", feedatewindow(QDate(2005, 3, 9), 7), 0), "03-03-2005..03-09-2005&0&a%26b%20c");
    EXPECT_EQ(feepageaddress(t, "x", feedatewindow(QDate(2005, 3, 9), 1), 500), "03-09-2005..03-09-2005&500&x");
    EXPECT_EQ(feepageaddress(t, "x", feedatewindow(QDate(2005, 1, 5), 10), 1000), "12-27-2004..01-05-2005&1000&x");
}

TEST_F(FeeDownloadTest, PagesAreReadUntilOneHasNoFurtherPage)
{
    answer = [](int skip) {
        return skip == 0 ? page(row("1000001", "$0.35") + row("1000002", "$0.35"), true) : page(row("1000003", "$1.00"), false);
    };
    const FeeDownloadResult result = run();
    EXPECT_EQ(result.ending, FeeDownloadResult::Ending::Done);
    EXPECT_EQ(result.pages, 2);
    EXPECT_EQ(result.added, 3);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].endsWith("user=ann%20%26%20bob&from=03/03/2005&to=03/09/2005&skip=0")) << asked[0].toStdString();
    // The skip count grows by 500 per page, although the first page held only two rows.
    EXPECT_TRUE(asked[1].endsWith("&skip=500"));
}

TEST_F(FeeDownloadTest, ABadReplyIsAskedAgainAFewTimesAndAPageFailingAloneEndsTheRunIncompleteNamingIt)
{
    int calls = 0;
    answer = [&calls](int skip) -> QString {
        if (skip == 0)
            return ++calls == 1 ? QString("page_not_responding") : page(row("1000001", "$0.35"), true);
        throw TransferError(35761, "Timed out");
    };
    const FeeDownloadResult result = run();
    EXPECT_EQ(result.ending, FeeDownloadResult::Ending::Incomplete);
    EXPECT_EQ(result.unread, "page 2");
    EXPECT_EQ(result.added, 1);
    // The first page took two requests, a bad reply and a good one; the second used up all its
    // tries.
    EXPECT_EQ(asked.size(), 2 + FeeDownload::kTries);
    EXPECT_TRUE(status.contains("Page Timed Out.. Retrying..."));
}

TEST_F(FeeDownloadTest, StopEndsTheRunBeforeTheNextRequest)
{
    answer = [](int) {
        webg().feesstop = true;
        return page(row("1000001", "$0.35"), true);
    };
    const FeeDownloadResult result = run();
    EXPECT_EQ(result.ending, FeeDownloadResult::Ending::Stopped);
    EXPECT_EQ(asked.size(), 1);
    // Only the header row is there: the page that arrived as Stop was set adds nothing.
    EXPECT_EQ(ledger.Rows(), 1);
}

} // namespace bm::feedownload_test
