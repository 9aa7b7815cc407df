/*
 * Searches the stored folder and archive files for records that fall in a period and meet the
 * criterion, and hands each match to a sink. reportsearchfiles picks the files from the folder
 * tree; runreportsearch loads them one by one and lets a FileSearch go through the rows. The
 * count, the point of the last yield and the criterion belong to runreportsearch and are shared by
 * reference, so they carry on from file to file. At each yield the sink may stop the search, and
 * the criterion is read from it again afterwards.
 */
#include "reports/reportsearch.h"

#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/windowstate.h"
#include "platform/tablefile.h"
#include "platform/tableline.h"
#include "platform/textvalues.h"
#include "reports/reportgrid.h"
#include "reports/reportvalues.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace bm {

namespace reportsearch_detail {

QString cellText(const tableline::CellSpan& span)
{
    if (!span.escaped)
        return QString::fromUtf8(span.begin, span.size);
    return QString::fromUtf8(tableline::unescaped(span));
}

// The text length of a cell without decoding it whole (escapes count one character).
qsizetype cellLength(const tableline::CellSpan& span)
{
    // The result is exact only from 7 up, which is all the quantity test asks. UTF-8 never takes
    // fewer bytes than the text has characters, so an unescaped cell under 7 bytes is also under 7
    // characters and its byte count will do.
    return span.escaped || span.size >= 7 ? cellText(span).size() : span.size;
}

// A cell's text as a view, made without an allocation for a short ASCII cell without escapes (the
// dates, numbers and names a search tests nearly always are): such a cell is widened into the
// reader's own buffer. The view holds until the reader reads the next cell.
class CellReader
{
public:
    QStringView operator()(const tableline::CellSpan& span)
    {
        if (!span.escaped && span.size <= kShort) {
            // Collects the bits of all bytes; below 0x80 at the end means that every byte was
            // ASCII and the widened copy is the text. Otherwise the cell is decoded below.
            unsigned char high = 0;
            for (qsizetype i = 0; i < span.size; ++i) {
                const auto byte = static_cast<unsigned char>(span.begin[i]);
                high |= byte;
                m_short[i] = byte;
            }
            if (high < 0x80)
                return {m_short, span.size};
        }
        // Kept in a member because the returned view points into it.
        m_long = cellText(span);
        return m_long;
    }

private:
    static constexpr qsizetype kShort = 64;
    char16_t m_short[kShort];
    QString m_long;
};

// The search over one file's rows.
class FileSearch
{
public:
    FileSearch(DateBasis basis, const ReportPeriod& period, const ReportSearchSink& sink, ReportSearchOutcome& outcome,
               long long& lastYield, ReportCriterion& criterion)
        : m_basis(basis)
        , m_period(period)
        , m_sink(sink)
        , m_outcome(outcome)
        , m_lastYield(lastYield)
        , m_criterion(criterion)
        , m_test(criterion)
    {
    }

