#include "archive/archiving.h"

#include "archive/archivegrid.h"
#include "archive/archivetree.h"
#include "archive/archiveview.h"
#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/storetransaction.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/grid.h"
#include "platform/rowbytes.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace bm {

namespace archiving_detail {

const QString kCompleted = QStringLiteral("ST-Completed");
const QString kCurrent = QStringLiteral("ST-Current & Recent");

// How far ahead the pass over the records asks for their bytes, and how much of each (as far as
// "Status Date" in a record's line, as a rule).
constexpr int kRowsAhead = 8;
constexpr qsizetype kDatePrefetch = 256;

// The date of a "Status Date" cell as it lies in the record's line. A date is ASCII, and ASCII
// bytes widened one by one are the text its UTF-8 reading makes, so a short ASCII cell is read in
// place rather than through a string of its own for each record; any other goes the long way (and
// is refused all the same).
std::optional<QDate> statusDateOf(QByteArrayView cell)
{
    constexpr qsizetype kShortCell = 32;
    if (cell.size() <= kShortCell) {
        char16_t text[kShortCell];
        bool ascii = true;
        for (qsizetype i = 0; i < cell.size(); ++i) {
            const auto byte = static_cast<unsigned char>(cell[i]);
            ascii = ascii && byte < 0x80;
            text[i] = byte;
        }
        if (ascii)
            return archivestatusdate(QStringView(text, cell.size()));
    }
    return archivestatusdate(QString::fromUtf8(cell));
}

// The records of one month file, in the order they are taken.
struct MonthRecords {
    int month = 0; // year * 12 + month - 1
    QString path;
    std::vector<std::pair<qint64, int>> records; // Julian day and row
};

// The records to archive, month by month, newest month first and the newest records first in each:
// the order in which the folder sorted newest "Status Date" first holds them (its sort reads such a
// date as this does, and keeps the folder's order among records of one day). Read in the folder's
// order, so the rows' bytes are met as they lie in memory, and without sorting the whole folder.
std::vector<MonthRecords> recordsByMonth(const Grid& records, const QDate& cutoff)
{
    std::vector<MonthRecords> months;
    QHash<int, size_t> monthOf;
    const int dateCol = records.colIndexOf(col::StatusDate);
    for (int r = 1; r < records.Rows(); ++r) {
        if (r + kRowsAhead < records.Rows())
            prefetchRowBytes(records.packedRow(r + kRowsAhead), kDatePrefetch);
        const std::optional<QDate> date = statusDateOf(records.cellView(r, dateCol));
        if (!date || *date > cutoff)
            continue;
        const int month = date->year() * 12 + date->month() - 1;
        auto it = monthOf.constFind(month);
        if (it == monthOf.cend()) {
            it = monthOf.insert(month, months.size());
            months.push_back({month, archivemonthfilepath(*date), {}});
        }
        months[*it].records.emplace_back(date->toJulianDay(), r);
    }
    std::sort(months.begin(), months.end(),
              [](const MonthRecords& a, const MonthRecords& b) { return a.month > b.month; });
    for (MonthRecords& m : months) {
        std::stable_sort(m.records.begin(), m.records.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
    }
    return months;
}

// The year folders a run made: when the run fails they go again, unless something else is in them.
class MadeFolders
{
public:
    MadeFolders() = default;
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;
    ~MadeFolders() { removeMadeFolders(m_made); }
    // A month's year folder, made as the run comes to it: a run stopped before its journal leaves
    // no folder of a year it had not come to.
    void make(const QString& folder) { m_made += makeFoldersNotYetLasting({folder}); }
    // Every folder made, its name on the disk (the archive folder synced once for all of them)
    // before the store's journal names a month file in one.
    void last() { makeFoldersLast(m_made); }
    void keep() { m_made.clear(); }

private:
    QStringList m_made;
};

// The failure box of a run that stopped.
Failure failureof(const std::exception& e)
{
    const ArchiveFailure failure = archivefailure(e);
    return Failure::inErrorBox(failure.number, failure.description, QString::fromLatin1(kArchivingErrorTitle));
}

} // namespace archiving_detail

namespace ard = archiving_detail;

DecimalNumber archiveagenumber(const QString& text)
{
    return leadingDecimal(text, NumberRule::Plain).value_or(DecimalNumber());
}

bool archiveageaccepted(const QString& text)
{
    // 30 or more, compared on the digits as written: a 29 with any fraction stays below.
    const DecimalNumber days = archiveagenumber(text);
    if (days.negative && !days.isZero())
        return false;
    return days.whole.size() > 2 || (days.whole.size() == 2 && days.whole >= "30");
}

std::optional<int> archiveage(const QString& text)
{
    const std::optional<std::int64_t> days = archiveagenumber(text).rounded();
    if (!days || *days < std::numeric_limits<std::int16_t>::min() || *days > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<int>(*days);
}

std::optional<QDate> archivestatusdate(QStringView text)
{
    text = text.trimmed();
    // "mmm-dd-yyyy" and nothing else: the file's year and month are read from these places.
    if (text.size() != 11 || text[3] != QLatin1Char('-') || text[6] != QLatin1Char('-'))
        return std::nullopt;
    // Read without a time zone (a local time would look the zone up for every record).
    const std::optional<std::int64_t> seconds = dateTimeTextSeconds(text);
    if (!seconds)
        return std::nullopt;
    return QDate::fromJulianDay(*seconds / 86400);
}

QString archivemonthfilepath(const QDate& date)
{
    return g().apppath
           + QStringLiteral("/Archive/%1/%2_Archive.dat")
                 .arg(date.year(), 4, 10, QLatin1Char('0'))
                 .arg(englishMonthAbbrev(date.month()));
}

ArchiveRun archiverecords(Grid& records, const QString& completedPath, const QDate& cutoff)
{
    // Made before the change, so gone after it: a year folder made for a run that fails goes once
    // the change has taken back what it staged there.
    ard::MadeFolders folders;
    RecordStoreTransaction change(QStringLiteral("archiving"));
    change.enlist(records, completedPath);
    ArchiveRun run;
    // One month at a time in a grid of its own: the archive view keeps the month it shows.
    Grid monthGrid;
    std::vector<int> archived;
    std::vector<int> rows;
    for (const ard::MonthRecords& month : ard::recordsByMonth(records, cutoff)) {
        folders.make(QFileInfo(month.path).absolutePath());
        loadarchive(monthGrid, month.path);
        rows.clear();
        for (const auto& [day, row] : month.records)
            rows.push_back(row);
        ArchiveRowCopy(records, monthGrid).copy(rows);
        // Written from the grid a piece at a time (no copy of the month beside it); a new month's
        // checksum is worked out behind, while the next months are written and the change is
        // synced, by one thread for the whole run, never one a month.
        change.stageTable(month.path, monthGrid);
        archived.insert(archived.end(), rows.begin(), rows.end());
        run.monthFiles.append(month.path);
    }
    records.removeRows(archived);
    // What stays is sorted newest first as the seller finds it; row 0 holds the keys.
    if (records.Rows() > 2)
        records.Sort(1, records.Rows() - 1, records.colIndexOf(col::StatusDate), SortOrder::GenericDescending);
    folders.last();
    change.commit();
    folders.keep();
    records.markUnchangedFrom(completedPath);
    run.archived = static_cast<int>(archived.size());
    return run;
}

ArchiveOutcome archivecompleted(const QDate& cutoff)
{
    Globals& gl = g();
    ArchiveOutcome outcome;
    std::optional<Failure> told;
    const auto keep = [&outcome, &told] {
        if (told)
            outcome.told.push_back(std::move(*told));
        told.reset();
    };
    // The shown folder is saved first: the run ends on "Current & Recent", which would otherwise
    // drop what was changed in it. A folder that did not load whole holds nothing to lose.
    if (gridloadedwhole(fromgrid()) && !saveFolderIfChanged(gl.currentfolderkey, told)) {
        keep();
        return outcome;
    }
    Grid& records = togrid();
    const bool loaded = loadtogrid(ard::kCompleted, told);
    keep();
    if (!loaded) {
        records.setRows(std::min(records.Rows(), 1));
        return outcome;
    }
    if (records.Rows() > 1) {
        try {
            const ArchiveRun run = archiverecords(records, folderfilepath(ard::kCompleted), cutoff);
            setnodecaption(ard::kCompleted, records.Rows() - 1);
            for (const QString& path : run.monthFiles)
                addarchivenodes(path);
        } catch (const std::exception& e) {
            outcome.told.push_back(ard::failureof(e));
            records.setRows(1);
            return outcome;
        }
    }
    gl.currentfolderkey = ard::kCurrent;
    loadfolder(gl.currentfolderkey, told);
    keep();
    windowstate().workarea.show(WorkAreaGrid::Folder);
    selectfoldernode();
    records.setRows(1);
    outcome.finished = true;
    return outcome;
}

} // namespace bm
