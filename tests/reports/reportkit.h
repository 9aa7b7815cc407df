#pragma once

#include "core/storekit.h"

#include "archive/archivegrid.h"
#include "archive/archivehooks.h"
#include "archive/archivetree.h"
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

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace bm::reports_test {

using storekit::Cells;

// A grid of records with the default key row.
inline std::unique_ptr<Grid> records(const std::vector<Cells>& rows)
{
    auto grid = std::make_unique<Grid>();
    writeDefaultKeyRow(*grid);
    for (const Cells& r : rows)
        storekit::addRecord(*grid, r);
    return grid;
}

// The folder file of a status, holding the records.
inline void writeFolder(const char* status, const std::vector<Cells>& rows)
{
    saveTableFile(folderfilepath(QStringLiteral("ST-") + QString::fromUtf8(status)), *records(rows));
}

// The folder file of a status, holding `count` records that `add` adds one by one: a list of cells
// lives only as long as its statement, so each is added as it is made.
inline void writeFolderOf(const char* status, int count, const std::function<void(Grid&, int)>& add)
{
    const std::unique_ptr<Grid> grid = records({});
    for (int i = 0; i < count; ++i)
        add(*grid, i);
    saveTableFile(folderfilepath(QStringLiteral("ST-") + QString::fromUtf8(status)), *grid);
}

inline QString monthPath(const char* year, const char* month)
{
    return g().apppath + QStringLiteral("/Archive/") + QLatin1String(year) + QLatin1Char('/') + QLatin1String(month)
           + QStringLiteral("_Archive.dat");
}

// A month archive holding the records in the archive's own column order.
inline void writeMonth(const char* year, const char* month, const std::vector<Cells>& rows)
{
    const std::unique_ptr<Grid> from = records(rows);
    Grid archive;
    initarchivegrid(archive);
    ArchiveRowCopy copy(*from, archive);
    for (int r = 1; r < from->Rows(); ++r)
        copy.copy(r);
    QDir().mkpath(g().apppath + QStringLiteral("/Archive/") + QLatin1String(year));
    saveTableFile(monthPath(year, month), archive);
}

// The CSV file as Python's csv module reads it.
inline std::vector<QStringList> csvFileRows(const QString& path)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QStringLiteral("import csv,json,sys\n"
                                                       "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                                       "    print(json.dumps(list(csv.reader(f, strict=True))))"),
                  path});
    python.waitForFinished(30000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    std::vector<QStringList> rows;
    for (const QJsonValue row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue cell : row.toArray())
            cells.append(cell.toString());
        rows.push_back(cells);
    }
    return rows;
}

// A fresh application folder with the record store, \Archive, the folder tree with its status
// folders and the clock at Mar-15-2024 10:00; the archive's tree nodes come with buildarchivetree.
class ReportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storekit::freshRecordStore();
        QDir().mkpath(g().apppath + QStringLiteral("/Archive"));
        QDir().mkpath(g().apppath + QStringLiteral("/Reports"));
        inittreeview();
        initformletters();
        clock().setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    }
};

} // namespace bm::reports_test