    void run(const TableData& table)
    {
        // The first packed row holds the column keys, so without it no column can be found.
        if (table.rows < 1 || table.packedRows.empty())
            return;
        std::vector<tableline::CellSpan> spans;
        tableline::cellsOf(table.packedRows[0], table.cols, spans);
        QStringList keys;
        for (const auto& span : spans)
            keys.append(cellText(span));
        const ReportRecordColumns columns(keys);
        const int dateCol = columns.column(m_basis == DateBasis::AuctionEnd ? QStringLiteral("Auction End")
                                                                            : QStringLiteral("Status Date"));
        // Without the chosen date column no record can be placed in the period; the file's records
        // are not counted either.
        if (dateCol < 0)
            return;
        const QStringList& names = reportcolumns();
        int field = static_cast<int>(names.indexOf(m_criterion.field));
        for (size_t r = 1; r < table.packedRows.size(); ++r) {
            tableline::cellsOf(table.packedRows[r], table.cols, spans);
            // A column the file lacks reads as an empty cell.
            const auto span = [&](int col) { return col >= 0 ? spans[static_cast<size_t>(col)] : tableline::CellSpan{}; };
            // Records whose quantity text has 7 or more characters are passed over uncounted:
            // "100000" is searched, "1000000" is not.
            if (cellLength(span(columns.qty())) >= 7)
                continue;
            const std::optional<qint64> day = recordday(m_dateText(span(dateCol)));
            if (!day)
                continue;
            // Counted before the period is checked, so the number covers every record with a
            // readable date, also those outside the period.
            ++m_outcome.itemsSearched;
            // Measured from the last yield and not from the start of the file, so many small files
            // yield as often as one large one.
            if (m_outcome.itemsSearched - m_lastYield >= kReportYieldEvery) {
                m_lastYield = m_outcome.itemsSearched;
                m_sink.counted(m_outcome.itemsSearched);
                if (m_sink.yieldAndCheckStop()) {
                    // run returns nothing, so this flag is how runreportsearch learns of the stop.
                    // The record just counted is left untested.
                    m_outcome.stopped = true;
                    return;
                }
                // The criterion may have changed during the yield. The test holds its own copy and
                // the field is a cached position, so both have to be renewed with it.
                m_criterion = m_sink.criterion();
                m_test = CriterionTest(m_criterion);
                field = static_cast<int>(names.indexOf(m_criterion.field));
            }
            if (!m_period.containsDay(*day))
                continue;
            // A criterion on a field that is no result column matches nothing, yet the records are
            // still counted.
            if (field >= 0)
                comparespecs(spans, columns, field);
        }
    }

private:
    // The record in the period against the criterion; a match goes to the results.
    void comparespecs(const std::vector<tableline::CellSpan>& spans, const ReportRecordColumns& columns, int field)
    {
        const auto span = [&](int col) { return col >= 0 ? spans[static_cast<size_t>(col)] : tableline::CellSpan{}; };
        const tableline::CellSpan es = span(columns.endStatus());
        // The usual one-character status is decided from its byte without decoding; only longer
        // text is read as a number. An empty status is not sold.
        const bool sold = (es.size == 1 && *es.begin == '3') || (es.size > 1 && cellExactWhole(cellText(es)) == 3);
        const bool hasBuyer = span(columns.userId()).size > 0;
        // The criterion sees the cell after the unsold rules, so an unsold record is tested with a
        // "SubTotal" of ".00" whatever the file holds.
        if (m_test.matches(reportworkingcell(field, m_fieldText(span(columns.resultColumn(field))), sold, hasBuyer)))
            m_sink.matched(resultRow(spans, columns, sold, hasBuyer));
    }

    // The result row of a match: a cell shown as recorded straight from the file's bytes, the money
    // of an unsold record as its fixed text, the number cells through the result row's rules.
    const std::vector<QByteArrayView>& resultRow(const std::vector<tableline::CellSpan>& spans,
                                                 const ReportRecordColumns& columns, bool sold, bool hasBuyer)
    {
        // What an unsold record shows in a column whose money it loses, as bytes.
        static const std::vector<QByteArray> unsoldCells = [] {
            // Filled for every column so that the column number can index it, though only the two
            // unsold rules read from it.
            std::vector<QByteArray> list;
            for (int c = 0; c < static_cast<int>(reportcolumns().size()); ++c)
                list.push_back(reportworkingcell(c, QStringView(), false, false).toUtf8());
            return list;
        }();
        const int count = static_cast<int>(reportcolumns().size());
        // Ends the life of the previous row's views. The returned views point into the file's
        // bytes, m_owned or the fixed texts, so a sink has to copy what it wants to keep beyond
        // its call.
        m_owned.clear();
        m_owned.reserve(static_cast<size_t>(count));
        m_row.assign(static_cast<size_t>(count), QByteArrayView());
        for (int c = 0; c < count; ++c) {
            const int at = columns.resultColumn(c);
            const tableline::CellSpan cell = at >= 0 ? spans[static_cast<size_t>(at)] : tableline::CellSpan{};
            QByteArrayView& out = m_row[static_cast<size_t>(c)];
            switch (reportcellrule(c)) {
            case ReportCellRule::NoMoneyUnsold:
            case ReportCellRule::EmptyUnsold:
                if (!sold) {
                    out = unsoldCells[static_cast<size_t>(c)];
                    break;
                }
                // A sold record shows its money as recorded.
                [[fallthrough]];
            case ReportCellRule::AsRecorded:
                if (!cell.escaped) {
                    out = cell.written();
                } else {
                    // Unescaping makes new bytes that the table does not hold, so they are stored
                    // here for the view to point to.
                    m_owned.push_back(tableline::unescaped(cell));
                    out = m_owned.back();
                }
                break;
            case ReportCellRule::NumberText:
            case ReportCellRule::Bids:
                // The working rules come first and the result rules second, the same order as
                // reportworkingcells followed by reportresultrow.
                m_owned.push_back(
                    reportresultcell(c, reportworkingcell(c, m_resultText(cell), sold, hasBuyer), hasBuyer).toUtf8());
                out = m_owned.back();
                break;
            }
        }
        return m_row;
    }

