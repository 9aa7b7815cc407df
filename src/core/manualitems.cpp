#include "core/manualitems.h"

#include "core/itemrowindex.h"
#include "core/keptrowcount.h"
#include "core/recordcolumnkeys.h"

#include <QHash>

#include <algorithm>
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
    const QHash<QString, int>* items(Grid& grid) { return follow(grid) ? &m_items : nullptr; }

private:
    std::vector<int> columnsIn(const Grid& grid) const override
    {
        const int itemCol = grid.ColIndex(col::ItemNumber);
        const int manualCol = grid.ColIndex(col::ManuallyAdded);
        return itemCol < 0 || manualCol < 0 ? std::vector<int>() : std::vector<int>{itemCol, manualCol};
    }

    void clearCounts() override { m_items.clear(); }

    void countRow(int row, int sign) override
    {
        if (!isMarked(grid().cellView(row, cols()[1])))
            return;
        const QString item = QString::fromUtf8(grid().cellView(row, cols()[0]));
        const int n = (m_items[item] += sign);
        if (n <= 0)
            m_items.remove(item);
    }

    QHash<QString, int> m_items;
};

KeptManualItems& keptManualItems()
{
    static KeptManualItems kept;
    return kept;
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
