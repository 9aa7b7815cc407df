#include "paypalkit.h"

#include "support/childwait.h"

#include "core/appfolders.h"
#include "paypal/paymentdetails.h"
#include "paypal/paymentdownload.h"
#include "platform/tablefile.h"
#include "web/siteaddresses.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <unistd.h>

namespace bm::killeddownload_test {
namespace {

using namespace bm::paypaltest;

constexpr int kMonth = 2;
constexpr int kRuns = 50;

// The download is a program of its own here (the simulator stays in this one), killed at random
// moments: before, between and after its requests, in its saves. The next start then runs, and the
// same download again. Whenever the kill came, no payment is lost and none is in the table twice:
// either the killed download had finished (its table whole and remembered), or the payment it had
// not finished are read again.
class KilledDownload : public PayPalTest
{
protected:
    int paypalRequestCount() const { return static_cast<int>(paypalRequests().size()); }
    void startFrom(const QString& remembered)
    {
        writeFileAtomically(lastpaymentpath(), (remembered + QStringLiteral("\r\n")).toUtf8());
        Grid earlier;
        setupdetailsgrid(earlier);
        const int row = appenddetailrow(earlier);
        earlier.setText(row, detailcol::REF, QStringLiteral("EARLIER"));
        savedetailsfile(earlier);
    }
    void startChild(QProcess& child)
    {
        child.start(QStringLiteral(BM_PAYPAL_DOWNLOAD_CHILD), {g().apppath, paypalsite(), QString::number(kMonth)});
        ASSERT_TRUE(child.waitForStarted(test::kHangMs));
        child.write((settings().paypalemail + QLatin1Char('\n') + settings().paypalpassword + QLatin1Char('\n')).toUtf8());
        child.closeWriteChannel();
    }
    std::multiset<QString> savedReferences()
    {
        Grid saved;
        setupdetailsgrid(saved);
        EXPECT_EQ(loaddetailsfile(saved), DetailsFileRead::Loaded) << "the table is never left half written";
        return references(saved);
    }
};

TEST_F(KilledDownload, AKilledDownloadRunAgainLosesNoPaymentAndReadsNoneTwice)
{
    settings().pppremember = 1;
    const std::vector<sim::SimPayment> month = paymentsWithin(30);
    ASSERT_GT(month.size(), 12u);
    const QString remembered = month[11].transid;
    const QString newest = month.front().transid;

    // The download that nothing interrupts, for what a finished one holds and how many pages it asks.
    startFrom(remembered);
    sim->clearRequests();
    ASSERT_EQ(download(kMonth).ending, DownloadResult::Ending::Done);
    const std::multiset<QString> whole = references(details);
    const int requests = paypalRequestCount();
    ASSERT_GT(whole.size(), 10u);

    // The program of its own, left alone, downloads the same.
    startFrom(remembered);
    {
        QProcess child;
        startChild(child);
        ASSERT_TRUE(child.waitForFinished(test::kHangMs)) << "the download hung";
        EXPECT_EQ(child.readAllStandardOutput().trimmed(), QByteArrayLiteral("done")) << child.readAllStandardError().toStdString();
        EXPECT_EQ(savedReferences(), whole);
    }

    std::mt19937 random(20260304);
    int finished = 0;
    int interrupted = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        startFrom(remembered);
        QDir(g().apppath + QStringLiteral("/Troubleshooting")).removeRecursively();
        QDir().mkpath(g().apppath + QStringLiteral("/Troubleshooting"));
        sim->clearRequests();

        QProcess child;
        startChild(child);
        // Kill it once it has made `at` requests, a moment later: within a request, or (after the
        // last, in one run of three) within the saves that end it, or once it has ended.
        const int at = std::min(std::uniform_int_distribution<int>(0, requests * 3 / 2)(random), requests);
        // (Waiting a millisecond for the end is also how the process's end is noticed.)
        for (int waited = 0; waited < 20000 && paypalRequestCount() < at && !child.waitForFinished(1); ++waited) {
        }
        usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, at == requests ? 150000 : 3000)(random)));
        test::killAndWait(child);

        // The next start: what a killed save left goes, and the troubleshooting pages with it.
        removeleftoversaves();
        cleartroubleshooting();
        const QString rememberedNow = fileText(lastpaymentpath());
        ASSERT_TRUE(rememberedNow == remembered + QStringLiteral("\r\n") || rememberedNow == newest + QStringLiteral("\r\n"))
            << rememberedNow.toStdString();
        const std::multiset<QString> saved = savedReferences();
        if (rememberedNow == newest + QStringLiteral("\r\n")) {
            // It had finished: everything it read is there, once.
            ++finished;
            EXPECT_EQ(saved, whole);
            continue;
        }
        ++interrupted;
        EXPECT_TRUE(saved == whole || saved == std::multiset<QString>{QStringLiteral("EARLIER")});
        // The same download again reads every payment since the one remembered before, once.
        ASSERT_EQ(download(kMonth).ending, DownloadResult::Ending::Done);
        EXPECT_EQ(references(details), whole);
        EXPECT_EQ(savedReferences(), whole);
        EXPECT_EQ(fileText(lastpaymentpath()), newest + QStringLiteral("\r\n"));
    }
    // The moments fell on both sides of the download's end.
    EXPECT_GT(finished, 0);
    EXPECT_GT(interrupted, kRuns / 2);
}

} // namespace
} // namespace bm::killeddownload_test
