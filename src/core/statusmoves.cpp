#include "core/statusmoves.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/recordkeys.h"
#include "core/recordtotals.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QHash>

#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

namespace bm {
namespace statusmoves_detail {

const QString kCurrentAndRecent = QStringLiteral("Current & Recent");

void setStatusLine(const QString& text)
{
    hooks().browsertext(text);
}

void yieldOnce()
{
    QCoreApplication::processEvents();
}

// Rows of the target folder by record key (letter case ignored, as the grid's search compares),
// each key with its rows top to bottom, so the first holder is found without a scan per record.
class TargetKeyIndex
{
public:
    TargetKeyIndex(const Grid& grid, int keyCol)
    {
        for (int r = 1; r < grid.Rows(); ++r)
            m_rows[fold(grid.TextMatrix(r, keyCol))].push_back(r);
    }

    int firstRow(const QString& key) const
    {
        const auto it = m_rows.constFind(fold(key));
        return it == m_rows.cend() || it->empty() ? -1 : it->front();
    }

    void remove(const QString& key, int row)
    {
        auto it = m_rows.find(fold(key));
        if (it == m_rows.end())
            return;
        std::erase(*it, row);
    }

    void add(const QString& key, int row)
    {
        std::vector<int>& rows = m_rows[fold(key)];
        rows.insert(std::upper_bound(rows.begin(), rows.end(), row), row);
    }

private:
    static QString fold(const QString& key) { return key.toCaseFolded(); }
    QHash<QString, std::vector<int>> m_rows;
};

// What a failed move reports; the rows moved before it stay moved.
struct MoveFailure : std::runtime_error {
    MoveFailure(int number, const QString& description)
        : std::runtime_error(description.toStdString()), number(number)
    {
    }
    int number;
};

int columnOf(const Grid& grid, const QString& key)
{
    const int col = grid.ColIndex(key);
    if (col < 0)
        throw MoveFailure(9, QStringLiteral("The folder has no column \"%1\"").arg(key));
    return col;
}

} // namespace statusmoves_detail

QString updatestatushistory(const QString& status, const QString& date, QString& history)
{
    if (status.trimmed().isEmpty())
        return history;
    const QString entry = status + QLatin1Char(' ') + date + QLatin1String("\r\n");
    // A line is its status, one blank and the date; the status part is what precedes the last blank.
    // A line without a CR LF (not written by this rule) ends at the end of the history.
    struct Line {
        QStringView text;     // without its line end
        QStringView whole;    // with it
    };
    std::vector<Line> lines;
    for (qsizetype pos = 0; pos < history.size();) {
        const qsizetype lineEnd = history.indexOf(QLatin1String("\r\n"), pos);
        const qsizetype textEnd = lineEnd < 0 ? history.size() : lineEnd;
        const qsizetype next = lineEnd < 0 ? history.size() : lineEnd + 2;
        lines.push_back({QStringView(history).mid(pos, textEnd - pos), QStringView(history).mid(pos, next - pos)});
        pos = next;
    }
    // The first line of the status is the one that is re-dated, together with any copy of it; a line
    // of the same status with another date is another event and stays.
    std::optional<QStringView> first;
    for (const Line& line : lines) {
        const qsizetype blank = line.text.lastIndexOf(QLatin1Char(' '));
        if ((blank < 0 ? line.text : line.text.left(blank)) == status) {
            first = line.text;
            break;
        }
    }
    if (!first) {
        history = entry + history;
        return history;
    }
    QString rewritten;
    rewritten.reserve(history.size() + entry.size());
    for (const Line& line : lines)
        rewritten += line.text == *first ? QStringView(entry) : line.whole;
    history = rewritten;
    return history;
}

void updateselectedstatus(const QString& folderkey)
{
    Globals& gl = g();
    if (folderkey == gl.currentfolderkey)
        return;
    Grid& from = fromgrid();
    if (from.SelectedRows() == 0)
        return;
    const QString status = folderkey.mid(3);
    if (msgbox(QStringLiteral("Update Selected Items to \"") + status + QStringLiteral("\" ?"), MsgButtons::YesNo,
               QStringLiteral("Confirm Status Update"), MsgIcon::Question)
        == MsgResult::No)
        return;

    statusmoves_detail::setStatusLine(QStringLiteral("Updating"));
    hooks().setpointer(PointerTarget::FromGrid, PointerShape::Hourglass);
    gl.bulkupdating = true;
    statusmoves_detail::yieldOnce();
    const std::vector<int> selected = from.selectedRowsTopDown();
    hooks().setprogresscolors(QColor(50, 50, 250), QColor());
    hooks().setprogressmax(static_cast<int>(selected.size()));
    hooks().setprogressvalue(0);

    QString targetKey = folderkey;
    QString shownKey = gl.currentfolderkey;
    Grid& to = togrid();
    std::vector<int> moved;        // rows of fromgrid now copied into the target, removed at the end
    moved.reserve(selected.size());

    const auto finish = [&] {
        hooks().setprogressvalue(0);
        statusmoves_detail::setStatusLine(QString());
        hooks().setpointer(PointerTarget::FromGrid, PointerShape::Default);
        hooks().decoratefromgrid();
        gl.bulkupdating = false;
        statusmoves_detail::yieldOnce();
    };

    // The target is written before the moved rows leave the shown folder: when it cannot be
    // written they stay where they are (with their new status) rather than exist only in memory.
    const auto commit = [&] {
        if (savetogrid(targetKey))
            from.removeRows(moved);
        to.setRows(1);
        savefolder(shownKey);
    };

    const QString today = formatstatusdate(clock().today());
    const bool backToCurrent = status == statusmoves_detail::kCurrentAndRecent;
    // The record's cells as the target status wants them.
    const auto restamp = [&](int i) {
        if (backToCurrent) {
            for (const char* key : {"Status", "Status Date", "Paid Via", "Misc Fees", "Amount Paid", "Item Notes",
                                    "Status History"})
                from.setTextMatrix(i, statusmoves_detail::columnOf(from, QString::fromLatin1(key)), QString());
            recalcRecordRow(from, i);
        } else if (from.TextMatrix(i, statusmoves_detail::columnOf(from, QStringLiteral("Status"))) != status) {
            from.setTextMatrix(i, statusmoves_detail::columnOf(from, QStringLiteral("Status")), status);
            from.setTextMatrix(i, statusmoves_detail::columnOf(from, QStringLiteral("Status Date")), today);
            const int historyCol = statusmoves_detail::columnOf(from, QStringLiteral("Status History"));
            QString history = from.TextMatrix(i, historyCol);
            from.setTextMatrix(i, historyCol, updatestatushistory(status, today, history));
        }
    };

    if (samefolderfile(targetKey, shownKey)) {
        // Another status whose folder is this very file ("Paid" and "paid"): the records are already
        // where the target keeps them, so only their cells change and the one file is written once.
        // Copying them over and saving the shown folder after would write the file twice, the
        // second time without them.
        try {
            Grid::UpdateGuard fromGuard(from);
            int done = 0;
            for (int i : selected) {
                restamp(i);
                hooks().setprogressvalue(++done);
            }
        } catch (const std::exception& e) {
            const statusmoves_detail::MoveFailure* failure = dynamic_cast<const statusmoves_detail::MoveFailure*>(&e);
            gl.bulkupdating = false;
            savefolder(shownKey);
            showErrorBox(failure ? failure->number : 5, QString::fromUtf8(e.what()), QStringLiteral("Error Updating Records"));
            finish();
            return;
        }
        hooks().setprogressvalue(0);
        savefolder(shownKey);
        selectfoldernode();
        finish();
        return;
    }

    if (!loadtogrid(targetKey)) {
        // The load has told the seller; nothing was changed.
        finish();
        return;
    }

    try {
        Grid::UpdateGuard fromGuard(from);
        Grid::UpdateGuard toGuard(to);
        const int keyFrom = statusmoves_detail::columnOf(from, QStringLiteral("Key"));
        const int itemFrom = statusmoves_detail::columnOf(from, QStringLiteral("Item #"));
        const int keyTo = statusmoves_detail::columnOf(to, QStringLiteral("Key"));
        const int itemTo = statusmoves_detail::columnOf(to, QStringLiteral("Item #"));
        statusmoves_detail::TargetKeyIndex index(to, keyTo);

        int done = 0;
        for (int i : selected) {
            const QStringList sourceBefore = from.rowTexts(i);
            restamp(i);

            const QString key = from.TextMatrix(i, keyFrom);
            int target = index.firstRow(key);
            QStringList targetBefore;
            bool appended = false;
            if (target > 0 && to.TextMatrix(target, itemTo) == from.TextMatrix(i, itemFrom)) {
                targetBefore = to.rowTexts(target);
            } else {
                if (target > 0) {
                    // Another sale holds this key in the target: it gets a new one, both stay. When
                    // no key can be issued the record stays where it was, as it was.
                    QString newKey;
                    try {
                        newKey = QString::number(getnextkey());
                    } catch (...) {
                        for (int c = 0; c < sourceBefore.size(); ++c)
                            from.setTextMatrix(i, c, sourceBefore[c]);
                        throw;
                    }
                    to.setTextMatrix(target, keyTo, newKey);
                    index.remove(key, target);
                    index.add(newKey, target);
                }
                to.setRows(to.Rows() + 1);
                target = to.Rows() - 1;
                appended = true;
            }

            int source = i;
            if (!copyrecordrow(target, source)) {
                // The record stays where it was, as it was; the target loses the half-made copy.
                if (appended) {
                    to.setRows(to.Rows() - 1);
                } else {
                    for (int c = 0; c < targetBefore.size(); ++c)
                        to.setTextMatrix(target, c, targetBefore[c]);
                }
                for (int c = 0; c < sourceBefore.size(); ++c)
                    from.setTextMatrix(i, c, sourceBefore[c]);
                throw statusmoves_detail::MoveFailure(9, QStringLiteral("Item # %1 (record %2) could not be copied and stays in \"%3\"")
                                         .arg(from.TextMatrix(i, itemFrom), key, shownKey.mid(3)));
            }
            if (appended)
                index.add(key, target);
            moved.push_back(i);
            hooks().setprogressvalue(++done);
        }
    } catch (const std::exception& e) {
        const statusmoves_detail::MoveFailure* failure = dynamic_cast<const statusmoves_detail::MoveFailure*>(&e);
        gl.bulkupdating = false;
        commit();
        showErrorBox(failure ? failure->number : 5, QString::fromUtf8(e.what()), QStringLiteral("Error Updating Records"));
        finish();
        return;
    }

    hooks().setprogressvalue(0);
    commit();
    selectfoldernode();
    finish();
}

} // namespace bm
