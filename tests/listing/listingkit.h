#pragma once

#include "support/scripteddialoghost.h"
#include "support/testenv.h"

#include "core/appfolders.h"
#include "core/globals.h"
#include "listing/ui/catselectorform.h"
#include "listing/listingglobals.h"
#include "listing/postercommands.h"
#include "listing/postermodel.h"
#include "listing/ui/postertoolbar.h"
#include "listing/ui/postform.h"
#include "listing/postertable.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace bm::listing_test {

// The listing editor as a test starts it: no poster window, an empty listing, the toolbar as built.
inline void resetListingForTests()
{
    delete postformloaded();
    delete catselectorformloaded();
    resetListingGlobals();
    Grid& grid = postgrid();
    grid.Clear();
    grid.setRows(0);
    grid.setCols(0);
    postermodel().reset();
    registerpostercommands();
}

// A test with its own application folder and its folders made.
class ListingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g().apppath = applicationfolder();
        makefolders();
    }

    static QString appFile(const QString& relative) { return g().apppath + QLatin1Char('/') + relative; }
};

// A table file of the given rows (cells) and check states, written by the program's own writer.
inline void writeTable(const QString& path, const std::vector<QStringList>& rows,
                       const std::vector<std::pair<std::pair<int, int>, CellCheck>>& checks = {})
{
    Grid grid;
    int cols = 0;
    for (const QStringList& row : rows)
        cols = std::max(cols, static_cast<int>(row.size()));
    grid.setCols(cols);
    grid.setRows(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < rows[static_cast<size_t>(r)].size(); ++c)
            grid.setTextMatrix(r, c, rows[static_cast<size_t>(r)][c]);
    for (const auto& [cell, state] : checks)
        grid.setCellChecked(cell.first, cell.second, state);
    saveTableFile(path, grid);
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A listing in a grid of its own: the record's labels and the values given (row, column, text).
inline void fillListing(Grid& grid, const std::vector<std::tuple<int, int, QString>>& cells)
{
    initpostgrid(grid);
    for (const auto& [row, col, text] : cells)
        grid.setTextMatrix(row, col, text);
}

} // namespace bm::listing_test
