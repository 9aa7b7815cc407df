#include "buyers/sentletters.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace bm {
namespace sentletters_detail {

// The journal's columns, in file order.
const std::array<QString, 8> kColumns = {QStringLiteral("Title"),     QStringLiteral("Keys"),
                                         QStringLiteral("Recipient"), QStringLiteral("Subject"),
                                         QStringLiteral("Route"),     QStringLiteral("State"),
                                         QStringLiteral("Time"),      QStringLiteral("Logged")};
const std::array<QString, 3> kStates = {QStringLiteral("sending"), QStringLiteral("may have left"),
                                        QStringLiteral("sent")};

// The journal as a grid with its key row; empty (the key row only) when there is no file. A file
// that is no journal is kept aside, so that it is never written over, and counts as empty.
void load(Grid& grid)
{
    grid.Clear();
    grid.setCols(static_cast<int>(kColumns.size()));
    grid.setRows(1);
    const QString path = sentletterspath();
    if (QFile::exists(path)) {
        try {
            grid.LoadGrid(path);
            grid.setColKeysFromRow0();
            if (grid.Rows() >= 1 && grid.rowTexts(0) == QStringList(kColumns.begin(), kColumns.end()))
                return;
        } catch (const TableFileError& e) {
            if (e.kind() != TableFileError::Kind::Damaged)
                throw;
        }
        keepDamagedFileAside(path);
        grid.Clear();
        grid.setCols(static_cast<int>(kColumns.size()));
        grid.setRows(1);
    }
    for (int c = 0; c < static_cast<int>(kColumns.size()); ++c)
        grid.setTextMatrix(0, c, kColumns[static_cast<size_t>(c)]);
    grid.setColKeysFromRow0();
}

void save(const Grid& grid)
{
    makePrivateFolder(QFileInfo(sentletterspath()).absolutePath());
    saveTableFile(sentletterspath(), grid);
}

int rowof(const Grid& grid, const QString& title, const QStringList& keys)
{
    const QString joined = keys.join(QLatin1Char(' '));
    for (int r = 1; r < grid.Rows(); ++r) {
        if (grid.text(r, kColumns[0]) == title && grid.text(r, kColumns[1]) == joined)
            return r;
    }
    return -1;
}

std::function<void(const SentLetter&)>& probe()
{
    static std::function<void(const SentLetter&)> installed;
    return installed;
}

} // namespace sentletters_detail

namespace sld = sentletters_detail;

QString sentletterspath()
{
    return g().apppath + QStringLiteral("/Data/_sentletters.dat");
}

QStringList letterkeys(const Grid& items)
{
    QStringList keys;
    for (int r = 1; r < items.Rows(); ++r) {
        const QString key = trimBlanks(items.text(r, col::Key));
        if (!key.isEmpty())
            keys.append(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::optional<SentLetter> findsentletter(const QString& title, const QStringList& keys)
{
    Grid grid;
    sld::load(grid);
    const int r = sld::rowof(grid, title, keys);
    if (r < 0)
        return std::nullopt;
    SentLetter letter;
    letter.title = title;
    letter.keys = keys;
    letter.recipient = grid.text(r, sld::kColumns[2]);
    letter.subject = grid.text(r, sld::kColumns[3]);
    letter.route = grid.text(r, sld::kColumns[4]);
    const auto state = std::find(sld::kStates.begin(), sld::kStates.end(), grid.text(r, sld::kColumns[5]));
    // A state this version does not know is taken as the one that sends nothing twice.
    letter.state = state == sld::kStates.end() ? LetterState::MayHaveLeft
                                               : static_cast<LetterState>(state - sld::kStates.begin());
    letter.at = parseDateTimeText(grid.text(r, sld::kColumns[6])).value_or(QDateTime());
    letter.logged = grid.text(r, sld::kColumns[7]) == QLatin1String("1");
    return letter;
}

void recordsentletter(const SentLetter& letter)
{
    Grid grid;
    sld::load(grid);
    int r = sld::rowof(grid, letter.title, letter.keys);
    if (r < 0) {
        r = grid.Rows();
        grid.setRows(r + 1);
    }
    const QStringList cells = {letter.title,
                               letter.keys.join(QLatin1Char(' ')),
                               letter.recipient,
                               letter.subject,
                               letter.route,
                               sld::kStates[static_cast<size_t>(letter.state)],
                               formatDateTimeText(letter.at),
                               letter.logged ? QStringLiteral("1") : QStringLiteral("0")};
    for (int c = 0; c < cells.size(); ++c)
        grid.setTextMatrix(r, c, cells[c]);
    sld::save(grid);
    if (sld::probe())
        sld::probe()(letter);
}

void setSentLetterProbeForTests(std::function<void(const SentLetter&)> probe)
{
    sld::probe() = std::move(probe);
}

void forgetsentletter(const QString& title, const QStringList& keys)
{
    Grid grid;
    sld::load(grid);
    const int r = sld::rowof(grid, title, keys);
    if (r < 0)
        return;
    grid.RemoveItem(r);
    sld::save(grid);
}

void forgetsentletters(const QStringList& keys)
{
    if (keys.isEmpty() || !QFile::exists(sentletterspath()))
        return;
    Grid grid;
    sld::load(grid);
    bool removed = false;
    for (int r = grid.Rows() - 1; r >= 1; --r) {
        const QStringList mine = grid.text(r, sld::kColumns[1]).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (std::any_of(mine.begin(), mine.end(), [&keys](const QString& k) { return keys.contains(k); })) {
            grid.RemoveItem(r);
            removed = true;
        }
    }
    if (removed)
        sld::save(grid);
}

} // namespace bm
