#include "recordskit.h"

#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/statusmoves.h"
#include "core/storetransaction.h"
#include "core/windowstate.h"
#include "core/storekit.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/invoiceglobals.h"
#include "invoice/ui/showinvoices.h"
#include "platform/tablefile.h"
#include "support/controls.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QToolBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <map>
#include <random>

#include <unistd.h>

namespace bm::invoicerunkilled_test {
namespace {

using storekit::columnTexts;

// A run of four invoices over "Current & Recent", each given a status that moves its records, killed
// at random moments: after the n-th invoice was left (or the n-th step of the moves' commits) and a
// random moment more. The next start must find every record in exactly one folder, and in the folder
// of the status its file holds.
class InvoiceRunKilled : public ::testing::Test
{
protected:
    const QString current = QStringLiteral("ST-Current & Recent");
    // Each buyer's invoice and the status the seller gives it.
    const std::map<QString, QString> newStatus = {
        {QStringLiteral("ann"), QStringLiteral("Not Paid!")},
        {QStringLiteral("bob"), QStringLiteral("Address Requested")},
        {QStringLiteral("cat"), QStringLiteral("Check Deposited")},
        {QStringLiteral("dan"), QStringLiteral("Not Paid!")},
    };
    const QStringList folders = {QStringLiteral("ST-Current & Recent"), QStringLiteral("ST-Not Paid!"),
                                 QStringLiteral("ST-Address Requested"), QStringLiteral("ST-Check Deposited")};
    QByteArray oldCurrent;

    void SetUp() override
    {
        ASSERT_EQ(storekit::startProgram(true), StartupResult::Ready);
        Grid folder;
        writeDefaultKeyRow(folder);
        const char* records[][3] = {{"1", "ann", "2001"}, {"2", "bob", "2002"}, {"3", "ann", "2001"},
                                    {"4", "cat", "2003"}, {"5", "dan", "2004"}, {"6", "dan", "2004"}};
        for (const auto& [key, user, number] : records)
            storekit::addRecord(folder, {{"Key", key}, {"UserID", user}, {"Invoice #", number}, {"Item #", key},
                                         {"Qty", "1"}, {"Current Bid", "10.00"}, {"ES", "3"},
                                         {"Status", "Congratulations Sent"}});
        saveTableFile(folderfilepath(current), folder);
        oldCurrent = storekit::fileBytes(folderfilepath(current));
        ASSERT_NO_FATAL_FAILURE(restart());
    }
    void TearDown() override
    {
        setDesktopFolderForTests(QString());
        setFolderJournalMinimumForTests(-1);
        setFolderJournalProbe({});
    }

    // The program ends and starts again, as the seller starts it.
    void restart()
    {
        if (invoiceformloaded())
            unloadinvoiceform();
        ASSERT_EQ(storekit::restartProgram(), StartupResult::Ready);
        fillinvoicehooks();
        fillinvoicerecordshooks();
        settings().showinvoicemodal = 0;
        settings().keepsamefolder = false;
    }

    // In the child: the seller invoices every record of the folder, picks each buyer's status from
    // the status list and leaves the invoice with Next. A byte goes to `steps` as each invoice comes
    // up and as each step of a commit begins.
    void invoiceInChild(int steps)
    {
        const std::function<void()> tell = storekit::tellEveryStep(steps);
        // The forked child has none of the threads the parent's painting started: a window that
        // paints would wait on them for ever. The window works as shown, but paints nothing.
        getinvoiceform().setUpdatesEnabled(false);
        std::vector<int> rows;
        for (int r = 1; r < fromgrid().Rows(); ++r)
            rows.push_back(r);
        fromgrid().setSelectedRows(rows);
        QTimer seller;
        seller.setInterval(0);
        bool acting = false;
        QObject::connect(&seller, &QTimer::timeout, [&] {
            if (acting || !invoiceformloaded())
                return;
            invoiceform& form = getinvoiceform();
            if (!form.isVisible() || invoiceg().invoicedone || g().dialogcancelled)
                return;
            acting = true;
            tell();
            auto& status = test::control<QComboBox>(form, "Combo3");
            status.setCurrentIndex(status.findText(newStatus.at(form.shownuserid())));
            form.Combo3_Click();
            auto& bar = test::control<QToolBar>(form, "Toolbar1");
            for (QAction* action : bar.actions()) {
                if (action->objectName() == QLatin1String("Next")) {
                    QWidget* tool = bar.widgetForAction(action);
                    QTest::mouseClick(tool, Qt::LeftButton, {}, QPoint(tool->width() / 3, tool->height() / 2));
                }
            }
            acting = false;
        });
        seller.start();
        showinvoices();
        _exit(0);
    }

