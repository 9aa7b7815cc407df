#include "refreshtestenv.h"

#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "core/refreshbook.h"
#include "core/storekit.h"
#include "platform/eventloop.h"
#include "web/manualadd.h"
#include "web/refreshdriver.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <random>

#include <unistd.h>

// Items added by hand with the program killed at random moments of the adding, the simulated eBay
// going on in this process: after the next start every item the folder had shown is in it once.
namespace bm::manualaddkilled_test {
namespace {

using namespace bm::webtest;
using storekit::columnTexts;

// Two running auctions, two ended sales (each with its checkout page) and an ended item unsold.
const QStringList kItems{"110245780101", "110245770201", "110245780102", "110245770202", "110245760301"};

class ManualAddKilled : public RefreshTest
{
protected:
    void SetUp() override
    {
        RefreshTest::SetUp();
        sim->loadScenario(QStringLiteral("demo"));
        ASSERT_NO_FATAL_FAILURE(startAgain(true));
        Grid folder;
        writeDefaultKeyRow(folder);
        storekit::addRecord(folder, {{"Key", "1"}, {"UserID", "ann"}, {"Item #", "1"}, {"Qty", "1"}});
        saveTableFile(folderfilepath(kCurrent), folder);
        startFolder = storekit::fileBytes(folderfilepath(kCurrent));
        shownDir = g().apppath + QStringLiteral("/../shown");
    }
    void TearDown() override
    {
        setYieldProbe({});
        setFolderJournalProbe({});
        RefreshTest::TearDown();
    }

    // The program starts again from its files, ready to sign in as the demo seller.
    void startAgain(bool first = false)
    {
        storekit::endProgram();
        setCommitProbe({});
        fillwebhooks();
        ASSERT_EQ(storekit::startProgram(first), StartupResult::Ready);
        fromgrid().setFixedRows(1);
        resetWebGlobals();
        resetnetform();
        clearTransferSession();
        readyForSignIn();
        useSeller();
        settings().refreshprefsset = true;
        settings().defaultsset = true;
        settings().inettimeout = 10;
        // A direct connection: the desktop's proxy settings are read through a thread of their own,
        // which a forked child does not have.
        settings().inetaccesstype = 1;
        applyinetsettings();
        g().currentfolderkey = kCurrent;
    }

    // Back to the folder before the adding, with nothing of the killed run left.
    void putBack() const
    {
        const QDir data(g().apppath + QStringLiteral("/Data"));
        for (const QString& name : data.entryList({QStringLiteral("*.txn-*"), QStringLiteral("*.journal*"),
                                                   QStringLiteral("folders.changes*"), QStringLiteral("Ended.dat*"),
                                                   QStringLiteral("storewin.dat*")},
                                                  QDir::Files))
            QFile::remove(data.filePath(name));
        QFile::remove(folderfilepath(kCurrent));
        storekit::writeBytes(folderfilepath(kCurrent), startFolder);
        QDir(shownDir).removeRecursively();
        QDir().mkpath(shownDir);
    }

    // In the child: the seller adds the items. A byte goes to `steps` at each yield and as each step
    // of a save begins; a mark is made for each item as soon as the folder tells its views of it.
    void addInChild(int steps) const
    {
        qputenv("QT_NO_THREADED_GLIB", "1");
        setYieldProbe(storekit::tellEveryStep(steps));
        const QString dir = shownDir;
        const auto seen = [dir] {
            for (const QString& item : kItems)
                if (fromgrid().FindRow(item, 1, fromgrid().colIndexOf(u"Item #")) > 0)
                    storekit::writeBytes(dir + QLatin1Char('/') + item, "shown");
        };
        QObject::connect(&fromgrid(), &QAbstractItemModel::rowsInserted, seen);
        QObject::connect(&fromgrid(), &QAbstractItemModel::modelReset, seen);
        QObject::connect(&fromgrid(), &QAbstractItemModel::layoutChanged, seen);
        QObject::connect(&fromgrid(), &QAbstractItemModel::dataChanged, seen);
        addTypedAuctions(kItems.join(QStringLiteral(", ")));
        _exit(columnTexts(fromgrid(), "Item #").size() == kItems.size() + 1 ? 0 : 6);
    }

    QByteArray startFolder;
    QString shownDir;
};

TEST_F(ManualAddKilled, AtRandomMomentsEveryItemShownAsAddedIsInTheFolderOnce)
{
    // A forked child shares the parent's connection to a window system: it must have none.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    const auto child = [this](int steps) { addInChild(steps); };
    putBack();
    ASSERT_NO_FATAL_FAILURE(startAgain());
    storekit::forgetTransferThread();
    const int whole = storekit::stepsOfWholeChild(child);
    ASSERT_GT(whole, 0) << "the whole adding in a child";

    std::mt19937 random(20261214);
    int shown = 0;
    int partial = 0;
    for (int run = 0; run < 60; ++run) {
        putBack();
        ASSERT_NO_FATAL_FAILURE(startAgain());
        const int wait = std::uniform_int_distribution<int>(0, whole)(random);
        const int delayUs = std::uniform_int_distribution<int>(0, 3000)(random);
        SCOPED_TRACE(testing::Message() << "run " << run << ", killed " << delayUs << " us after step " << wait);
        storekit::forgetTransferThread();
        ASSERT_TRUE(storekit::runKilledChild(child, wait, delayUs)) << "the child failed or hung";

        ASSERT_NO_FATAL_FAILURE(startAgain());
        const QStringList items = columnTexts(fromgrid(), "Item #");
        EXPECT_EQ(items.count(QStringLiteral("1")), 1);
        loadendedgrid();
        int kept = 0;
        for (const QString& item : kItems) {
            const bool wasShown = QFile::exists(shownDir + QLatin1Char('/') + item);
            EXPECT_LE(items.count(item), 1) << item.toStdString();
            if (wasShown) {
                EXPECT_EQ(items.count(item), 1) << item.toStdString() << " shown as added, then lost";
            }
            // An item the Ended list holds is never read again by a refresh: its record is there.
            if (endedgrid().FindRow(item, 1, endedgrid().colIndexOf(u"Item #")) > 0) {
                EXPECT_EQ(items.count(item), 1) << item.toStdString() << " ended without its record";
            }
            shown += wasShown ? 1 : 0;
            kept += static_cast<int>(items.count(item));
        }
        partial += kept > 0 && kept < kItems.size() ? 1 : 0;
        if (HasFailure())
            return;
    }
    // The kills fell between the items as well as after them all.
    EXPECT_GT(shown, 0);
    EXPECT_GT(partial, 0);
}

} // namespace
} // namespace bm::manualaddkilled_test
