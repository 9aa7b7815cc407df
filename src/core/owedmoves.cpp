/*
 * Keeps the moves still owed in a file that grows by appending: writeowedmoves starts it with a
 * first line and one note, appendowedmoves adds a note per call, and readowedmoves replays the
 * notes in order through Plans. The writing side frames each note with its length and checksum,
 * and readNotes tests both before it takes a line from it. An append writes no first line, so
 * writeowedmoves has to have made the file before. A file without the current first line goes to
 * the table reader instead.
 */
#include "core/owedmoves.h"

#include "core/globals.h"
#include "platform/grid.h"
#include "platform/rowbytes.h"
#include "platform/savefile.h"
#include "platform/sha256.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace bm {
namespace owedmoves_detail {

const QByteArray kSignature = QByteArrayLiteral("BMOWEDMOVES");
const QString kVersion = QStringLiteral("2");
const QString kTableVersion = QStringLiteral("1");

[[noreturn]] void damaged(const QString& why)
{
    throw TableFileError(TableFileError::Kind::Damaged, owedmovespath(), why);
}

// A folder key as the file holds it: "ST-" and a status.
bool isFolderKey(const QString& key)
{
    // A bare "ST-" is three characters long and fails, as does an empty key.
    return key.size() > 3;
}

QByteArray lineOf(const QStringList& texts)
{
    std::vector<QByteArray> bytes;
    for (const QString& text : texts)
        bytes.push_back(text.toUtf8());
    const RowBytes line = tableline::lineOf({bytes.begin(), bytes.end()}, static_cast<int>(texts.size()));
    return QByteArray(line.data(), line.size()) + '\n';
}

// The `count` cells of a line with exactly count - 1 tabs; nothing for any other line.
std::optional<QStringList> cellsOf(QByteArrayView text, int count)
{
    if (text.count('\t') != count - 1)
        return std::nullopt;
    const RowBytes line = RowBytes::copyOf(text);
    std::vector<tableline::CellSpan> cells;
    tableline::cellsOf(line, count, cells);
    QStringList texts;
    for (const tableline::CellSpan& cell : cells)
        texts.append(QString::fromUtf8(tableline::unescaped(cell)));
    return texts;
}

// The size counts the payload's bytes after encoding, each line's newline included: key 12 sent to
// ST-A makes a line of 8 bytes (2, a tab, 4, a newline).
QByteArray noteOf(const std::vector<OwedMove>& moves)
{
    QByteArray payload;
    for (const OwedMove& move : moves)
        payload += lineOf({move.key, move.folderKey});
    return "M\t" + QByteArray::number(payload.size()) + '\t' + sha256hex(payload) + '\n' + payload;
}

// Each record once, where its last note sends it, in the order records were first noted.
class Plans
{
public:
    void note(const OwedMove& move)
    {
        // Keys that differ only in case are one record; the first spelling stays, since a later
        // note replaces the folder alone.
        const QString folded = move.key.toCaseFolded();
        const auto it = m_index.constFind(folded);
        if (it == m_index.cend()) {
            m_index.insert(folded, m_moves.size());
            m_moves.push_back(move);
        } else {
            // An empty folder is stored too, not erased: the positions in m_index stay true, and a
            // later note can send the record off again from its old place in the order.
            m_moves[*it].folderKey = move.folderKey;
        }
    }
    std::vector<OwedMove> owed() const
    {
        std::vector<OwedMove> moves;
        for (const OwedMove& move : m_moves) {
            if (!move.folderKey.isEmpty())
                moves.push_back(move);
        }
        return moves;
    }

private:
    std::vector<OwedMove> m_moves;
    QHash<QString, size_t> m_index;
};

// A list of the version every release before the notes wrote: one table file.
OwedMoves readTableList(const QString& path)
{
    Grid table;
    table.LoadGrid(path);
    if (table.Rows() < 1 || table.Cols() != 3 || table.TextMatrix(0, 0) != QString::fromLatin1(kSignature)
        || table.TextMatrix(0, 1) != kTableVersion || !isFolderKey(table.TextMatrix(0, 2)))
        damaged(QStringLiteral("not a list of owed moves"));
    OwedMoves owed{table.TextMatrix(0, 2), {}};
    for (int r = 1; r < table.Rows(); ++r) {
        // Unlike in a note, an empty folder is damage here.
        if (table.TextMatrix(r, 0).isEmpty() || !isFolderKey(table.TextMatrix(r, 1)))
            damaged(QStringLiteral("a move without a record or a folder"));
        owed.moves.push_back({table.TextMatrix(r, 0), table.TextMatrix(r, 1)});
    }
    return owed;
}

// The notes after the first line, each taken whole or, from the first that is not (a kill cut it
// short), not at all.
void readNotes(QByteArrayView rest, Plans& plans)
{
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf('\n');
        if (end < 0)
            return;
        // "M", the payload's size and its checksum.
        const QByteArrayView header = rest.first(end);
        const qsizetype tab1 = header.indexOf('\t');
        const qsizetype tab2 = tab1 < 0 ? -1 : header.indexOf('\t', tab1 + 1);
        bool counted = false;
        // In a header of M, tab, 8, tab and checksum the tabs are at 1 and 3, so the slice from 2
        // is one byte long, the 8.
        const qsizetype size = header.startsWith("M\t") && tab1 == 1 && tab2 > 0
            ? header.sliced(2, tab2 - 2).toLongLong(&counted)
            : -1;
        // The size is compared with the bytes left after the header's newline, not added to a
        // position, so a huge number cannot overflow.
        if (!counted || size < 0 || size > rest.size() - end - 1)
            return;
        const QByteArrayView payload = rest.sliced(end + 1, size);
        if (!sha256hexMatches(payload, header.sliced(tab2 + 1)))
            return;
        rest = rest.sliced(end + 1 + size);
        for (qsizetype at = 0; at < payload.size();) {
            const qsizetype lineEnd = payload.indexOf('\n', at);
            const QByteArrayView line = payload.sliced(at, (lineEnd < 0 ? payload.size() : lineEnd) - at);
            at = lineEnd < 0 ? payload.size() : lineEnd + 1;
            const std::optional<QStringList> cells = cellsOf(line, 2);
            // The checksum held, so a bad line is no cut-off append: it throws instead of ending
            // the list quietly.
            if (!cells || cells->at(0).isEmpty() || (!cells->at(1).isEmpty() && !isFolderKey(cells->at(1))))
                damaged(QStringLiteral("a move without a record or a folder"));
            const OwedMove move{cells->at(0), cells->at(1)};
            plans.note(move);
        }
    }
}

} // namespace owedmoves_detail

