#pragma once

#include "core/storekit.h"

#include "archive/archivegrid.h"
#include "archive/archivehooks.h"
#include "archive/archivetree.h"
#include "archive/ui/archivecommands.h"
#include "archive/archiveview.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace bm::archive_test {

using storekit::cell;
using storekit::Cells;

// A record of a test: its key, "Status Date" and item number (every other cell empty unless given).
struct Rec {
    const char* key;
    const char* statusDate;
    const char* item = "";
};

inline QString archiveFolder()
{
    return g().apppath + QStringLiteral("/Archive");
}
inline QString monthFile(const char* year, const char* month)
{
    return archiveFolder() + QLatin1Char('/') + QLatin1String(year) + QLatin1Char('/') + QLatin1String(month)
           + QStringLiteral("_Archive.dat");
}
inline QString completedFile()
{
    return folderfilepath(QStringLiteral("ST-Completed"));
}

// A record grid with the default key row and the records, each with "Status" "Completed".
inline std::unique_ptr<Grid> recordGrid(const std::vector<Rec>& records)
{
    auto grid = std::make_unique<Grid>();
    writeDefaultKeyRow(*grid);
    for (const Rec& r : records)
        storekit::addRecord(
            *grid, {{"Key", r.key}, {"Status Date", r.statusDate}, {"Item #", r.item}, {"Status", "Completed"}});
    return grid;
}
inline void writeCompleted(const std::vector<Rec>& records)
{
    saveTableFile(completedFile(), *recordGrid(records));
}
// A month file holding the records in the archive's column order.
inline void writeMonth(const QString& path, const std::vector<Rec>& records)
{
    const std::unique_ptr<Grid> from = recordGrid(records);
    Grid month;
    initarchivegrid(month);
    ArchiveRowCopy copy(*from, month);
    for (int r = 1; r < from->Rows(); ++r)
        copy.copy(r);
    QDir().mkpath(QFileInfo(path).path());
    saveTableFile(path, month);
}
inline QString app(const QString& relative)
{
    return g().apppath + QLatin1Char('/') + relative;
}
// Every file under a folder of the application folder with its bytes.
inline std::map<QString, QByteArray> filesUnder(const QString& relative)
{
    std::map<QString, QByteArray> files;
    const QString root = app(relative);
    for (const QString& name : test::everythingUnder(root)) {
        const QString path = root + QLatin1Char('/') + name;
        if (QFileInfo(path).isFile())
            files[name] = storekit::fileBytes(path);
    }
    return files;
}
// The "Key" cells of a table file, its columns keyed from its key row; "<no file>" without one.
inline QStringList keysIn(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {QStringLiteral("<no file>")};
    return storekit::columnTexts(*storekit::readFolderFile(path), "Key");
}

// A fresh application folder with the record store, \Archive, the folder tree with its status
// folders, the archive's hooks filled as the program fills them, and the clock at Mar-15-2024 10:00.
class ArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storekit::freshRecordStore();
        QDir().mkpath(archiveFolder());
        inittreeview();
        initformletters();
        fillarchivehooks();
        clock().setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        g().currentfolderkey = QStringLiteral("ST-Current & Recent");
    }
};

} // namespace bm::archive_test
