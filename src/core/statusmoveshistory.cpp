#include "core/statusmoves.h"
#include "core/statusmovesdetail.h"

#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordtotals.h"
#include "platform/clock.h"
#include "platform/tableline.h"

#include <QByteArrayView>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace bm {
namespace statusmoves_detail {

const QString kCurrentAndRecent = QStringLiteral("Current & Recent");

int columnOf(const Grid& grid, QStringView key)
{
    const int col = grid.ColIndex(key);
    if (col < 0)
        throw MoveFailure(9, QStringLiteral("The folder has no column \"%1\"").arg(key));
    return col;
}

// Whether a text is nothing but blanks, as QString::trimmed sees blanks.
bool isBlank(QByteArrayView text)
{
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80)
            return QString::fromUtf8(text).trimmed().isEmpty();
        if (u != ' ' && (u < 0x09 || u > 0x0d))
            return false;
    }
    return true;
}

bool isAscii(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The history rule on UTF-8 bytes (the same lines as the text's): `out` gets the new history. A
// move restamps thousands of records with it, each without a round trip through text.
void statusHistoryInto(QByteArrayView status, QByteArrayView date, QByteArrayView history, QByteArray& out)
{
    out.clear();
    if (isBlank(status)) {
        out.append(history);
        return;
    }
    const std::string_view wanted(status.data(), static_cast<size_t>(status.size()));
    const std::string_view all(history.data(), static_cast<size_t>(history.size()));
    const auto appendEntry = [&] {
        out.append(status);
        out.append(' ');
        out.append(date);
        out.append("\r\n", 2);
    };
    // A line is its status, one blank and the date; the status part is what precedes the last blank.
    // A line without a CR LF (not written by this rule) ends at the end of the history.
    const auto eachLine = [&all](const auto& visit) {
        for (size_t pos = 0; pos < all.size();) {
            const size_t lineEnd = all.find("\r\n", pos);
            const size_t textEnd = lineEnd == std::string_view::npos ? all.size() : lineEnd;
            const size_t next = lineEnd == std::string_view::npos ? all.size() : lineEnd + 2;
            if (!visit(all.substr(pos, textEnd - pos), all.substr(pos, next - pos)))
                return;
            pos = next;
        }
    };
    // The first line of the status is the one that is re-dated, together with any copy of it; a line
    // of the same status with another date is another event and stays.
    std::optional<std::string_view> first;
    eachLine([&](std::string_view text, std::string_view) {
        const size_t blank = text.rfind(' ');
        if ((blank == std::string_view::npos ? text : text.substr(0, blank)) == wanted)
            first = text;
        return !first;
    });
    out.reserve(history.size() + status.size() + date.size() + 3);
    if (!first) {
        appendEntry();
        out.append(history);
        return;
    }
    eachLine([&](std::string_view text, std::string_view whole) {
        if (text == *first)
            appendEntry();
        else
            out.append(whole.data(), static_cast<qsizetype>(whole.size()));
        return true;
    });
}

Restamp::Restamp(Grid& grid, const QString& status, tableline::LineBlocks* newLines)
    : m_grid(grid)
    , m_newLines(newLines)
    , m_status(status)
    , m_backToCurrent(status == kCurrentAndRecent)
    , m_statusBytes(m_status.toUtf8())
    , m_todayBytes(formatstatusdate(clock().today()).toUtf8())
    , m_statusCol(grid.ColIndex(col::Status))
    , m_dateCol(grid.ColIndex(col::StatusDate))
    , m_historyCol(grid.ColIndex(col::StatusHistory))
{
    // The three cells in the order the line holds them.
    m_order = {{m_statusCol, Status}, {m_dateCol, Date}, {m_historyCol, History}};
    std::sort(m_order.begin(), m_order.end());
    for (const auto& [col, cell] : m_order)
        m_cols.push_back(col);
}

void Restamp::operator()(int i) const
{
    if (m_backToCurrent) {
        for (QStringView key : {col::Status, col::StatusDate, col::PaidVia, col::MiscFees, col::AmountPaid,
                                col::ItemNotes, col::StatusHistory})
            m_grid.setTextMatrix(i, columnOf(m_grid, key), QString());
        recalcRecordRow(m_grid, i);
        return;
    }
    // A folder without one of the columns fails as a lookup of the missing one does.
    if (m_statusCol < 0)
        columnOf(m_grid, col::Status);
    // The three cells are found in one pass over the row's line (the status to compare among
    // them) and spliced into a copy of it; every other cell keeps its bytes unread: one new line
    // a record, made once.
    const RowBytes& line = m_grid.packedRow(i);
    const bool spliced = m_dateCol >= 0 && m_historyCol >= 0 && tableline::findCells(line, m_grid.Cols(), m_cols, m_spans);
    QByteArrayView oldStatus;
    if (spliced) {
        const tableline::CellSpan& span = m_spans[spanOf(Status)];
        oldStatus = span.escaped ? QByteArrayView(m_oldStatus = tableline::unescaped(span)) : span.written();
    } else {
        oldStatus = m_grid.cellView(i, m_statusCol);
    }
    if (oldStatus == m_statusBytes || (!isAscii(oldStatus) && QString::fromUtf8(oldStatus) == m_status))
        return;
    if (m_dateCol < 0)
        columnOf(m_grid, col::StatusDate);
    if (m_historyCol < 0)
        columnOf(m_grid, col::StatusHistory);
    QByteArrayView history;
    if (spliced) {
        const tableline::CellSpan& span = m_spans[spanOf(History)];
        history = span.escaped ? QByteArrayView(m_oldHistory = tableline::unescaped(span)) : span.written();
    } else {
        m_oldHistory = m_grid.cellBytes(i, m_historyCol);
        history = m_oldHistory;
    }
    if (!isAscii(history)) {
        // Read as text, as the rule has always read it (a byte that is no UTF-8 becomes U+FFFD).
        m_oldHistory = QString::fromUtf8(history).toUtf8();
        history = m_oldHistory;
    }
    statusHistoryInto(m_statusBytes, m_todayBytes, history, m_newHistory);
    if (spliced) {
        std::vector<QByteArrayView> texts(m_order.size());
        for (size_t k = 0; k < m_order.size(); ++k)
            texts[k] = textOf(m_order[k].second);
        m_grid.setPackedRow(i, m_newLines ? m_newLines->withCells(line, m_spans, texts) : tableline::withCells(line, m_spans, texts));
        return;
    }
    // A line the grid does not keep (too few tabs): every cell read and written anew.
    std::vector<QByteArrayView> cells(static_cast<size_t>(m_grid.Cols()));
    std::vector<QByteArray> kept(cells.size());
    for (int c = 0; c < m_grid.Cols(); ++c)
        cells[static_cast<size_t>(c)] = kept[static_cast<size_t>(c)] = m_grid.cellBytes(i, c);
    for (const auto& [col, cell] : m_order)
        cells[static_cast<size_t>(col)] = textOf(cell);
    m_grid.setRowCells(i, cells);
}

} // namespace statusmoves_detail

QString updatestatushistory(const QString& status, const QString& date, QString& history)
{
    if (status.trimmed().isEmpty())
        return history;
    QByteArray rewritten;
    statusmoves_detail::statusHistoryInto(status.toUtf8(), date.toUtf8(), history.toUtf8(), rewritten);
    history = QString::fromUtf8(rewritten);
    return history;
}

} // namespace bm