namespace omd = owedmoves_detail;

QString owedmovespath()
{
    return g().apppath + QStringLiteral("/Data/owedmoves.journal");
}

void writeowedmoves(const OwedMoves& owed)
{
    const QString path = owedmovespath();
    if (owed.moves.empty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            throw TableFileError(TableFileError::Kind::Unwritable, path, QStringLiteral("it could not be removed"));
        return;
    }
    // First line and first note go out in one write, which also drops the notes appended before.
    writeFileAtomically(path, omd::lineOf({QString::fromLatin1(omd::kSignature), omd::kVersion, owed.shownKey})
                                  + omd::noteOf(owed.moves));
}

void appendowedmoves(const std::vector<OwedMove>& changed)
{
    if (changed.empty())
        return;
    const QByteArray note = omd::noteOf(changed);
    AppendFile(owedmovespath()).append(note.constData(), note.size());
}

std::optional<OwedMoves> readowedmoves()
{
    const QString path = owedmovespath();
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QByteArray bytes = readWholeFile(path);
    // The tab after the version belongs to the test: without it a version such as 20 would match
    // too.
    if (!bytes.startsWith(omd::kSignature + '\t' + omd::kVersion.toLatin1() + '\t'))
        return omd::readTableList(path);   // a list of an earlier version
    const qsizetype end = bytes.indexOf('\n');
    // Without a newline end is -1; the max makes that an empty view, which holds no tab and so
    // gives no cells.
    const std::optional<QStringList> first = omd::cellsOf(QByteArrayView(bytes).first(std::max<qsizetype>(end, 0)), 3);
    if (end < 0 || !first || !omd::isFolderKey(first->at(2)))
        omd::damaged(QStringLiteral("not a list of owed moves"));
    omd::Plans plans;
    omd::readNotes(QByteArrayView(bytes).sliced(end + 1), plans);
    OwedMoves owed{first->at(2), {}};
    owed.moves = plans.owed();
    // The moves may be empty here, when each record's last note says it stays; that differs from
    // having no file.
    return owed;
}

} // namespace bm
