/*
 * Turns rows of text cells into table-file bytes in two passes: the first finds the widest row,
 * which fixes the column count, and the second writes the cells escaped.
 */
#include "sim/tablewriter.h"

#include <algorithm>

namespace bm::sim {

namespace tablewriter_detail {

void appendCell(QByteArray& out, const QString& cell)
{
    // The bytes of a multi-byte UTF-8 character are all above 127, so none of them can match the
    // four cases.
    for (const char c : cell.toUtf8()) {
        switch (c) {
        case '\\':
            out.append("\\\\");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        default:
            out.append(c);
        }
    }
}

} // namespace tablewriter_detail

QByteArray tableFileBytes(const std::vector<QStringList>& rows)
{
    qsizetype cols = 0;
    for (const QStringList& row : rows)
        cols = std::max(cols, row.size());
    QByteArray out = "BMTABLE\t1\t" + QByteArray::number(static_cast<qulonglong>(rows.size())) + '\t'
                     + QByteArray::number(cols) + '\n';
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c < cols; ++c) {
            if (c > 0)
                out.append('\t');
            // A missing cell still gets its tab: one cell among three columns ends in two tabs.
            if (c < row.size())
                tablewriter_detail::appendCell(out, row.at(c));
        }
        out.append('\n');
    }
    out.append("END\n");
    return out;
}

} // namespace bm::sim
