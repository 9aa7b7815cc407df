/*
 * Turns the status folders into summary lines of item counts and subtotals, and maps a line back
 * to its folder. buildstatussummary walks the folder keys, loads a folder's file into the shared
 * togrid, and passes that grid to addfolder, or calls addmissingfolder when there is no file. Both
 * find their line through line(), so the lines stand in the order they were first asked for.
 * summarylinefolderkey later reads the finished lines by index.
 */
#include "fees/statussummary.h"

#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "platform/grid.h"

#include <QFileInfo>

namespace bm {

namespace statussummary_detail {

const QString kCurrent = QStringLiteral("Current & Recent");

} // namespace statussummary_detail

namespace ssd = statussummary_detail;

// Finds a line by name, letter case ignored, or appends a zero one. The reference points into
// m_lines, so a later call that appends can leave it dangling; use it before asking for another
// line.
SummaryLine& StatusSummary::line(const QString& name)
{
    for (SummaryLine& l : m_lines) {
        if (l.name.compare(name, Qt::CaseInsensitive) == 0)
            return l;
    }
    m_lines.push_back({name, 0, Cents()});
    return m_lines.back();
}

void StatusSummary::addfolder(const QString& status, const Grid& records)
{
    if (records.Rows() < 2) {
        addmissingfolder(status);
        return;
    }
    const int es = records.ColIndex(col::ES);
    const int subtotal = records.ColIndex(col::SubTotal);
    if (es < 0)
        return;
    const QString name = status == ssd::kCurrent ? kCurrentWinnersLine.toString() : status;
    for (int row = 1; row < records.Rows(); ++row) {
        const QString end = records.TextMatrix(row, es);
        // Rows with another "ES" are not counted, so a folder holding none but those gets no line
        // at all.
        if (end != QLatin1String("0") && end != QLatin1String("3"))
            continue;
        SummaryLine& l = line(end == QLatin1String("0") ? kRunningLine.toString() : name);
        ++l.items;
        const Cents amount = subtotal < 0 ? Cents() : Cents::ofCell(records.TextMatrix(row, subtotal));
        // A sum too large to hold leaves the subtotal as it was, though the item is still counted.
        l.subtotal = l.subtotal.plus(amount).value_or(l.subtotal);
    }
}

void StatusSummary::addmissingfolder(const QString& status)
{
    SummaryLine& l = line(status);
    l.items = 0;
    l.subtotal = Cents();
}

std::vector<SummaryLine> buildstatussummary()
{
    StatusSummary summary;
    for (const QString& key : statusfoldernodekeys()) {
        if (key == QLatin1String("ST-Completed"))
            continue;
        // Drops the "ST-" prefix: "ST-Completed" would give "Completed".
        const QString status = key.mid(3);
        const QString path = folderfilepath(key);
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            summary.addmissingfolder(status);
            continue;
        }
        if (!loadtogrid(key))
            throw std::runtime_error("The folder " + status.toStdString() + " could not be read.");
        summary.addfolder(status, togrid());
    }
    togrid().setRows(std::min(togrid().Rows(), 1));
    return summary.lines();
}

QString summarylinefolderkey(const std::vector<SummaryLine>& lines, int index)
{
    if (index < 0 || index >= static_cast<int>(lines.size()) || lines[static_cast<size_t>(index)].items == 0)
        return {};
    const QString& name = lines[static_cast<size_t>(index)].name;
    if (name == kCurrentWinnersLine || name == ssd::kCurrent)
        return QStringLiteral("ST-") + ssd::kCurrent;
    if (name == kRunningLine)
        return {};
    return QStringLiteral("ST-") + name;
}

} // namespace bm
