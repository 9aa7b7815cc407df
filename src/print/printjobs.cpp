#include "print/printjobs.h"

#include "buyers/buyerfiles.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "invoice/buyerpanel.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "print/keyedgrid.h"

#include <QFileInfo>

namespace bm {

namespace printjobs_detail {

const QStringList& kinds()
{
    static const QStringList list{QStringLiteral("Avery"), QStringLiteral("Priority"), QStringLiteral("Invoice")};
    return list;
}

void setupgrid(Grid& grid)
{
    setupkeyedgrid(grid, kinds());
}

// The selected records of the shown folder, top to bottom, taken before the question.
std::vector<int> selectedrecords()
{
    const Grid& grid = fromgrid();
    std::vector<int> rows;
    for (int i = 0; i < grid.SelectedRows(); ++i)
        rows.push_back(grid.SelectedRow(i));
    return rows;
}

void reportfailure(const std::exception& e, const QString& title)
{
    if (const auto* file = dynamic_cast<const TableFileError*>(&e))
        showFailureBox(75, file->message(), title);
    else
        showFailureBox(5, QString::fromStdString(e.what()), title);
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

void loadprintjobs()
{
    Grid& grid = jobsgrid();
    pjd::setupgrid(grid);
    const QString path = printjobspath();
    if (QFileInfo::exists(path)) {
        try {
            grid.LoadGrid(path);
            // A table of other columns is no queue: its jobs would be read as the wrong kind.
            if (grid.Cols() != pjd::kinds().size() || grid.Rows() < 1)
                throw TableFileError(TableFileError::Kind::Damaged, path, QStringLiteral("not the print queue's columns"));
            for (int c = 0; c < grid.Cols(); ++c) {
                if (grid.TextMatrix(0, c) != pjd::kinds()[c])
                    throw TableFileError(TableFileError::Kind::Damaged, path, QStringLiteral("not the print queue's columns"));
            }
        } catch (const TableFileError& e) {
            const QString aside = keepDamagedFileAside(path);
            pjd::setupgrid(grid);
            QString text = e.message() + QLatin1Char(' ');
            text += aside.isEmpty() ? QStringLiteral("It could not be kept aside and is left as it is; the queue starts empty.")
                                    : QStringLiteral("It was kept as %1 and the queue starts empty.")
                                          .arg(QFileInfo(aside).fileName());
            showErrorBox(13, text, QStringLiteral("Error Loading Print Jobs"));
        }
    }
    grid.setColKeysFromRow0();
}

void saveprintjobs()
{
    jobsgrid().SaveGrid(printjobspath());
}

void addprintjob(const QString& kind, const QString& text, bool quiet)
{
    Grid& grid = jobsgrid();
    const int col = grid.colIndexOf(kind);
    int count = 0;
    for (int r = 1; r < grid.Rows(); ++r) {
        if (grid.TextMatrix(r, col) == text)
            ++count;
    }
    bool add = true;
    if (count > 0) {
        if (quiet) {
            add = false;
        } else if (msgbox(QStringLiteral("There are already %1 %2 Print Tasks for \r\n%3\r\n\r\nAdd another ?")
                              .arg(count)
                              .arg(kind, text),
                          MsgButtons::YesNo, QStringLiteral("Confirm Print Job"), MsgIcon::Question)
                   != MsgResult::Yes) {
            return;
        }
    } else if (!quiet && msgbox(QStringLiteral("Add %1 Print Task for \r\n%2 ?").arg(kind, text), MsgButtons::YesNo,
                                QStringLiteral("Confirm Print Task"), MsgIcon::Question)
                             != MsgResult::Yes) {
        return;
    }
    if (add) {
        grid.setRows(grid.Rows() + 1);
        grid.setTextMatrix(grid.Rows() - 1, col, text);
    }
    try {
        saveprintjobs();
    } catch (const TableFileError&) {
        if (add)
            grid.setRows(grid.Rows() - 1);
        throw;
    }
}

void queueselectedavery()
{
    const std::vector<int> rows = pjd::selectedrecords();
    if (rows.empty())
        return;
    if (msgbox(QStringLiteral("Add Selected Items to Avery Queue ?"), MsgButtons::YesNo,
               QStringLiteral("Confirm Print Selected Avery"), MsgIcon::Question)
        != MsgResult::Yes)
        return;
    try {
        for (const int row : rows) {
            const QString userid = fromgrid().text(row, col::UserID);
            const std::optional<QString> address = buyeraddresstext(userid);
            // An address book that could not be read has told the seller; no guess is queued.
            if (!address)
                return;
            if (!trimBlanks(trimnul(*address)).isEmpty())
                addprintjob(QStringLiteral("Avery"), userid, true);
        }
    } catch (const std::exception& e) {
        pjd::reportfailure(e, QStringLiteral("Error Print Avery Selected"));
        return;
    }
    windowstate().status.setText(QStringLiteral("Finished Adding Avery Print Jobs"));
}

void queueselectedinvoices()
{
    const std::vector<int> rows = pjd::selectedrecords();
    if (rows.empty())
        return;
    if (msgbox(QStringLiteral("Add Selected Items to Invoice Print Queue ?"), MsgButtons::YesNo,
               QStringLiteral("Confirm Print Selected Invoices"), MsgIcon::Question)
        != MsgResult::Yes)
        return;
    try {
        for (const int row : rows) {
            const QString number = trimBlanks(fromgrid().text(row, col::InvoiceNumber));
            if (!number.isEmpty())
                addprintjob(QStringLiteral("Invoice"), number, true);
        }
    } catch (const std::exception& e) {
        pjd::reportfailure(e, QStringLiteral("Error Print Invoice Selected"));
        return;
    }
    windowstate().status.setText(QStringLiteral("Finished Adding Invoice Print Jobs"));
}

} // namespace bm
