#pragma once

// The folder journal's tests' fixture and helpers, which its parts share.

#include "core/folderjournal.h"

#include "core/folderstore.h"
#include "dialogs/recordquestions.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/recordtotals.h"
#include "core/refreshbook.h"
#include "core/settings.h"
#include "core/statusmoves.h"
#include "core/storetransaction.h"
#include "platform/clock.h"
#include "platform/grid.h"
#include "platform/linescan.h"
#include "platform/savefile.h"
#include "platform/sha256.h"
#include "platform/tablefile.h"
#include "storekit.h"
#include "support/scripteddialoghost.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bm::folderjournal_test {

using storekit::addRecord;
using storekit::cell;
using storekit::columnTexts;
using storekit::fileBytes;
using storekit::writeBytes;

const QString kCurrent = QStringLiteral("ST-Current & Recent");
const QString kPaid = QStringLiteral("ST-Paid");

// The folder file of a key as it lies on disk (folderfilepath would bring it up to date first).
inline QString fjRawPath(const QString& folderKey)
{
    return g().apppath + QStringLiteral("/Data/") + safefilename(statusnameofkey(folderKey)) + QStringLiteral(".dat");
}

// How many entries the journal holds (each begins a line with its magic word).
inline int fjEntries()
{
    const QByteArray bytes = fileBytes(folderJournalPath());
    return static_cast<int>(bytes.startsWith("BMCHG\t")) + static_cast<int>(bytes.count("\nBMCHG\t"));
}

// The program's memory of the journal goes, as in a kill; its file stays for the next start.
inline void fjForget()
{
    resetFolderJournal();
}

// The file's last line spoilt in place behind the program's back while its stamp stays (same file,
// size and time written): whatever reads the file for its digest gets the digest of these bytes.
inline void spoilKeepingStamp(const QString& path)
{
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(file.size() - 4));
        ASSERT_EQ(file.write("XYZ\n"), 4);
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

class FolderJournal : public ::testing::Test
{
protected:
    static constexpr int kRecords = 40;
    int appends = 0;

    void SetUp() override
    {
        storekit::freshRecordStore();
        clock().setNow(QDateTime(QDate(2005, 3, 5), QTime(9, 0)));
        setFolderJournalMinimumForTests(0);
        setFolderJournalProbe([this](JournalStep step) { appends += step == JournalStep::Append ? 1 : 0; });
        g().currentfolderkey = kCurrent;
        // Enough records that a few changed rows stay well within a quarter of the file.
        for (int i = 1; i <= kRecords; ++i) {
            const QByteArray n = QByteArray::number(i);
            addRecord(fromgrid(), {{"Key", n.constData()}, {"Item #", ("item" + n).constData()}, {"Current Bid", "10"},
                                   {"Qty", "1"}, {"Status", "Congratulations Sent"}});
        }
        ASSERT_TRUE(savefolder(kCurrent));
        // Loaded, the grid holds its file row for row: its saves can name their rows.
        ASSERT_TRUE(loadfolder(kCurrent));
        appends = 0;
    }
    void TearDown() override
    {
        setFolderJournalMinimumForTests(-1);
        setFolderJournalProbe({});
        setSaveStepFailureForTests({});
    }

    // The seller's move of `rows` of the shown folder to "Paid".
    static void moveToPaid(const std::vector<int>& rows)
    {
        fromgrid().setSelectedRows(rows);
        test::ScriptedDialogHost host;
        host.expectMessage("Confirm Status Update", test::TextMatch(), MsgResult::Yes);
        EXPECT_FALSE(updateselectedstatus(kPaid, askStatusUpdate));
    }

    // The files a clean run writes for the move (saved whole); then both files as they were (a
    // target that had no file has none again), the shown folder loaded again.
    std::pair<QByteArray, QByteArray> filesOfACleanMove(const std::vector<int>& rows)
    {
        const QByteArray oldCurrent = fileBytes(fjRawPath(kCurrent));
        const bool paidExisted = QFileInfo::exists(fjRawPath(kPaid));
        const QByteArray oldPaid = fileBytes(fjRawPath(kPaid));
        setFolderJournalMinimumForTests(-1);
        moveToPaid(rows);
        EXPECT_EQ(appends, 0);
        const std::pair<QByteArray, QByteArray> files{fileBytes(fjRawPath(kCurrent)), fileBytes(fjRawPath(kPaid))};
        writeBytes(fjRawPath(kCurrent), oldCurrent);
        if (paidExisted)
            writeBytes(fjRawPath(kPaid), oldPaid);
        else
            QFile::remove(fjRawPath(kPaid));
        setFolderJournalMinimumForTests(0);
        EXPECT_TRUE(loadfolder(kCurrent));
        return files;
    }

    // A refresh whose change went to the journal after its undo copies were made, while another
    // folder's parts keep the journal through the undo's checkpoint of this one; `beforeRefresh`:
    // the folder's file as the undo copy holds it.
    static void refreshSavedByTheJournal(QByteArray& beforeRefresh)
    {
        writePaid();
        moveToPaid({5});
        ASSERT_TRUE(backupbeforerefresh());
        beforeRefresh = fileBytes(fjRawPath(kCurrent));
        // The refresh: a row changed, saved by the change journal onto the file the undo copy shares.
        fromgrid().setText(2, QStringLiteral("Current Bid"), QStringLiteral("99.99"));
        ASSERT_TRUE(savefolder(kCurrent));
        ASSERT_TRUE(folderFileHasJournal(fjRawPath(kCurrent)));
    }

    // "Paid" with records p1 .. p<records>.
    static QStringList writePaid(int records = kRecords)
    {
        Grid target;
        writeDefaultKeyRow(target);
        QStringList keys;
        for (int i = 1; i <= records; ++i) {
            keys.append(QStringLiteral("p%1").arg(i));
            addRecord(target, {{"Key", keys.back().toUtf8().constData()}, {"Status", "Paid"}});
        }
        saveTableFile(fjRawPath(kPaid), target);
        return keys;
    }
};

} // namespace bm::folderjournal_test
