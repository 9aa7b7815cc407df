#include "dialogs/statusrules.h"

#include "core/casefile.h"
#include "core/folderstore.h"
#include "core/statustable.h"
#include "core/storetransaction.h"
#include "platform/grid.h"
#include "platform/savefile.h"

#include <QFile>
#include <QFileInfo>

namespace bm {
namespace statusrules_detail {

const QString kCurrent = QStringLiteral("Current & Recent");
const QString kCompleted = QStringLiteral("Completed");
const QString kAddAborted = QStringLiteral("Add Status Folder Aborted");
const QString kExists = QStringLiteral("Status Folder Already Exists");

} // namespace statusrules_detail

namespace srd = statusrules_detail;

QString statusfolderkey(const QString& status)
{
    return QStringLiteral("ST-") + status;
}

QStringList editorstatuslist(const Grid& table)
{
    QStringList list;
    for (int r = 0; r < table.Rows(); ++r) {
        const QString status = table.TextMatrix(r, 1);
        if (!status.isEmpty() && !list.contains(status))
            list.append(status);
    }
    return list;
}

bool isbuiltinstatus(const QString& status)
{
    static const QStringList builtin{QStringLiteral("Address Requested"), QStringLiteral("Congratulations Sent"),
                                     QStringLiteral("Not Paid!"),         QStringLiteral("Payment Received"),
                                     QStringLiteral("Item Shipped"),      QStringLiteral("Check Deposited")};
    return builtin.contains(status);
}

std::optional<Refusal> newstatusrefusal(const QString& name, const Grid& table)
{
    const QString upper = name.toUpper();
    if (upper == QLatin1String("CURRENT & RECENT") || upper == QLatin1String("COMPLETED"))
        return Refusal{srd::kExists, srd::kAddAborted};
    const Refusal systemFile{QStringLiteral("You cannot use this name as it is a BM System File"), srd::kAddAborted};
    if (upper == QLatin1String("STOREWIN") || upper == QLatin1String("ENDED"))
        return systemFile;
    for (int r = 0; r < table.Rows(); ++r)
        if (table.TextMatrix(r, 1).compare(name, Qt::CaseInsensitive) == 0)
            return Refusal{srd::kExists, srd::kAddAborted};
    // A blank name is left to "Apply Changes ?", which adds nothing.
    if (name.trimmed().isEmpty())
        return std::nullopt;
    // The tree shows only so many status folders, "Completed" after them: one more would hide both
    // the new folder and "Completed" with its records.
    if (statusFolderRoom(table) <= 0)
        return Refusal{QStringLiteral("The folder tree holds no more status folders"), srd::kAddAborted};
    // The store keeps a folder as its file: a name whose file would be another status's, or one of
    // the program's own files, would share or overwrite it.
    QStringList existing{srd::kCurrent, srd::kCompleted};
    existing.append(editorstatuslist(table));
    for (const QString& other : existing)
        if (!other.trimmed().isEmpty() && samefolderfile(statusfolderkey(name), statusfolderkey(other)))
            return Refusal{srd::kExists, srd::kAddAborted};
    if (!statusnameallowed(name, {}, nullptr))
        return systemFile;
    // A folder the disk cannot name would refuse every record moved into it. The longest name the
    // store gives a folder's files is that of the folder file staged by a change.
    const QFileInfo staged(stagedFilePath(folderfilepath(statusfolderkey(name))));
    if (QFile::encodeName(staged.fileName()).size() > longestFileNameIn(staged.absolutePath()))
        return Refusal{QStringLiteral("This name is too long for a status folder"), srd::kAddAborted};
    return std::nullopt;
}

int statusrowanycase(const Grid& table, const QString& status)
{
    // The exact status first: with "Paid" and "paid" both in the table, deleting "paid" must not
    // take the row of "Paid".
    const int exact = statusTableRow(table, status);
    if (exact >= 0)
        return exact;
    for (int r = 0; r < table.Rows(); ++r)
        if (table.TextMatrix(r, 1).compare(status, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

QStringList statusorderlist(const Grid& table)
{
    QStringList list{srd::kCurrent};
    for (int r = 0; r < table.Rows(); ++r) {
        const QString status = table.TextMatrix(r, 1);
        if (!status.isEmpty() && status != srd::kCurrent && status != srd::kCompleted && !list.contains(status))
            list.append(status);
    }
    list.append(srd::kCompleted);
    return list;
}

void applystatusorder(Grid& table, const QStringList& list)
{
    for (qsizetype i = 1; i + 1 < list.size(); ++i) {
        const int row = statusrowanycase(table, list[i]);
        // A row already placed (an earlier entry's) is not taken again.
        if (row >= static_cast<int>(i) - 1)
            table.moveRow(row, static_cast<int>(i) - 1);
    }
}

} // namespace bm
