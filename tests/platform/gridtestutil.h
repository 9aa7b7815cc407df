/*
 * Fills a grid from rows of strings, reads its texts back as plain lists, and moves whole files
 * between disk and byte arrays, so that tests can compare ordinary values.
 */
#pragma once

#include "platform/grid.h"
#include "support/testenv.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

// Small helpers shared by the platform tests (one unity build, so defined once here).
namespace bm::test {

// Columns from the first row, then one AddItem per row.
inline void fillGrid(Grid& grid, const std::vector<QStringList>& rows)
{
    grid.setRows(0);
    // The first row's length sets the column count; an empty list asks for 0 columns, since
    // front() may not be called on an empty vector.
    grid.setCols(rows.empty() ? 0 : static_cast<int>(rows.front().size()));
    for (const auto& row : rows)
        grid.AddItem(row);
}

inline std::vector<QStringList> gridTexts(const Grid& grid)
{
    std::vector<QStringList> out;
    for (int r = 0; r < grid.Rows(); ++r)
        out.push_back(grid.rowTexts(r));
    return out;
}

inline QStringList columnTexts(const Grid& grid, int col, int fromRow = 0)
{
    QStringList out;
    for (int r = fromRow; r < grid.Rows(); ++r)
        out.append(grid.TextMatrix(r, col));
    return out;
}

inline QString pathIn(const QString& name)
{
    return dataHome() + QLatin1Char('/') + name;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A fatal ASSERT needs a void function, so a failed open is noted here and an empty array
    // comes back.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

} // namespace bm::test
