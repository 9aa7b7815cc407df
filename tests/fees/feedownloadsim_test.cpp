/*
 * Drives the fee download against a simulated eBay site, first by itself and then through the fee
 * window with its buttons, dialogs and sound. A test arranges the site through sim (rows per page,
 * order, end of session, a failure on one page), runs a download, and compares the ledger with
 * feesOfDays and the requests with pagesAsked, which lists the skip counts asked for. In the
 * window tests the answers to the dialogs are queued in a ScriptedDialogHost before the click that
 * brings them up, and pending() at 0 shows that each was used.
 */
#include "feesimkit.h"
#include "web/webtestenv.h"

#include "support/controls.h"
#include "support/valueprinters.h"

#include "core/helpers.h"
#include "fees/ui/ebayfeesform.h"
#include "fees/feedownload.h"
#include "fees/feeledger.h"
#include "fees/feerowreader.h"
#include "fees/reportperiod.h"
#include "sim/core.h"
#include "web/ebaysignin.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

namespace bm::feedownloadsim_test {

using sim::PageMode;
using sim::Site;
using test::ScriptedDialogHost;
using feesimtest::FeeSimDownload;
using feesimtest::FeeWindowDownload;
using feesimtest::kFeesPath;

TEST_F(FeeSimDownload, EveryFeeAndCreditOfTheDaysIsReadOncePageByPageWhateverTheOrderAndASessionEndingMidway)
{
    struct Case {
        const char* name;
        bool newestFirst;
        int perPage;
        // 0 leaves the session alone; 2 ends it after every two pages.
        int sessionEndsAfter;
    };
    const Case cases[] = {
        {"one page of 500, newest first", true, 500, 0},
        {"pages of 4, oldest first", false, 4, 0},
        {"the session ends every two pages", true, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useDemoSeller();
        sim->updateState([&c](sim::World& w) {
            w.feesNewestFirst = c.newestFirst;
            w.feesPerPage = c.perPage;
            w.sessionEndsAfter = c.sessionEndsAfter;
        });
        // The requests are counted below, so those of the case before must be gone.
        sim->clearRequests();
        // Keeps the header row only. Fees left from the case before would be taken as known, and
        // added would stay at 0.
        ledger.setRows(1);
        // More than 20 rows, at four a page, make at least six pages, enough for the session of
        // the last case to end more than once.
        const QStringList expected = feesOfDays(30);
        // The demo's month holds payments, credits and fees of more than one page of four.
        ASSERT_GT(expected.size(), 20);
        const FeeDownloadResult result = download(30);
        EXPECT_EQ(result.ending, FeeDownloadResult::Ending::Done);
        EXPECT_EQ(ledgerRows(), expected);
        EXPECT_EQ(result.added, expected.size());
        EXPECT_EQ(result.pages > 1, c.perPage < 500);
        // Each page in turn; a page that met the sign-in page is asked again after one new sign-in.
        QStringList skips = pagesAsked();
        // removeDuplicates returns how many entries it took out, which here is the number of
        // repeated requests. It keeps the first of each in order, so what is left must be the
        // pages in turn.
        const int again = static_cast<int>(skips.removeDuplicates());
        QStringList each;
        // The skip count rises by 500 per page even when the site shows only four rows on each: 0,
        // 500, 1000.
        for (int p = 0; p < result.pages; ++p)
            each.append(QString::number(p * 500));
        EXPECT_EQ(skips, each);
        EXPECT_EQ(again > 0, c.sessionEndsAfter > 0);
        // One sign-in at the start and one for each page that had to be asked again.
        EXPECT_EQ(signIns(), 1 + again);
        // The same days again add nothing.
        EXPECT_EQ(download(30).added, 0);
        EXPECT_EQ(ledgerRows(), expected);
    }
}

TEST_F(FeeSimDownload, APageFailingAloneIsAskedAgainABoundedNumberOfTimesThenTheRunEndsIncompleteNamingIt)
{
    struct Case {
        const char* name;
        PageMode mode;
        int times;  // 0: it keeps failing
        FeeDownloadResult::Ending ending;
    };
    const Case cases[] = {
        {"down", PageMode::Down, 0, FeeDownloadResult::Ending::Incomplete},
        {"cut off half way", PageMode::Cut, 0, FeeDownloadResult::Ending::Incomplete},
        {"garbage", PageMode::Garbage, 0, FeeDownloadResult::Ending::Incomplete},
        {"the sign-in page every time", PageMode::SignedOut, 0, FeeDownloadResult::Ending::Incomplete},
        {"maintenance once, then whole", PageMode::Maintenance, 1, FeeDownloadResult::Ending::Done},
        {"cut off twice, then whole", PageMode::Cut, 2, FeeDownloadResult::Ending::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useDemoSeller();
        sim->updateState([](sim::World& w) { w.feesPerPage = 4; });
        // The failure is tied to the second page of the list, the one asked for with skip 500, so
        // the first page still reads well.
        sim->setFailure(Site::Ebay, kFeesPath, c.mode, sim::listPagePart(2), c.times);
        sim->clearRequests();
        ledger.setRows(1);
        statuses.clear();
        const FeeDownloadResult result = download(30);
        EXPECT_EQ(result.ending, c.ending);
        const QStringList asked = pagesAsked();
        if (c.ending == FeeDownloadResult::Ending::Done) {
            EXPECT_EQ(ledgerRows(), feesOfDays(30));
            // Cut off twice means three requests, two bad and one whole, so this case also needs
            // kTries to be at least 3.
            EXPECT_EQ(asked.count("500"), c.times + 1);
            continue;
        }
        EXPECT_EQ(result.unread, "page 2");
        EXPECT_EQ(result.pages, 1);
        // The first page's fees stay; the page after the failing one is never asked for.
        EXPECT_GT(result.added, 0);
        // Row 0 is the header, so the fees number one less than the rows.
        EXPECT_EQ(ledger.Rows() - 1, result.added);
        // The limit also holds for the sign-in page: signing in again each time must not go on for
        // ever.
        EXPECT_EQ(asked.count("500"), FeeDownload::kTries);
        EXPECT_FALSE(asked.contains("1000"));
        // A failure with times at 0 does not run out, so it is lifted here. The cases that end
        // well leave the loop body earlier, their failures being used up by then.
        sim->setFailure(Site::Ebay, kFeesPath, PageMode::Normal, sim::listPagePart(2));
    }
}


TEST_F(FeeWindowDownload, AWholeDownloadEndsWithTheDoneSoundAndAnIncompleteOneNamesThePageWithoutIt)
{
    ebayfeesform form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    {
        ScriptedDialogHost dialogs;
        expectDays(dialogs, "30");
        // The click returns once the download has ended, so the checks after it need no waiting.
        click(form, "Download");
        EXPECT_EQ(dialogs.pending(), 0);
    }
    EXPECT_EQ(form.statustext(), "Done");
    EXPECT_EQ(played, QStringList{"done"});
    EXPECT_EQ(form.ledger().Rows() - 1, feesOfDays(30).size());
    // The ledger reached its file at the end of the download.
    Grid saved;
    // Read back from the file into a grid of its own, so that the window's ledger cannot stand in
    // for the saved one.
    loadledger(saved);
    EXPECT_EQ(saved.Rows(), form.ledger().Rows());

    // Drops the sound of the first download; without this the check for silence below would fail.
    played.clear();
    sim->setFailure(Site::Ebay, kFeesPath, PageMode::Down, sim::listPagePart(3));
    {
        ScriptedDialogHost dialogs;
        expectDays(dialogs, "30");
        dialogs.expectMessage("Download Incomplete", test::TextMatch::containing("page 3"), MsgResult::Ok);
        click(form, "Download");
        EXPECT_EQ(dialogs.pending(), 0);
    }
    EXPECT_EQ(form.statustext(), "Download Incomplete");
    EXPECT_TRUE(played.isEmpty());
    // An incomplete run must also hand the buttons back, or the seller could not try again.
    EXPECT_TRUE(form.button("Download")->isEnabled());
    EXPECT_FALSE(form.button("Stop")->isEnabled());
}

// A ledger of eBay's old page layout meets the new one: the notice that its fees are deleted shows
// while they are still there, as the download meets the first new row, not after the download.
TEST_F(FeeWindowDownload, TheLayoutChangeoverIsToldBeforeTheOldFeesAreDeleted)
{
    handlefee(ledger, FeeRow{QStringLiteral("Jan-01-2005"), QStringLiteral("4444444"), QStringLiteral("Final Value Fee"),
                             Cents::ofCell(QStringLiteral("2.25"))},
              {});
    // Saves the old fee to the ledger file, from which the window made below takes its ledger; the
    // row count checked there confirms it.
    cleanoutold(ledger);
    {
        // The marker is made empty and closed at the end of this block, before the window opens.
        QFile marker(oldfeetypepath());
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    ebayfeesform form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.ledger().Rows(), 2);
    bool oldFeeKept = false;
    {
        ScriptedDialogHost dialogs;
        expectDays(dialogs, "30");
        dialogs
            .expectMessage("Account Status Page Changeover",
                           "Account Status Page on New System.\r\nDeleting existing fees data due to imcompatibility.",
                           MsgResult::Ok)
            .whenShown([&form, &oldFeeKept] {
                // Looked at while the notice is on the screen. Once the download is over the old
                // fee is gone either way, so a later check could not tell which came first.
                oldFeeKept = form.ledger().Rows() == 2 && form.ledger().text(1, feecol::ItemNumber) == "4444444";
            });
        click(form, "Download");
        EXPECT_EQ(dialogs.pending(), 0);
    }
    EXPECT_TRUE(oldFeeKept) << "the old fees were deleted before the notice that says they go";
    EXPECT_EQ(form.statustext(), "Done");
    // The ledger holds the new layout's fees alone.
    EXPECT_EQ(form.ledger().Rows() - 1, feesOfDays(30).size());
    // Starts at 1 to pass over the header row.
    for (int row = 1; row < form.ledger().Rows(); ++row)
        EXPECT_NE(form.ledger().text(row, feecol::ItemNumber), "4444444");
}

TEST_F(FeeWindowDownload, APageThatNeverAnswersIsToldOnceAfterItsTriesNotOncePerTry)
{
    ebayfeesform form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    sim->setFailure(Site::Ebay, kFeesPath, PageMode::NeverAnswers, sim::listPagePart(2));
    // A short timeout keeps the test quick, since each try has to wait it out in full. The
    // connection is shared through getnetform(), so the usual timeout is put back after the
    // download.
    getnetform().Inet4->setRequestTimeoutMs(300);
    {
        ScriptedDialogHost dialogs;
        expectDays(dialogs, "30");
        // One message is queued for all the tries together, while the count of requests below
        // shows that the page was asked for kTries times.
        dialogs.expectMessage("Download Incomplete", test::TextMatch::containing("page 2 could not be read. eBay did not answer"),
                              MsgResult::Ok);
        click(form, "Download");
        EXPECT_EQ(dialogs.pending(), 0);
    }
    getnetform().Inet4->setRequestTimeout(netform::kFeeTimeoutSeconds);
    EXPECT_EQ(pagesAsked().count("500"), FeeDownload::kTries);
    EXPECT_EQ(form.statustext(), "Download Incomplete");
    sim->setFailure(Site::Ebay, kFeesPath, PageMode::Normal, sim::listPagePart(2));
}

TEST_F(FeeWindowDownload, AfterADownloadIntoAnEmptyLedgerTheReportOffersTheMonthOfTheLedgersFirstRow)
{
    ebayfeesform form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // No period may be set beforehand, or the month offered later could come from it and not from
    // the ledger.
    ASSERT_TRUE(reportperiod().isEmpty());
    {
        ScriptedDialogHost dialogs;
        expectDays(dialogs, "30");
        click(form, "Download");
        EXPECT_EQ(dialogs.pending(), 0);
    }
    ASSERT_GT(form.ledger().Rows(), 1);
    const QString period = periodofdate(form.ledger().text(1, feecol::ReferenceDate));
    ASSERT_FALSE(period.isEmpty());
    ScriptedDialogHost dialogs;
    // Runs while the dialog is open inside the click on Report. It joins the two boxes with an
    // underscore to get the form a period has, as in March_2005, then presses the button and
    // returns the dialog's result.
    dialogs.expectDialog("reportperiodform", [&period](QDialog& d) {
        EXPECT_EQ(test::control<QComboBox>(d, "Combo1").currentText() + '_' + test::control<QComboBox>(d, "Combo2").currentText(),
                  period);
        QTest::mouseClick(&test::control<QPushButton>(d, "Command1"), Qt::LeftButton);
        return d.result();
    });
    click(form, "Report");
    EXPECT_EQ(dialogs.pending(), 0);
    EXPECT_EQ(reportperiod(), period);
    EXPECT_TRUE(form.reportshown());
}

TEST_F(FeeWindowDownload, StopClickedDuringADownloadEndsItAfterThePageBeingReadAndKeepsWhatWasRead)
{
    ebayfeesform form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_FALSE(form.button("Stop")->isEnabled());
    // The second page keeps eBay waiting; the seller clicks Stop meanwhile.
    sim->setFailure(Site::Ebay, kFeesPath, PageMode::NeverAnswers, sim::listPagePart(2));
    bool stopEnabled = false;
    QTimer poll;
    // The click on Download does not return until the run is over, so Stop has to be clicked from
    // a timer that fires meanwhile. The request with skip 500 tells that the first page is done
    // and the second is waiting.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!pagesAsked().contains("500"))
            return;
        // Stopped before the click, so that a further tick cannot click Stop again.
        poll.stop();
        // The buttons change back when the run ends, so their state is noted here and checked
        // afterwards.
        stopEnabled = form.button("Stop")->isEnabled() && !form.button("Download")->isEnabled();
        click(form, "Stop");
    });
    poll.start(20);
    {
        ScriptedDialogHost dialogs;
        expectDays(dialogs, "30");
        click(form, "Download");
        EXPECT_EQ(dialogs.pending(), 0);
    }
    EXPECT_TRUE(stopEnabled);
    EXPECT_TRUE(webg().feesstop);
    EXPECT_FALSE(webg().feesbusy);
    EXPECT_TRUE(form.statustext().startsWith("Stopped")) << form.statustext().toStdString();
    EXPECT_TRUE(played.isEmpty());
    // The second page is asked for once only: after Stop it is not tried again.
    EXPECT_EQ(pagesAsked(), (QStringList{"0", "500"}));
    // The first page's fees were kept, in the window and in the file.
    EXPECT_GT(form.ledger().Rows(), 1);
    EXPECT_LE(form.ledger().Rows() - 1, 4);
    Grid saved;
    loadledger(saved);
    EXPECT_EQ(saved.Rows(), form.ledger().Rows());
    EXPECT_TRUE(form.button("Download")->isEnabled());
    sim->setFailure(Site::Ebay, kFeesPath, PageMode::Normal, sim::listPagePart(2));
}

} // namespace bm::feedownloadsim_test
