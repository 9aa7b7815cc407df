#include "core/globals.h"
#include "platform/tablefile.h"
#include "sim/server.h"
#include "support/childwait.h"
#include "support/testenv.h"
#include "web/ebayvars.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include <unistd.h>

namespace bm::prioritylabelkilled_test {
namespace {

constexpr int kRuns = 50;

struct Job {
    const char* invoice;
    const char* name;
    const char* address; // lines joined by "|"
};
const std::vector<Job> kJobs{
    {"1001", "Ann Buyer", "Ann Buyer|12 Elm St|Reno, NV 89501"},
    {"1002", "Bo Buyer", "Bo Buyer|Apt 5|400 Long Street|Dayton, OH 45402"},
    {"1003", "Cy Buyer", "Cy Buyer|9 Oak Rd|Salem, OR 97301"},
    {"1004", "Di Buyer", "Di Buyer|77 Pine Ave|Boise, ID 83702"},
    {"1005", "Ed Buyer", "Ed Buyer|3 Bay Ct|Tampa, FL 33602"},
};

// Each label the postal form makes is a label paid for: the labels are made by a program of their
// own (the simulator stays in this one, counting the labels it made for each buyer), killed at random
// moments, then started again to finish the same jobs.
class KilledPriorityLabels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        g().apppath = test::dataHome() + QStringLiteral("/app");
        QDir().mkpath(g().apppath + QStringLiteral("/Data"));
        QDir().mkpath(g().apppath + QStringLiteral("/Config"));
        writeFileAtomically(ebayvarsPath(), server.ebayvarsBytes());
        QByteArray jobs;
        for (const Job& job : kJobs)
            jobs += QByteArray(job.invoice) + '\t' + job.address + '\n';
        writeFileAtomically(g().apppath + QStringLiteral("/labeljobs.txt"), jobs);
    }
    void TearDown() override { server.stop(); }

    void startChild(QProcess& child)
    {
        child.start(QStringLiteral(BM_PRIORITY_LABEL_CHILD), {g().apppath, server.siteUrl(sim::Site::Postal)});
        ASSERT_TRUE(child.waitForStarted(test::kHangMs));
    }
    void runToEnd()
    {
        QProcess child;
        startChild(child);
        ASSERT_TRUE(child.waitForFinished(test::kHangMs)) << "the run hung";
        ASSERT_EQ(child.readAllStandardOutput().trimmed(), QByteArrayLiteral("done")) << child.readAllStandardError().toStdString();
    }
    int labelsMade() const { return static_cast<int>(server.state().postalLabels.size()); }
    // The labels made per buyer, their numbers.
    QMap<QString, QStringList> labelsByBuyer() const
    {
        QMap<QString, QStringList> out;
        for (const sim::SimPostalLabel& label : server.state().postalLabels)
            out[label.toName] << label.number;
        return out;
    }
    static QMap<QString, QString> lines(const QString& path, QChar separator)
    {
        QMap<QString, QString> out;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& raw : file.readAll().split('\n')) {
                const QString line = QString::fromUtf8(raw).remove(QLatin1Char('\r'));
                const qsizetype at = line.indexOf(separator);
                if (at > 0)
                    out.insert(line.left(at), line.mid(at + 1).section(QLatin1Char('\t'), -1));
            }
        }
        return out;
    }
    static QMap<QString, QString> records() { return lines(g().apppath + QStringLiteral("/Data/labelrecords.txt"), QLatin1Char('\t')); }
    // The program's note of each label asked for, by invoice: its number, or "" while its answer was never read.
    static QMap<QString, QString> requested() { return lines(g().apppath + QStringLiteral("/Data/_PriorityLabels.txt"), QLatin1Char('|')); }
    void startOver()
    {
        QFile::remove(g().apppath + QStringLiteral("/Data/labelrecords.txt"));
        QFile::remove(g().apppath + QStringLiteral("/Data/_PriorityLabels.txt"));
        server.updateState([](sim::SimState& w) { w.postalLabels.clear(); });
    }

    sim::Server server;
};

TEST_F(KilledPriorityLabels, AKilledRunStartedAgainMakesNoLabelTwiceAndRecordsEveryNumberItRead)
{
    // Left alone, the run makes one label per job, its number in the job's record; run again, none.
    runToEnd();
    const int jobs = static_cast<int>(kJobs.size());
    ASSERT_EQ(labelsMade(), jobs);
    for (const Job& job : kJobs)
        EXPECT_EQ(records().value(QString::fromLatin1(job.invoice)), labelsByBuyer().value(QString::fromLatin1(job.name)).value(0));
    runToEnd();
    EXPECT_EQ(labelsMade(), jobs);

    std::mt19937 random(20261214);
    int cutShort = 0;
    int unsure = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        startOver();
        QProcess child;
        startChild(child);
        // Killed once `at` labels are made, a moment later: before its first request, between two
        // labels, while a label's answer is read or noted, or once it has ended.
        const int at = std::uniform_int_distribution<int>(0, jobs)(random);
        for (int waited = 0; waited < 20000 && labelsMade() < at && !child.waitForFinished(1); ++waited) {
        }
        usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, at == jobs ? 100000 : 4000)(random)));
        test::killAndWait(child);
        cutShort += labelsMade() < jobs;

        // The next start runs the same jobs again.
        runToEnd();
        const QMap<QString, QStringList> made = labelsByBuyer();
        const QMap<QString, QString> recorded = records();
        const QMap<QString, QString> noted = requested();
        for (const Job& job : kJobs) {
            SCOPED_TRACE(job.invoice);
            const QStringList labels = made.value(QString::fromLatin1(job.name));
            const QString number = recorded.value(QString::fromLatin1(job.invoice));
            ASSERT_LE(labels.size(), 1) << "a label asked for twice";
            if (!number.isEmpty()) {
                ASSERT_EQ(labels.size(), 1);
                EXPECT_EQ(number, labels.front());
                EXPECT_EQ(noted.value(QString::fromLatin1(job.invoice)), number);
                continue;
            }
            // Killed after the request was noted and before its answer was: the label may have been
            // made, so it was not asked for again (the seller was asked, and said No), and the note stays.
            ++unsure;
            ASSERT_TRUE(noted.contains(QString::fromLatin1(job.invoice))) << "a job lost";
            EXPECT_EQ(noted.value(QString::fromLatin1(job.invoice)), QString());
        }
    }
    // The moments fell before the end of the run, and now and then between a request and its answer.
    EXPECT_GT(cutShort, kRuns / 3);
    EXPECT_LT(unsure, kRuns);
}

} // namespace
} // namespace bm::prioritylabelkilled_test
