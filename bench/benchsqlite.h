#pragma once

// The seller's records in SQLite, for the goals held against it: every record of the given folder
// files in one table, a text column per cell, without an index, and a search by the start of a
// buyer's ID answered from it as the program answers it from its folders (every row read whole).

#include "core/recordcolumnkeys.h"
#include "platform/grid.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <cstddef>

namespace bm::bench {

struct SqliteRecords {
    sqlite3* db = nullptr;
    int userCol = -1;

    // The database file `path` made anew from the folder files `files`.
    SqliteRecords(const QString& path, const QStringList& files)
    {
        QFile::remove(path);
        sqlite3_open(path.toUtf8().constData(), &db);
        Grid grid;
        for (const QString& file : files) {
            grid.LoadGrid(file);
            if (userCol < 0) {
                for (int c = 0; c < grid.Cols(); ++c)
                    if (grid.TextMatrix(0, c) == col::UserID)
                        userCol = c;
                QByteArray columns;
                for (int c = 0; c < grid.Cols(); ++c)
                    columns += (c ? ", c" : "c") + QByteArray::number(c) + " TEXT";
                sqlite3_exec(db, ("CREATE TABLE records(" + columns + ");").constData(), nullptr, nullptr, nullptr);
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            }
            QByteArray marks = "?";
            for (int c = 1; c < grid.Cols(); ++c)
                marks += ", ?";
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(db, ("INSERT INTO records VALUES(" + marks + ")").constData(), -1, &insert, nullptr);
            for (int r = 1; r < grid.Rows(); ++r) {
                for (int c = 0; c < grid.Cols(); ++c) {
                    const QByteArrayView cell = grid.cellView(r, c);
                    sqlite3_bind_text(insert, c + 1, cell.data(), static_cast<int>(cell.size()), SQLITE_TRANSIENT);
                }
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~SqliteRecords() { sqlite3_close(db); }
    SqliteRecords(const SqliteRecords&) = delete;
    SqliteRecords& operator=(const SqliteRecords&) = delete;

    // The rows whose buyer's ID is LIKE `pattern` (which escapes with a backslash), each read whole:
    // their cells' bytes, counted so that nothing is skipped.
    std::size_t searchForBuyer(const char* pattern) const
    {
        sqlite3_stmt* query = nullptr;
        const QByteArray sql = "SELECT * FROM records WHERE c" + QByteArray::number(userCol) + " LIKE ? ESCAPE '\\'";
        sqlite3_prepare_v2(db, sql.constData(), -1, &query, nullptr);
        sqlite3_bind_text(query, 1, pattern, -1, SQLITE_STATIC);
        std::size_t bytes = 0;
        while (sqlite3_step(query) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(query); ++c)
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(query, c)) + (sqlite3_column_text(query, c) ? 1 : 0);
        sqlite3_finalize(query);
        return bytes;
    }
};

} // namespace bm::bench
