#include "processkit.h"

#include "core/folderjournal.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"

#include <QFileInfo>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>

namespace bm::paymentrunreads_test {
namespace {

using namespace bm::processtest;

const QString kCurrent = QStringLiteral("Current & Recent");
const QString kAsked = QStringLiteral("Address Requested");
const QString kNotPaid = QStringLiteral("Not Paid!");
const QString kPaid = QStringLiteral("Paid via PayPal");

// The reads of files in \Data from the moment it is started, by file name.
class DataReads
{
public:
    DataReads() = default;
    DataReads(const DataReads&) = delete;
    DataReads& operator=(const DataReads&) = delete;
    ~DataReads()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    void start()
    {
        if (m_fd >= 0)
            return;
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(m_fd, 0);
        ASSERT_GE(::inotify_add_watch(m_fd, QFile::encodeName(g().apppath + QStringLiteral("/Data")).constData(), IN_ACCESS),
                  0);
    }
    // How many reads of the file named `name` were seen.
    int of(const QString& name)
    {
        alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
        for (ssize_t got; m_fd >= 0 && (got = ::read(m_fd, buffer.data(), buffer.size())) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                if (event->len > 0)
                    m_reads.append(QFile::decodeName(event->name));
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return static_cast<int>(m_reads.count(name));
    }

private:
    int m_fd = -1;
    QStringList m_reads;
};

class PaymentRunReads : public ProcessTest
{
protected:
    void SetUp() override
    {
        ProcessTest::SetUp();
        // Every folder save goes through the change journal, as a large folder's does.
        setFolderJournalMinimumForTests(0);
        QFile::remove(folderfilepath(key(kPaid)));
        QFile::remove(appliedpaymentspath());
    }
    void TearDown() override
    {
        setPaymentRunProbe({});
        checkpointFolderFiles();
        setFolderJournalMinimumForTests(-1);
    }
};

// The finish writes each searched folder from the rows the run's search read, without reading its
// file again, while the other folders' changes reach the change journal one after another; a folder
// whose file was written from outside since is read again, and what was written there is kept.
TEST_F(PaymentRunReads, TheFinishWritesEachSearchedFolderFromItsSearchUnlessItsFileChanged)
{
    struct Case {
        const char* name;
        bool writtenMidRun;
    };
    for (const Case& c : {Case{"untouched", false}, Case{"written from outside mid-run", true}}) {
        SCOPED_TRACE(c.name);
        folder(kCurrent, {{{"Item #", "31"}, {"UserID", "bob"}, {"Current Bid", "20.00"}, {"Key", "1"}},
                          {{"Item #", "41"}, {"UserID", "dan"}, {"Current Bid", "5.00"}, {"Key", "4"}}});
        folder(kNotPaid, {{{"Item #", "32"}, {"UserID", "carl"}, {"Current Bid", "30.00"}, {"Key", "2"}}});
        folder(kAsked, {{{"Item #", "33"}, {"UserID", "eve"}, {"Current Bid", "40.00"}, {"Key", "3"}}});
        QFile::remove(folderfilepath(key(kPaid)));
        QFile::remove(appliedpaymentspath());
        details.setRows(1);
        payment({{"REF", "A1"}, {"Item#", "31"}, {"UserID", "bob"}, {"Price", "20.00"}, {"Amount", "20.00"}});
        payment({{"REF", "A2"}, {"Item#", "32"}, {"UserID", "carl"}, {"Price", "30.00"}, {"Amount", "30.00"}});
        payment({{"REF", "A3"}, {"Item#", "33"}, {"UserID", "eve"}, {"Price", "40.00"}, {"Amount", "40.00"}});
        DataReads reads;
        bool written = false;
        setPaymentRunProbe([&](const QString& step) {
            if (!step.startsWith(QStringLiteral("recorded ")))
                return;
            reads.start();
            if (c.writtenMidRun && !written) {
                written = true;
                folder(kAsked, {{{"Item #", "33"}, {"UserID", "eve"}, {"Current Bid", "40.00"}, {"Key", "3"}},
                                {{"Item #", "34"}, {"UserID", "fay"}, {"Current Bid", "9.00"}, {"Key", "5"}}});
            }
        });
        EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);
        setPaymentRunProbe({});
        const auto fileName = [](const QString& status) { return QFileInfo(folderfilepath(key(status))).fileName(); };
        EXPECT_EQ(reads.of(fileName(kCurrent)), 0);
        EXPECT_EQ(reads.of(fileName(kNotPaid)), 0);
        if (c.writtenMidRun)
            EXPECT_GT(reads.of(fileName(kAsked)), 0);
        else
            EXPECT_EQ(reads.of(fileName(kAsked)), 0);
        checkpointFolderFiles();
        EXPECT_EQ(records(kPaid).size(), 3u);
        EXPECT_EQ(records(kCurrent).size(), 1u);
        EXPECT_TRUE(records(kNotPaid).empty());
        EXPECT_EQ(records(kAsked).size(), c.writtenMidRun ? 1u : 0u);
        EXPECT_EQ(record(kAsked, QStringLiteral("34")).empty(), !c.writtenMidRun);
    }
}

// The paid folder, with no file at the start, takes the records of three folders, each through a
// change of its own that leaves it past its share of the journal: its file is not rewritten between
// them, and once the run is done it holds them all, nothing of it left in the journal.
TEST_F(PaymentRunReads, APaidFolderThatHadNoFileIsWrittenWholeOnceAfterTheLastFolder)
{
    folder(kCurrent, {{{"Item #", "31"}, {"UserID", "bob"}, {"Current Bid", "20.00"}, {"Key", "1"}}});
    folder(kNotPaid, {{{"Item #", "32"}, {"UserID", "carl"}, {"Current Bid", "30.00"}, {"Key", "2"}}});
    folder(kAsked, {{{"Item #", "33"}, {"UserID", "eve"}, {"Current Bid", "40.00"}, {"Key", "3"}}});
    details.setRows(1);
    payment({{"REF", "A1"}, {"Item#", "31"}, {"UserID", "bob"}, {"Price", "20.00"}, {"Amount", "20.00"}});
    payment({{"REF", "A2"}, {"Item#", "32"}, {"UserID", "carl"}, {"Price", "30.00"}, {"Amount", "30.00"}});
    payment({{"REF", "A3"}, {"Item#", "33"}, {"UserID", "eve"}, {"Price", "40.00"}, {"Amount", "40.00"}});
    const QString paidPath = folderfilepath(key(kPaid));
    std::vector<FileStamp> paidAfterEachFolder;
    setPaymentRunProbe([&](const QString& step) {
        if (step.startsWith(QStringLiteral("written ")))
            paidAfterEachFolder.push_back(fileStamp(paidPath));
    });
    EXPECT_EQ(run().ending, ProcessOutcome::Ending::Done);
    setPaymentRunProbe({});
    ASSERT_EQ(paidAfterEachFolder.size(), 3u);
    EXPECT_TRUE(paidAfterEachFolder[0].exists);
    EXPECT_EQ(paidAfterEachFolder[1], paidAfterEachFolder[0]) << "rewritten after the second folder";
    EXPECT_EQ(paidAfterEachFolder[2], paidAfterEachFolder[0]) << "rewritten after the third folder";
    EXPECT_FALSE(folderFileHasJournal(paidPath));
    EXPECT_EQ(readTableFile(paidPath).rows, 4) << "the key row and the three paid records";
}

// The paid folder's checkpoint held to the finish's end: written then, or, where the disk refuses
// everything after the first folder (that checkpoint too), the records the paid folder took wait in
// the change journal; a start and the next run leave each payment applied once.
TEST_F(PaymentRunReads, ThePaidFolderHeldToTheEndIsWrittenThenOrLeftInTheJournalForTheNextRun)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "the disk refuses after the first folder" : "a run that goes through");
        QFile::remove(folderfilepath(key(kPaid)));
        QFile::remove(appliedpaymentspath());
        folder(kCurrent, {{{"Item #", "31"}, {"UserID", "bob"}, {"Current Bid", "20.00"}, {"Key", "1"}}});
        folder(kNotPaid, {{{"Item #", "32"}, {"UserID", "carl"}, {"Current Bid", "30.00"}, {"Key", "2"}}});
        folder(kAsked, {{{"Item #", "33"}, {"UserID", "eve"}, {"Current Bid", "40.00"}, {"Key", "3"}}});
        details.setRows(1);
        payment({{"REF", "B1"}, {"Item#", "31"}, {"UserID", "bob"}, {"Price", "20.00"}, {"Amount", "20.00"}});
        payment({{"REF", "B2"}, {"Item#", "32"}, {"UserID", "carl"}, {"Price", "30.00"}, {"Amount", "30.00"}});
        payment({{"REF", "B3"}, {"Item#", "33"}, {"UserID", "eve"}, {"Price", "40.00"}, {"Amount", "40.00"}});
        setPaymentRunProbe([refused](const QString& step) {
            if (refused && step.startsWith(QStringLiteral("written ")))
                setSaveStepFailureForTests([](SaveStep s) { return s == SaveStep::Write ? ENOSPC : 0; });
        });
        const ProcessOutcome::Ending ending = run().ending;
        setPaymentRunProbe({});
        setSaveStepFailureForTests({});
        if (!refused) {
            EXPECT_EQ(ending, ProcessOutcome::Ending::Done);
            EXPECT_FALSE(folderFileHasJournal(storedfolderfile(key(kPaid))));
        } else {
            EXPECT_EQ(ending, ProcessOutcome::Ending::Stopped);
            // The next start, then the same payments processed again.
            resetFolderJournal();
            recoverFolderJournal();
            EXPECT_NE(run().ending, ProcessOutcome::Ending::Stopped);
        }
        QStringList paid;
        for (auto& r : records(kPaid))
            paid.append(r[QStringLiteral("Item #")] + QLatin1Char('=') + r[QStringLiteral("Amount Paid")]);
        paid.sort();
        EXPECT_EQ(paid, QStringList({"31=20.00", "32=30.00", "33=40.00"}));
        for (const QString& from : {kCurrent, kNotPaid, kAsked})
            EXPECT_TRUE(records(from).empty()) << from.toStdString();
        checkpointFolderFiles();
    }
}

} // namespace
} // namespace bm::paymentrunreads_test
