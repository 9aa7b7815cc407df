/*
 * Works out once, key by key, which source column feeds each target column, so that the questions
 * asked of the map afterwards need neither grid again.
 */
#include "core/recordcolumnmap.h"

#include "core/recordmodel.h"
#include "platform/grid.h"

#include <algorithm>

namespace bm {

RecordColumnMap::RecordColumnMap(const Grid& from, const Grid& to, const QString& sourceName,
                                 const QString& targetName)
    : m_sourceOf(static_cast<size_t>(std::max(to.Cols(), 0)), -1)
    , m_sourceCols(from.Cols())
{
    for (const QString& key : SaleRecordKeys()) {
        const int t = to.ColIndex(key);
        const int s = from.ColIndex(key);
        if (t < 0 || s < 0) {
            m_problem = QStringLiteral("The %1 has no column \"%2\".").arg(t < 0 ? targetName : sourceName, key);
            return;
        }
        m_sourceOf[static_cast<size_t>(t)] = s;
    }
}

bool RecordColumnMap::onlyRecordColumns() const
{
    return std::find(m_sourceOf.begin(), m_sourceOf.end(), -1) == m_sourceOf.end();
}

bool RecordColumnMap::sameColumns() const
{
    // The counts are compared because the loop sees target columns only: a source with 58 columns
    // and a target with its first 56 would otherwise pass as the same.
    if (!m_problem.isEmpty() || static_cast<int>(m_sourceOf.size()) != m_sourceCols)
        return false;
    for (size_t t = 0; t < m_sourceOf.size(); ++t) {
        if (m_sourceOf[t] != static_cast<int>(t))
            return false;
    }
    return true;
}

} // namespace bm