    // A reader holds one text at a time, so the date, the tested field and the result cells each
    // have their own and cannot overwrite one another's view.
    CellReader m_dateText;
    CellReader m_fieldText;
    CellReader m_resultText;
    std::vector<QByteArray> m_owned;
    std::vector<QByteArrayView> m_row;
    DateBasis m_basis;
    const ReportPeriod& m_period;
    const ReportSearchSink& m_sink;
    ReportSearchOutcome& m_outcome;
    long long& m_lastYield;
    ReportCriterion& m_criterion;
    CriterionTest m_test;
};

} // namespace reportsearch_detail

namespace rsd = reportsearch_detail;

QStringList reportsearchfiles(const ReportPeriod& period)
{
    const FolderTreeModel& tree = windowstate().tree;
    QStringList files;
    QStringList seen;
    const auto add = [&](const QString& path) {
        // Compared as a lower-case absolute path, so a file reached through two keys, or spelt in
        // different case, is searched once. The list keeps the path as first given.
        const QString canonical = QFileInfo(path).absoluteFilePath().toLower();
        if (seen.contains(canonical))
            return;
        seen.append(canonical);
        files.append(path);
    };
    for (const QString& key : tree.keysInOrder()) {
        // An archive key carries its file name after the bar, and the caption of its parent node
        // is the year.
        if (key.startsWith(QLatin1String("ARC-")) && key.contains(QLatin1String("Archive.dat"))) {
            const QString year = tree.caption(tree.parentKey(key));
            const qsizetype bar = key.indexOf(QLatin1Char('|'));
            if (bar < 0)
                continue;
            // A caption that is no number is skipped. For a period from 2020 to 2021 the years
            // 2019 to 2022 are taken.
            const std::optional<std::int64_t> y = reportnumber(year).rounded();
            if (!y || !period.coversArchiveYear(static_cast<int>(*y)))
                continue;
            // The year names a folder of \Archive: nothing but a plain name leads there.
            if (year != safefilename(year) || year.startsWith(QLatin1Char('.')))
                continue;
            // Unlike the year, a file name that safefilename alters is not skipped but used in its
            // altered form.
            const QString name = safefilename(key.mid(bar + 1));
            add(g().apppath + QStringLiteral("/Archive/") + year + QLatin1Char('/') + name);
        } else if (key.startsWith(QLatin1String("ST-"))) {
            // The file as stored: runreportsearch reads it with its journaled changes applied in
            // memory (loadfolderforreport), so a search writes no folder file, not even a checkpoint.
            const QString path = storedfolderfile(key);
            // An empty path means there is no file to search for this key.
            if (!path.isEmpty())
                add(path);
        }
    }
    return files;
}

ReportSearchOutcome runreportsearch(const QStringList& files, DateBasis basis, const ReportPeriod& period,
                                    const ReportSearchSink& sink)
{
    ReportSearchOutcome outcome;
    long long lastYield = 0;
    ReportCriterion criterion = sink.criterion();
    for (const QString& path : files) {
        // Asked before each file as well, so a stop also takes effect between files too small to
        // reach a yield of their own.
        if (sink.yieldAndCheckStop()) {
            outcome.stopped = true;
            break;
        }
        criterion = sink.criterion();
        // A listed file that is not there is passed over without a message, whereas one that
        // cannot be read is reported to the sink and the search goes on.
        if (!QFileInfo::exists(path))
            continue;
        TableData table;
        try {
            table = loadfolderforreport(path);
        } catch (const TableFileError& e) {
            sink.unreadable(path, e.message());
            continue;
        }
        // Made anew for each file, with its test built from the criterion just read.
        rsd::FileSearch(basis, period, sink, outcome, lastYield, criterion).run(table);
        if (outcome.stopped)
            break;
    }
    // Reports the final number, also after a stop, since the count is otherwise told only at
    // yields inside a file.
    sink.counted(outcome.itemsSearched);
    return outcome;
}

} // namespace bm
