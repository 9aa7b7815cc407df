/*
 * Gives the poster grid the starting values of a listing type and shows the rows that type uses.
 * The built-in values come from a resource table and are saved as a defaults file for each type
 * that has none; loading and saving then work on the file of the current type. That type is read
 * from `auctiontype` in the shared listing state, which has to be set beforehand. A failed load is
 * shown at once, while a failed save is handed back to the caller.
 */
#include "listing/postdefaults.h"

#include "core/helpers.h"
#include "listing/listingerrors.h"
#include "listing/listingglobals.h"
#include "listing/postermodel.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "core/resourcetable.h"
#include "platform/dialogs.h"

#include <QFileInfo>

namespace bm {

namespace postdefaults_detail {

// What one resource row sets in one grid row. An optional without a value leaves that part of the
// grid untouched.
struct DefaultCell {
    int row = 0;
    QString types;
    std::optional<QString> value;
    std::optional<QString> code;
    std::optional<CellCheck> check;
};

// "~" means leave the cell alone, while an empty text is a real value that clears it.
std::optional<QString> part(const QString& text)
{
    return text == QLatin1String("~") ? std::nullopt : std::optional<QString>(text);
}

const std::vector<DefaultCell>& defaultCells()
{
    // The resource is read and parsed on the first call only; later calls get the same list.
    static const std::vector<DefaultCell> cells = [] {
        std::vector<DefaultCell> out;
        for (const QStringList& row : readResourceTable(QStringLiteral(":/listing/postdefaults.tsv"), 5,
                                                        QStringLiteral("poster's built-in defaults"))) {
            // Any text other than "1" or "2" leaves this unset, and the check mark in the grid
            // stays as it is.
            std::optional<CellCheck> check;
            if (row[4] == QLatin1String("1"))
                check = CellCheck::Checked;
            else if (row[4] == QLatin1String("2"))
                check = CellCheck::Unchecked;
            out.push_back({row[0].toInt(), row[1], part(row[2]), part(row[3]), check});
        }
        return out;
    }();
    return cells;
}

// The first letter is the key into the resource's type column, so a type's text must not start
// with the letter of another.
QChar letterOf(const ListingType& type)
{
    return type.text.at(0);   // "S", "R", "F"
}

} // namespace postdefaults_detail

namespace pdd = postdefaults_detail;

void writebuiltindefaults(Grid& grid, const ListingType& type)
{
    for (const pdd::DefaultCell& cell : pdd::defaultCells()) {
        // A types text of "RF" applies to regular and fixed-price items and is skipped for store
        // items. Rows past the end of the grid are skipped too.
        if (!cell.types.contains(pdd::letterOf(type)) || cell.row >= grid.Rows())
            continue;
        if (cell.value)
            grid.setTextMatrix(cell.row, kValueCol, *cell.value);
        if (cell.code)
            grid.setTextMatrix(cell.row, kCodeCol, *cell.code);
        if (cell.check)
            grid.setCellChecked(cell.row, kValueCol, *cell.check);
    }
}

// The grid serves as the work area and keeps the values of the last type made. Cells that a type's
// entries do not name keep what was in them, including what the type before wrote.
void createpostdefaults(Grid& grid)
{
    for (const ListingType& type : listingtypes()) {
        const QString path = defaultsfilepath(type);
        // An existing file is left alone, as it may hold defaults the seller saved.
        if (QFileInfo::exists(path))
            continue;
        writebuiltindefaults(grid, type);
        savepostfile(grid, path);
    }
}

void createpostdefaults()
{
    createpostdefaults(postgrid());
}

void showrowsfortype(Grid& grid, const QString& auctiontype, const QStringList& hidden)
{
    // `Kept` touches nothing, so the row stays shown or hidden as it was before the call.
    enum Show { Shown, Hidden, Kept };
    struct Rule {
        std::initializer_list<int> rows;
        Show regular, store, fixed;
    };
    // Store items have no reserve, no Buy It Now and the store's own upgrades; fixed-price items
    // have no starting bid and no reserve; the categories show for fixed-price items in any case.
    static const Rule rules[] = {
        {{postrow::StartingBid}, Shown, Shown, Hidden},
        {{postrow::ReservePrice}, Shown, Hidden, Hidden},
        {{postrow::BuyItNow}, Shown, Hidden, Shown},
        {{postrow::Category, postrow::Category2}, Kept, Kept, Shown},
        {{postrow::Gallery, postrow::StoreCategory2}, Shown, Kept, Shown},
        {{26, 27, 28, 29}, Shown, Hidden, Shown},
        {{30}, Hidden, Kept, Hidden},
        {{31, 32, 33}, Hidden, Shown, Hidden},
    };
    const bool store = auctiontype == QLatin1String("Store");
    const bool fixed = auctiontype == QLatin1String("Fixed Price");
    const bool regular = auctiontype == QLatin1String("Regular");
    // An empty or unknown type skips the labels and the rules, but the rows at the end are hidden
    // all the same.
    if (store || fixed || regular) {
        if (store) {
            grid.setTextMatrix(31, kLabelCol, QStringLiteral("Featured Store"));
            grid.setTextMatrix(32, kLabelCol, QStringLiteral("Highlighted Store"));
            grid.setTextMatrix(33, kLabelCol, QStringLiteral("Bold Font Store"));
        }
        for (const Rule& rule : rules) {
            // For "Store" the reserve price row comes out as Hidden, and row 30 as Kept, for which
            // neither branch below runs.
            const Show show = store ? rule.store : (fixed ? rule.fixed : rule.regular);
            for (const int row : rule.rows) {
                if (show == Shown)
                    showposterrow(grid, row, hidden);
                else if (show == Hidden)
                    hideposterrow(grid, row);
            }
        }
    }
    // Comes after the rules so that these rows end up hidden for every type.
    for (const int row : {postrow::ItemSpecifics, 54, 51})
        hideposterrow(grid, row);
}

bool loadpostdefaults()
{
    ListingGlobals& lg = listingg();
    Grid& grid = postgrid();
    QString path;
    try {
        // Without a type, or without its file, nothing is loaded and the grid keeps its values;
        // the status text, the scrolling and the row display below still follow.
        const std::optional<ListingType> type = listingtypeoftext(lg.auctiontype);
        path = type ? defaultsfilepath(*type) : QString();
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            loadpostfile(grid, path);
            initpostgrid(grid);
        }
        postermodel().setStatusText(lg.auctiontype + QStringLiteral(" Auction Defaults Loaded"));
        postermodel().scrollGrid(lg.postgridtoprow);
        // When no list of hidden labels comes back, an empty one is used.
        showrowsfortype(grid, lg.auctiontype, readhiddenrowlabels().value_or(QStringList()));
    } catch (const std::exception& e) {
        // Once a damaged file has been renamed aside, createpostdefaults finds none under that
        // name and can write the built-in one.
        showlistingerror(e, QStringLiteral("Error Loading Post Defaults"), KeepDamaged::Aside);
        return false;
    }
    return true;
}

// No failure is returned both after a save and when no known type is chosen, in which case nothing
// is written.
std::optional<Failure> savePostDefaults()
{
    const std::optional<ListingType> type = listingtypeoftext(listingg().auctiontype);
    if (!type)
        return std::nullopt;
    try {
        // The price is cleared in the live poster grid and not just in the file, so it is gone
        // even if the save then fails.
        Grid& grid = postgrid();
        // A store item has no Buy It Now price: none is kept for the next one.
        if (type->text == QLatin1String("Store"))
            grid.setTextMatrix(postrow::BuyItNow, kValueCol, QString());
        savepostfile(grid, defaultsfilepath(*type));
    } catch (const std::exception& e) {
        return listingFailure(e, QStringLiteral("Error Saving Post Defaults"), KeepDamaged::No);
    }
    return std::nullopt;
}

} // namespace bm
