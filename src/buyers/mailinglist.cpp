#include "buyers/mailinglist.h"

#include "core/busyscope.h"
#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/tablefile.h"

#include <QElapsedTimer>
#include <QFile>

namespace bm {
namespace mailinglist_detail {

constexpr qint64 kStatusEveryMs = 100;

void tellfailure(const QString& description, const QString& title)
{
    msgbox(QStringLiteral("Error # 75 | ") + description, MsgButtons::OkOnly, title, MsgIcon::Exclamation);
}

} // namespace mailinglist_detail

namespace mld = mailinglist_detail;

bool MailingList::add(const QString& address)
{
    if (trimBlanks(address).isEmpty())
        return false;
    const QString key = address.toCaseFolded();
    if (m_seen.contains(key))
        return false;
    m_seen.insert(key);
    m_addresses.append(address);
    return true;
}

void MailingList::keep(const QString& address)
{
    if (trimBlanks(address).isEmpty())
        return;
    m_seen.insert(address.toCaseFolded());
    m_addresses.append(address);
}

void MailingList::addrecords(const Grid& records)
{
    const int email = records.colIndexOf(col::Email);
    // The status line names the address added, a few times a second: no one reads more, and
    // telling each of fifty thousand would cost more than finding them.
    QElapsedTimer told;
    told.start();
    for (int row = 1; row < records.Rows(); ++row) {
        const QString address = records.TextMatrix(row, email);
        if (add(address) && told.elapsed() >= mld::kStatusEveryMs) {
            windowstate().status.setText(QStringLiteral("Adding ") + address + QStringLiteral(" to mailing list"));
            told.restart();
        }
    }
}

QString mailinglistpath()
{
    return g().apppath + QStringLiteral("/Mailing_List.txt");
}

MailingList readmailinglist(const QString& path)
{
    MailingList list;
    if (!QFile::exists(path))
        return list;
    for (const QStringList& cells : parseCommaText(readWholeFile(path)))
        list.keep(cells.join(QLatin1Char(',')));
    return list;
}

void savemailinglist(const QString& path, const QStringList& addresses)
{
    Grid grid;
    grid.setCols(1);
    grid.setFixedRows(0);
    grid.setFixedCols(0);
    grid.setRows(static_cast<int>(addresses.size()));
    for (int row = 0; row < grid.Rows(); ++row)
        grid.setTextMatrix(row, 0, addresses[row]);
    if (grid.Rows() >= 2)
        grid.Sort(0, SortOrder::GenericAscending);
    writeFileAtomically(path, serializeCommaText(grid));
}

void createmailinglist()
{
    BusyScope scope;
    StatusLineModel& status = windowstate().status;
    // The walk reads the shown folder from its file: changes not saved yet go there first (a folder
    // that holds its file unchanged is not written again).
    if (!saveFolderIfChanged(g().currentfolderkey))
        return;
    status.setText(QStringLiteral("Creating Mailing List..."));
    doevents();
    const QString path = mailinglistpath();
    MailingList list;
    try {
        list = readmailinglist(path);
    } catch (const TableFileError& e) {
        // Going on would replace the file without the lines only it holds.
        scope.setExitStatusText(QString());
        mld::tellfailure(e.message(), QStringLiteral("Error Creating Mailing List"));
        return;
    }
    for (const QString& key : statusfoldernodekeys()) {
        if (!loadtogrid(key)) {
            // The seller has been told which folder; a list without its buyers is not saved.
            togrid().setRows(1);
            scope.setExitStatusText(QStringLiteral("Mailing List not updated: ") + key.mid(3)
                                    + QStringLiteral(" could not be read"));
            return;
        }
        list.addrecords(togrid());
    }
    togrid().setRows(std::min(togrid().Rows(), 1));
    status.setText(QString());
    try {
        savemailinglist(path, list.addresses());
        scope.setExitStatusText(QStringLiteral("Mailing List Updated!"));
    } catch (const TableFileError& e) {
        scope.setExitStatusText(QString());
        mld::tellfailure(e.message(), QStringLiteral("Error Saving Mailing List"));
    }
    if (QFile::exists(path))
        shellx(path, QStringLiteral("open"));
}

} // namespace bm