    // Record key -> the folders whose file holds it, and the status it has there.
    struct Found {
        QStringList folders;
        QString status;
    };
    std::map<QString, Found> recordsOnDisk() const
    {
        std::map<QString, Found> found;
        for (const QString& folder : folders) {
            if (!QFile::exists(folderfilepath(folder)))
                continue;
            const std::unique_ptr<Grid> grid = storekit::readFolderFile(folderfilepath(folder));
            for (int r = 1; r < grid->Rows(); ++r) {
                Found& record = found[storekit::cell(*grid, r, "Key")];
                record.folders.append(folder);
                record.status = storekit::cell(*grid, r, "Status");
            }
        }
        return found;
    }

    void restoreFiles() const
    {
        const QDir data(g().apppath + QStringLiteral("/Data"));
        for (const QString& folder : folders.mid(1))
            QFile::remove(folderfilepath(folder));
        for (const QString& name : data.entryList({QStringLiteral("*.txn-*"), QStringLiteral("*.journal*"), QStringLiteral("folders.changes*")},
                                           QDir::Files))
            QFile::remove(data.filePath(name));
        storekit::writeBytes(folderfilepath(current), oldCurrent);
    }
    // Fifty runs killed at random moments (a fixed seed); counts the runs that left a list of owed
    // moves, records moved, and runs that left the folders' change journal behind.
    struct Killed {
        int owedAtStart = 0;
        int moved = 0;
        int journalLeft = 0;
    };
    void killedRuns(unsigned seed, Killed& killed)
    {
        // A forked child shares the parent's connection to a window system: it must have none.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        std::mt19937 random(seed);
        for (int run = 0; run < 50; ++run) {
            // Four invoices, then two commits of up to ten steps each; past the end the run is not killed.
            const int stepsToWait = static_cast<int>(random() % 26);
            const int delayUs = static_cast<int>(random() % 3000);
            SCOPED_TRACE("run " + std::to_string(run) + ": killed " + std::to_string(delayUs) + " us after step "
                         + std::to_string(stepsToWait));
            ASSERT_TRUE(storekit::runKilledChild([this](int steps) { invoiceInChild(steps); }, stepsToWait, delayUs))
                << "the child failed or hung";

            killed.owedAtStart += QFile::exists(owedmovespath()) ? 1 : 0;
            killed.journalLeft += QFile::exists(folderJournalPath()) ? 1 : 0;
            ASSERT_NO_FATAL_FAILURE(restart());
            const std::map<QString, Found> found = recordsOnDisk();
            EXPECT_EQ(found.size(), 6u) << "no record lost";
            for (const auto& [key, record] : found) {
                SCOPED_TRACE("record " + key.toStdString());
                ASSERT_EQ(record.folders.size(), 1) << record.folders.join(QLatin1Char(',')).toStdString();
                const QString expected = record.status == QLatin1String("Congratulations Sent")
                    ? current
                    : QStringLiteral("ST-") + record.status;
                EXPECT_EQ(record.folders.front(), expected) << "in the folder of its status";
                killed.moved += record.folders.front() == current ? 0 : 1;
            }
            EXPECT_FALSE(QFile::exists(owedmovespath())) << "nothing is owed after the start";
            EXPECT_FALSE(QFile::exists(storeJournalPath()));
            EXPECT_FALSE(QFile::exists(folderJournalPath()));
            EXPECT_EQ(columnTexts(fromgrid(), "Key"),
                      columnTexts(*storekit::readFolderFile(folderfilepath(current)), "Key"))
                << "the start shows the folder as its file holds it";
            restoreFiles();
            ASSERT_TRUE(loadfolder(current));
        }
    }
};

TEST_F(InvoiceRunKilled, AtRandomMomentsTheNextStartLeavesEveryRecordInTheFolderOfItsStatusOnce)
{
    Killed killed;
    ASSERT_NO_FATAL_FAILURE(killedRuns(45, killed));
    EXPECT_GT(killed.owedAtStart, 0) << "some runs were killed between an invoice's save and the moves";
    EXPECT_GT(killed.moved, 0);
}

TEST_F(InvoiceRunKilled, SavedThroughTheChangeJournalTheNextStartLeavesEveryRecordInTheFolderOfItsStatusOnce)
{
    // Every folder large enough to be saved by its journal: each Next's write-back is an append.
    setFolderJournalMinimumForTests(0);
    Killed killed;
    ASSERT_NO_FATAL_FAILURE(killedRuns(4563, killed));
    EXPECT_GT(killed.journalLeft, 0) << "some runs were killed with changes in the journal";
    EXPECT_GT(killed.moved, 0);
}

} // namespace
} // namespace bm::invoicerunkilled_test
