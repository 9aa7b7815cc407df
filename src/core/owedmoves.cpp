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
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace bm {
namespace owedmoves_detail {

const QByteArray kSignature = QByteArrayLiteral("BMOWEDMOVES");
const QString kVersion = QStringLiteral("3");
const QString kUnnamedVersion = QStringLiteral("2");   // a list without an id
const QString kTableVersion = QStringLiteral("1");

// The list this program wrote: its id, whether notes were appended to it since it was last synced,
// and the notes no change journal entry carries yet (as the list holds them, from the byte `from`
// on). Kept with the list's path, so that another application folder (a test's) starts with none.
struct Carrying {
    QString path;
    QByteArray id;
    bool unsynced = false;
    qint64 from = 0;
    QByteArray pending;
};

Carrying& carrying()
{
    static Carrying c;
    if (c.path != owedmovespath())
        c = Carrying{owedmovespath(), {}, false, 0, {}};
    return c;
}

QByteArray newListId()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

bool isListId(QByteArrayView text)
{
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

[[noreturn]] void damaged(const QString& why)
{
    throw TableFileError(TableFileError::Kind::Damaged, owedmovespath(), why);
}

// A folder key as the file holds it: "ST-" and a status.
bool isFolderKey(const QString& key)
{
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

QByteArray noteOf(const std::vector<OwedMove>& moves)
{
    QByteArray payload;
    for (const OwedMove& move : moves)
        payload += lineOf({move.key, move.folderKey});
    return "M\t" + QByteArray::number(payload.size()) + '\t' + sha256hex(payload) + '\n' + payload;
}

// The first line of a list and what follows it; nothing for a list that is no list of this form
// (one of version 1, or damaged).
struct FirstLine {
    QStringList cells;   // signature, version, shown folder and, from version 3, the id
    QByteArrayView rest;
};
std::optional<FirstLine> firstLineOf(QByteArrayView bytes)
{
    const qsizetype end = bytes.indexOf('\n');
    if (end < 0)
        return std::nullopt;
    const QByteArrayView line = bytes.first(end);
    const bool named = line.startsWith(kSignature + '\t' + kVersion.toLatin1() + '\t');
    const std::optional<QStringList> cells = cellsOf(line, named ? 4 : 3);
    if (!cells || !isFolderKey(cells->at(2)) || (named && !isListId(cells->at(3).toLatin1())))
        return std::nullopt;
    return FirstLine{*cells, bytes.sliced(end + 1)};
}

// Each record once, where its last note sends it, in the order records were first noted.
class Plans
{
public:
    void note(const OwedMove& move)
    {
        const QString folded = move.key.toCaseFolded();
        const auto it = m_index.constFind(folded);
        if (it == m_index.cend()) {
            m_index.insert(folded, m_moves.size());
            m_moves.push_back(move);
        } else {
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
        if (table.TextMatrix(r, 0).isEmpty() || !isFolderKey(table.TextMatrix(r, 1)))
            damaged(QStringLiteral("a move without a record or a folder"));
        owed.moves.push_back({table.TextMatrix(r, 0), table.TextMatrix(r, 1)});
    }
    return owed;
}

// The notes after the first line, each taken whole or, from the first that is not (a kill cut it
// short), not at all; answers the bytes of the notes taken (and, when asked, where each begins).
qsizetype readNotes(const QByteArrayView notes, Plans& plans, std::vector<qsizetype>* starts = nullptr)
{
    QByteArrayView rest = notes;
    const auto taken = [&] { return notes.size() - rest.size(); };
    while (!rest.isEmpty()) {
        const qsizetype start = taken();
        const qsizetype end = rest.indexOf('\n');
        if (end < 0)
            return taken();
        // "M", the payload's size and its checksum.
        const QByteArrayView header = rest.first(end);
        const qsizetype tab1 = header.indexOf('\t');
        const qsizetype tab2 = tab1 < 0 ? -1 : header.indexOf('\t', tab1 + 1);
        bool counted = false;
        const qsizetype size = header.startsWith("M\t") && tab1 == 1 && tab2 > 0
            ? header.sliced(2, tab2 - 2).toLongLong(&counted)
            : -1;
        if (!counted || size < 0 || size > rest.size() - end - 1)
            return taken();
        const QByteArrayView payload = rest.sliced(end + 1, size);
        if (!sha256hexMatches(payload, header.sliced(tab2 + 1)))
            return taken();
        rest = rest.sliced(end + 1 + size);
        if (starts)
            starts->push_back(start);
        for (qsizetype at = 0; at < payload.size();) {
            const qsizetype lineEnd = payload.indexOf('\n', at);
            const QByteArrayView line = payload.sliced(at, (lineEnd < 0 ? payload.size() : lineEnd) - at);
            at = lineEnd < 0 ? payload.size() : lineEnd + 1;
            const std::optional<QStringList> cells = cellsOf(line, 2);
            if (!cells || cells->at(0).isEmpty() || (!cells->at(1).isEmpty() && !isFolderKey(cells->at(1))))
                damaged(QStringLiteral("a move without a record or a folder"));
            const OwedMove move{cells->at(0), cells->at(1)};
            plans.note(move);
        }
    }
    return taken();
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
    omd::Carrying& c = omd::carrying();
    if (owed.moves.empty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            throw TableFileError(TableFileError::Kind::Unwritable, path, QStringLiteral("it could not be removed"));
        c = omd::Carrying{path, {}, false, 0, {}};
        return;
    }
    const QByteArray id = omd::newListId();
    writeFileAtomically(path, omd::lineOf({QString::fromLatin1(omd::kSignature), omd::kVersion, owed.shownKey,
                                           QString::fromLatin1(id)})
                                  + omd::noteOf(owed.moves));
    c = omd::Carrying{path, id, false, 0, {}};
}

void appendowedmoves(const std::vector<OwedMove>& changed)
{
    if (changed.empty())
        return;
    const QByteArray note = omd::noteOf(changed);
    AppendFile(owedmovespath()).append(note.constData(), note.size());
    // The sync took every note before it to the disk too: none needs carrying any more.
    omd::Carrying& c = omd::carrying();
    c.unsynced = false;
    c.pending.clear();
}

void carryOwedMoves(const std::vector<OwedMove>& changed)
{
    if (changed.empty())
        return;
    omd::Carrying& c = omd::carrying();
    const qint64 from = QFileInfo(owedmovespath()).size();
    // Only a list of this program's own has an id a start can tie the carried notes to, and the notes
    // pending are one stretch of it, ending where this one begins.
    if (c.id.isEmpty() || (!c.pending.isEmpty() && c.from + c.pending.size() != from)) {
        appendowedmoves(changed);
        return;
    }
    const QByteArray note = omd::noteOf(changed);
    AppendFile(owedmovespath()).append(note.constData(), note.size(), AppendFile::Sync::WithNext);
    c.unsynced = true;
    if (c.pending.isEmpty())
        c.from = from;
    c.pending += note;
}

std::optional<CarriedOwedNotes> pendingOwedNotes()
{
    const omd::Carrying& c = omd::carrying();
    if (c.pending.isEmpty())
        return std::nullopt;
    return CarriedOwedNotes{c.id, c.from, c.pending};
}

void owedNotesCarried()
{
    omd::carrying().pending.clear();
}

void settleOwedMoves()
{
    omd::Carrying& c = omd::carrying();
    if (!c.unsynced)
        return;
    if (QFileInfo::exists(c.path))
        AppendFile(c.path).append(nullptr, 0);   // nothing more written: the notes before synced
    c.unsynced = false;
    c.pending.clear();
}

void restoreCarriedOwedMoves(const std::vector<CarriedOwedNotes>& carried)
{
    const QString path = owedmovespath();
    if (carried.empty() || !QFileInfo::exists(path))
        return;
    const QByteArray bytes = readWholeFile(path);
    const std::optional<omd::FirstLine> first = omd::firstLineOf(bytes);
    if (!first || first->cells.size() < 4)
        return;   // no list a note can name: an earlier version's, or a damaged one (the start tells that)
    const QByteArray id = first->cells.at(3).toLatin1();
    if (std::none_of(carried.begin(), carried.end(), [&id](const CarriedOwedNotes& notes) { return notes.id == id; }))
        return;
    // What stands of the list: its whole notes (a power cut may have left the last appends cut short or
    // unwritten, and an append after a broken note would never be read), and where each begins.
    const qsizetype head = bytes.size() - first->rest.size();
    std::vector<qsizetype> starts;
    omd::Plans plans;
    QByteArray list = bytes.left(head + omd::readNotes(first->rest, plans, &starts));
    for (qsizetype& at : starts)
        at += head;
    starts.push_back(list.size());
    // Each stretch of notes goes back to its place in the list. Where the list holds it there, it
    // stands, and so does every note after it: one synced by other means (a whole save of the
    // folder) came later and outranks it. Where it is not there, it was lost with everything after
    // it, and the list is cut back to its place.
    for (const CarriedOwedNotes& notes : carried) {
        if (notes.id != id)
            continue;
        if (QByteArrayView(list).sliced(std::min<qsizetype>(notes.from, list.size())).startsWith(notes.notes))
            continue;
        // Never into the middle of a note: a place the list does not begin a note at (notes lost
        // before it that no entry carried) takes the stretch at the list's end.
        const auto place = std::lower_bound(starts.begin(), starts.end(), notes.from);
        const qsizetype at = place != starts.end() && *place == notes.from ? notes.from : list.size();
        list.truncate(at);
        list += notes.notes;
        starts.erase(std::upper_bound(starts.begin(), starts.end(), at), starts.end());
        starts.push_back(list.size());
    }
    // Only what changed is written: the list's own bytes up to where they part, then the rest, synced.
    qsizetype same = 0;
    const qsizetype common = std::min(list.size(), bytes.size());
    while (same < common && list[same] == bytes[same])
        ++same;
    if (same == list.size() && same == bytes.size())
        return;
    if (same < bytes.size()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite) || !file.resize(same))
            throw TableFileError(TableFileError::Kind::Unwritable, path, file.errorString());
    }
    AppendFile(path).append(list.constData() + same, list.size() - same);
}

std::optional<OwedMoves> readowedmoves()
{
    const QString path = owedmovespath();
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QByteArray bytes = readWholeFile(path);
    if (!bytes.startsWith(omd::kSignature + '\t' + omd::kVersion.toLatin1() + '\t')
        && !bytes.startsWith(omd::kSignature + '\t' + omd::kUnnamedVersion.toLatin1() + '\t'))
        return omd::readTableList(path);   // a list of version 1
    const std::optional<omd::FirstLine> first = omd::firstLineOf(bytes);
    if (!first)
        omd::damaged(QStringLiteral("not a list of owed moves"));
    omd::Plans plans;
    omd::readNotes(first->rest, plans);
    OwedMoves owed{first->cells.at(2), {}};
    owed.moves = plans.owed();
    return owed;
}

} // namespace bm
