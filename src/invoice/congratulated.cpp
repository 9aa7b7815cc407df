/*
 * Keeps one grid for the whole program, which loading, emptying and the lookup share. The lookup
 * finds its column by key, so the keys have to be set from row 0 after each load.
 */
#include "invoice/congratulated.h"

#include "core/casefile.h"
#include "core/globals.h"
#include "core/recordcolumnkeys.h"
#include "platform/tablefile.h"

#include <QFileInfo>

namespace bm {

Grid& checkcongratsgrid()
{
    static Grid grid;
    return grid;
}

void loadcongratssent()
{
    const QString path = casefile(g().apppath, QStringLiteral("Data/Congratulations_Sent.dat"));
    if (!QFileInfo::exists(path))
        return;
    Grid& grid = checkcongratsgrid();
    try {
        grid.LoadGrid(path);
    } catch (const TableFileError&) {
        // A copy that cannot be read warns of nobody; the folder itself tells the seller when shown.
        return;
    }
    grid.setColKeysFromRow0();
}

void emptycongratsgrid()
{
    Grid& grid = checkcongratsgrid();
    grid.Clear();
    grid.setRows(0);
    grid.setCols(0);
}

bool wascongratulated(const QString& userid)
{
    const QString id = userid.trimmed();
    const Grid& grid = checkcongratsgrid();
    const int col = grid.ColIndex(col::UserID);
    // The search starts at row 1 to pass over the headings; a copy without a user ID column
    // congratulates nobody.
    return !id.isEmpty() && col >= 0 && grid.FindRow(id, 1, col) >= 1;
}

} // namespace bm
