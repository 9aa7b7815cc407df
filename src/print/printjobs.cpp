/*
 * Holds the print jobs waiting to be run in one grid and mirrors that grid to a file.
 * loadprintjobs has to run before the rest, since it sets up the keyed columns that countPrintJobs
 * and addprintjob look up by kind. addprintjob appends a row and saves at once; the two queue
 * functions feed it from the selected records and turn an exception into a Failure for the caller
 * to show.
 */
#include "print/printjobs.h"

#include "buyers/buyerfiles.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "invoice/buyerpanel.h"
#include "platform/tablefile.h"
#include "print/keyedgrid.h"

#include <QFileInfo>

namespace bm {

namespace printjobs_detail {

const QStringList& kinds()
{
    // loadprintjobs compares the file's first row with this list position by position, so a
    // changed name or order makes existing queue files count as damaged.
    static const QStringList list{QStringLiteral("Avery"), QStringLiteral("Priority"), QStringLiteral("Invoice")};
    return list;
}

void setupgrid(Grid& grid)
{
    setupkeyedgrid(grid, kinds());
}

Failure failureOf(const std::exception& e, const QString& title)
{
    if (const auto* file = dynamic_cast<const TableFileError*>(&e))
        return Failure::inFailureBox(75, file->message(), title);
    return Failure::inFailureBox(5, QString::fromStdString(e.what()), title);
}

} // namespace printjobs_detail

namespace pjd = printjobs_detail;

Grid& jobsgrid()
{
    static Grid grid;
    return grid;
}

QString printjobspath()
{
    return g().apppath + QStringLiteral("/Data/printjobs.dat");
}

std::optional<Failure> loadprintjobs()
{
    Grid& grid = jobsgrid();
    // Done before the file is looked for, so that without one the queue still has its columns.
    pjd::setupgrid(grid);
    const QString path = printjobspath();
    std::optional<Failure> told;
    if (QFileInfo::exists(path)) {
        try {
            grid.LoadGrid(path);
            // A table of other columns is no queue: its jobs would be read as the wrong kind.
            if (grid.Cols() != pjd::kinds().size() || grid.Rows() < 1)
                throw TableFileError(TableFileError::Kind::Damaged, path, QStringLiteral("not the print queue's columns"));
            // The right number of columns is not enough: a file headed Priority, Avery, Invoice
            // passes the test above and is refused here at column 0.
            for (int c = 0; c < grid.Cols(); ++c) {
                if (grid.TextMatrix(0, c) != pjd::kinds()[c])
                    throw TableFileError(TableFileError::Kind::Damaged, path, QStringLiteral("not the print queue's columns"));
            }
        } catch (const TableFileError& e) {
            const QString aside = keepDamagedFileAside(path);
            // Whatever part of the refused file reached the grid must not stay, so the columns are
            // built afresh.
            pjd::setupgrid(grid);
            QString text = e.message() + QLatin1Char(' ');
            text += aside.isEmpty() ? QStringLiteral("It could not be kept aside and is left as it is; the queue starts empty.")
                                    : QStringLiteral("It was kept as %1 and the queue starts empty.")
                                          .arg(QFileInfo(aside).fileName());
            told = Failure::inErrorBox(13, text, QStringLiteral("Error Loading Print Jobs"));
        }
    }
    grid.setColKeysFromRow0();
    return told;
}

void saveprintjobs()
{
    jobsgrid().SaveGrid(printjobspath());
}

int countPrintJobs(const QString& kind, const QString& text)
{
    const Grid& grid = jobsgrid();
    const int col = grid.colIndexOf(kind);
    int count = 0;
    for (int r = 1; r < grid.Rows(); ++r) {
        if (grid.TextMatrix(r, col) == text)
            ++count;
    }
    return count;
}

void addprintjob(const QString& kind, const QString& text, bool once)
{
    Grid& grid = jobsgrid();
    const int col = grid.colIndexOf(kind);
    const bool add = !once || countPrintJobs(kind, text) == 0;
    if (add) {
        // With the column names and two jobs Rows() is 3; it becomes 4 and the text goes into row
        // 3.
        grid.setRows(grid.Rows() + 1);
        grid.setTextMatrix(grid.Rows() - 1, col, text);
    }
    try {
        saveprintjobs();
    } catch (const TableFileError&) {
        // A duplicate added no row, and taking one off would then drop another job.
        if (add)
            grid.setRows(grid.Rows() - 1);
        throw;
    }
}

std::optional<Failure> queueAveryJobs(const std::vector<int>& rows)
{
    try {
        // Each job is saved as it is added, so those queued before a failure or an early return
        // stay in the queue.
        for (const int row : rows) {
            const QString userid = fromgrid().text(row, col::UserID);
            const std::optional<QString> address = buyeraddresstext(userid);
            // An address book that could not be read has told the seller; no guess is queued.
            if (!address)
                return std::nullopt;
            // The job carries the user ID, not the address, which is read here only to pass over
            // buyers without one.
            if (!trimBlanks(trimnul(*address)).isEmpty())
                addprintjob(QStringLiteral("Avery"), userid, true);
        }
    } catch (const std::exception& e) {
        return pjd::failureOf(e, QStringLiteral("Error Print Avery Selected"));
    }
    windowstate().status.setText(QStringLiteral("Finished Adding Avery Print Jobs"));
    return std::nullopt;
}

std::optional<Failure> queueInvoiceJobs(const std::vector<int>& rows)
{
    try {
        for (const int row : rows) {
            const QString number = trimBlanks(fromgrid().text(row, col::InvoiceNumber));
            if (!number.isEmpty())
                addprintjob(QStringLiteral("Invoice"), number, true);
        }
    } catch (const std::exception& e) {
        return pjd::failureOf(e, QStringLiteral("Error Print Invoice Selected"));
    }
    windowstate().status.setText(QStringLiteral("Finished Adding Invoice Print Jobs"));
    return std::nullopt;
}

} // namespace bm
