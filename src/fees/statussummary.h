#pragma once

#include "platform/money.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace bm {

class Grid;

// One line of the status summary: a folder's sold records ("ES" 3), the running records of every
// folder ("Items Still Running", "ES" 0), or a folder without records (0, .00).
struct SummaryLine {
    QString name;
    qint64 items = 0;
    Cents subtotal;
};

inline constexpr QStringView kRunningLine = u"Items Still Running";
inline constexpr QStringView kCurrentWinnersLine = u"Current & Recent Winners";

// Gathers the summary one folder at a time, in the folder tree's order.
class StatusSummary
{
public:
    // A folder's records (`records` row 0 the keys); a folder without records gets a zero line.
    void addfolder(const QString& status, const Grid& records);
    // A folder whose file does not exist.
    void addmissingfolder(const QString& status);
    const std::vector<SummaryLine>& lines() const { return m_lines; }

private:
    SummaryLine& line(const QString& name);
    std::vector<SummaryLine> m_lines;
};

// Builds the summary from the status folders of the tree ("Completed" never read), each loaded
// into togrid in turn; togrid is left with its key row only. Throws what a folder load throws.
std::vector<SummaryLine> buildstatussummary();

// The folder key a double-click on summary line `index` (0 the first line under the headings)
// opens: the two "Current & Recent" lines open that folder, a folder's line its own; "" for the
// running items' line and for a line of no items.
QString summarylinefolderkey(const std::vector<SummaryLine>& lines, int index);

} // namespace bm
