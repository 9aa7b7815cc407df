#include "core/manualitems.h"

#include "core/itemrowindex.h"
#include "core/keptrowcount.h"
#include "core/recordcolumnkeys.h"

#include <QHash>

#include <algorithm>
#include <memory>
#include <utility>

namespace bm {
namespace manualitems_detail {

bool isMarked(QByteArrayView cell)
{
    return cell == QByteArrayView("1");
}

// How many marked rows hold each item text.
class KeptManualItems final : public KeptRowCount
{
public:
    // The item texts of the marked rows with their counts; null when the columns are missing.
    const QHash<QString, int>* items(Grid& grid) { return follow(grid) ? &static_cast<const Items&>(counts()).items : nullptr; }

private:
    // Changes counted before the rows counted ahead are added may count an item out below zero for a
    // while; an item whose count comes to zero goes.
    struct Items final : Counts {
        QHash<QString, int> items;

        void countCells(const std::vector<QByteArrayView>& cells, int sign) override
        {
            if (isMarked(cells[1]))
                addTo(QString::fromUtf8(cells[0]), sign);
        }
        void add(const Counts& other) override
        {
            const QHash<QString, int>& more = static_cast<const Items&>(other).items;
            for (auto it = more.cbegin(); it != more.cend(); ++it)
                addTo(it.key(), it.value());
        }
        void addTo(const QString& item, int n)
        {
            if ((items[item] += n) == 0)
                items.remove(item);
        }
    };

    std::vector<int> columnsIn(const Grid& grid) const override
    {
        const int itemCol = grid.ColIndex(col::ItemNumber);
        const int manualCol = grid.ColIndex(col::ManuallyAdded);
        return itemCol < 0 || manualCol < 0 ? std::vector<int>() : std::vector<int>{itemCol, manualCol};
    }

    std::unique_ptr<Counts> newCounts() const override { return std::make_unique<Items>(); }
};

// Made with the program rather than at its first use: the first load of a large folder counts it
// ahead only for the kept counts that exist then (KeptRowCount::countAhead).
KeptManualItems keptItems;

KeptManualItems& keptManualItems()
{
    return keptItems;
}

} // namespace manualitems_detail

namespace mid = manualitems_detail;

std::vector<QString> manuallyaddeditems(Grid& grid)
{
    const QHash<QString, int>* kept = mid::keptManualItems().items(grid);
    if (!kept)
        return {};
    const int itemCol = grid.ColIndex(col::ItemNumber);
    const int manualCol = grid.ColIndex(col::ManuallyAdded);
    // Each item where its first marked row stands, found through the item index.
    std::vector<std::pair<int, QString>> firstRows;
    for (auto it = kept->cbegin(); it != kept->cend(); ++it) {
        if (it.key().isEmpty())
            continue;
        for (int row : itemrowindex().rowsOf(grid, it.key())) {
            if (mid::isMarked(grid.cellView(row, manualCol)) && grid.cellView(row, itemCol) == it.key().toUtf8()) {
                firstRows.emplace_back(row, it.key());
                break;
            }
        }
    }
    std::sort(firstRows.begin(), firstRows.end());
    std::vector<QString> items;
    items.reserve(firstRows.size());
    for (auto& [row, item] : firstRows)
        items.push_back(std::move(item));
    return items;
}

} // namespace bm
