#include "core/statustable.h"

#include "core/resourcetable.h"

#include "core/folderstore.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/windowstate.h"
#include "platform/dialogs.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace bm {
namespace statustable_detail {

constexpr int kStatusTableCols = 4;
constexpr int kMaxDistinctStatuses = 100;

std::vector<QStringList> loadDefaultRows()
{
    return readResourceTable(QStringLiteral(":/core/defaultstatustable.tsv"), kStatusTableCols,
                             QStringLiteral("default status table"));
}

void resetTableGrid(Grid& table)
{
    table.setRows(0);
    table.setFixedRows(0);
    table.setFixedCols(0);
    table.setCols(kStatusTableCols);
    table.Clear();
}

// One grid for the program's life, set up when first used and reset in place.
struct StatusTableGrid : Grid {
    StatusTableGrid() { resetTableGrid(*this); }
};

void addNode(const FolderTreeNode& node)
{
    const bool missing = !node.iconKey.isEmpty() && hooks().mainwindow.iconmissing(node.iconKey);
    // A missing icon costs the node its picture, never the node or the rest of the tree.
    windowstate().tree.addNode(node.parentKey, node.key, node.text, missing ? QString() : node.iconKey);
}

void writeDefaultTable(Grid& table)
{
    const std::vector<QStringList>& rows = defaultStatusTableRows();
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        table.AddItem(rows[i]);
}

// The folders the tree always has, whatever the table holds.
const QStringList& fixedFolderKeys()
{
    static const QStringList keys{QStringLiteral("ST-Current & Recent"), QStringLiteral("ST-Completed")};
    return keys;
}

// The twin groups the seller was last told about, so that rebuilding the tree does not tell again.
QString& toldTwins()
{
    static QString told;
    return told;
}

QString quotedList(const QStringList& statuses)
{
    QString out;
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        if (i > 0)
            out += i + 1 == statuses.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
        out += QLatin1Char('"') + statuses[i] + QLatin1Char('"');
    }
    return out;
}

// A table written by an older version or by hand may hold statuses that share one folder file. They
// load and work (a folder is its file), but the seller should know why their folders show the same
// records: told once for each set of such statuses.
void tellStatusesSharingAFile(const Grid& table, std::optional<Failure>& told)
{
    const std::vector<QStringList> groups = statusesSharingAFile(table);
    if (groups.empty())
        return;
    QString lines;
    for (const QStringList& group : groups) {
        const QString file = QFileInfo(storedfolderfile(QStringLiteral("ST-") + group.front())).fileName();
        lines += quotedList(group) + QStringLiteral(" (\\Data\\") + file + QStringLiteral(")\r\n");
    }
    if (lines == toldTwins())
        return;
    toldTwins() = lines;
    told = Failure::inMessageBox(
        QStringLiteral("These statuses keep their records in one folder file, because their names differ only in "
                       "letter case, blanks or characters a file name cannot hold:\r\n\r\n")
            + lines
            + QStringLiteral("\r\nEach of their folders shows the records of all of them, and moving records between "
                             "them changes only their status. To give one of them a folder of its own, name it so "
                             "that it differs by more than that."),
        QStringLiteral("Statuses Share a Folder File"), MsgIcon::Information);
}

} // namespace statustable_detail

Grid& brindgrid()
{
    static statustable_detail::StatusTableGrid table;
    return table;
}

void resetStatusTable()
{
    statustable_detail::resetTableGrid(brindgrid());
    statustable_detail::toldTwins().clear();
}

QString statustablepath()
{
    return g().apppath + QStringLiteral("/Config/brind.cfg");
}

const std::vector<QStringList>& defaultStatusTableRows()
{
    static const std::vector<QStringList> rows = statustable_detail::loadDefaultRows();
    return rows;
}

std::vector<FolderTreeNode> statusFolderNodes(const Grid& table)
{
    std::vector<FolderTreeNode> nodes;
    QStringList seen;   // the empty and blank statuses count among the distinct values too
    for (int r = 0; r < table.Rows(); ++r) {
        const QString status = table.TextMatrix(r, 1);
        if (seen.contains(status))
            continue;
        if (seen.size() == statustable_detail::kMaxDistinctStatuses)
            return nodes;
        seen.append(status);
        if (!status.trimmed().isEmpty())
            nodes.push_back({QStringLiteral("Auction Data"), QStringLiteral("ST-") + status, status,
                             table.TextMatrix(r, 3).trimmed().toLower()});
    }
    if (table.FindRow(QStringLiteral("Completed"), 0, 1, false, true) < 0)
        nodes.push_back({QStringLiteral("Auction Data"), QStringLiteral("ST-Completed"), QStringLiteral("Completed"),
                         QStringLiteral("complete")});
    return nodes;
}

int statusFolderRoom(const Grid& table)
{
    QStringList seen;
    for (int r = 0; r < table.Rows() && seen.size() < statustable_detail::kMaxDistinctStatuses; ++r)
        if (!seen.contains(table.TextMatrix(r, 1)))
            seen.append(table.TextMatrix(r, 1));
    return statustable_detail::kMaxDistinctStatuses - static_cast<int>(seen.size());
}

std::vector<FolderTreeNode> formLetterNodes(const Grid& table)
{
    std::vector<FolderTreeNode> nodes;
    QStringList keys;
    for (int r = 0; r < table.Rows(); ++r) {
        const QString title = table.TextMatrix(r, 0);
        if (title.trimmed().isEmpty())
            continue;
        const QString key = QStringLiteral("FL-") + title;
        if (keys.contains(key))   // the tree takes one node per key; the letter keeps its first row
            continue;
        keys.append(key);
        nodes.push_back({QStringLiteral("Form Letters"), key, title, table.TextMatrix(r, 3).trimmed()});
    }
    return nodes;
}

namespace statustable_detail {

void addStatusFolderNodes(bool tableFileExists)
{
    Grid& table = brindgrid();
    // The sixth default row belongs to a table being made, never to one read from its file.
    if (!tableFileExists)
        table.AddItem(defaultStatusTableRows().back());
    try {
        for (const FolderTreeNode& node : statusFolderNodes(table))
            statustable_detail::addNode(node);
    } catch (const std::invalid_argument&) {
        // A node the tree refuses (a status keyed like a fixed node) ends the status folders there,
        // without a message; the tree still takes clicks.
    }
    windowstate().tree.setEnabled(true);
}

} // namespace statustable_detail

void initstatusfolders()
{
    statustable_detail::addStatusFolderNodes(QFile::exists(statustablepath()));
}

void initformletters()
{
    std::optional<Failure> told;
    initformletters(told);
    // The form for the callers in the feature folders and their tests, until they show what the
    // load tells; the box goes with them.
    if (told)
        msgbox(told->shownText(), MsgButtons::OkOnly, told->title, told->icon);
}

void initformletters(std::optional<Failure>& told)
{
    Grid& table = brindgrid();
    statustable_detail::resetTableGrid(table);
    const QString path = statustablepath();
    bool loaded = false;
    bool mayWrite = true;
    if (QFile::exists(path)) {
        try {
            Grid read;
            read.LoadGrid(path);
            if (read.Cols() != statustable_detail::kStatusTableCols)
                throw TableFileError(TableFileError::Kind::Damaged, path,
                                     QStringLiteral("a status table has %1 columns").arg(statustable_detail::kStatusTableCols));
            table.setRows(read.Rows());
            for (int r = 0; r < read.Rows(); ++r)
                for (int c = 0; c < statustable_detail::kStatusTableCols; ++c)
                    table.setTextMatrix(r, c, read.TextMatrix(r, c));
            loaded = true;
        } catch (const TableFileError& e) {
            statustable_detail::resetTableGrid(table);
            // A table that cannot be read is not damaged: it stays where it is, as it is.
            const bool unreadable = e.kind() == TableFileError::Kind::Unreadable;
            const QString aside = unreadable ? QString() : keepDamagedFileAside(path);
            QString text = e.message() + QStringLiteral("\r\n");
            if (unreadable) {
                mayWrite = false;
                text += QStringLiteral("It is left as it is, and the default status table is used for now.");
            } else if (aside.isEmpty()) {
                // It cannot be moved out of the way: it is left alone and the default table is used
                // in memory until the seller changes the table.
                mayWrite = false;
                text += QStringLiteral("It could not be kept aside, so it is left as it is and the default status "
                                       "table is used for now.");
            } else {
                text += QStringLiteral("It was kept as %1 and the default status table was written in its place.")
                            .arg(QFileInfo(aside).fileName());
            }
            told = Failure::inMessageBox(text, QStringLiteral("Error Loading Status Table"), MsgIcon::Exclamation);
        }
    }
    if (loaded) {
        statustable_detail::addStatusFolderNodes(true);
        statustable_detail::tellStatusesSharingAFile(table, told);
    } else {
        try {
            statustable_detail::writeDefaultTable(table);
            statustable_detail::addStatusFolderNodes(false);
            if (mayWrite) {
                makePrivateFolder(QFileInfo(path).absolutePath());
                saveTableFile(path, table);
            }
        } catch (const std::exception&) {
            // First run: the table stays in memory and is written by the next change of it.
            return;
        }
    }
    for (const FolderTreeNode& node : formLetterNodes(table))
        statustable_detail::addNode(node);
}

void reloadfoldersetup()
{
    const QString path = statustablepath();
    if (QFile::exists(path))
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    saveTableFile(path, brindgrid());
    inittreeview();
    hooks().mainwindow.initbookmarks();
    initformletters();
    hooks().archive.buildarchivetree();
    refreshfoldernodes();
}

int statusTableRow(const Grid& table, const QString& status)
{
    for (int r = 0; r < table.Rows(); ++r)
        if (table.TextMatrix(r, 1) == status)
            return r;
    return -1;
}

std::optional<int> statusrowtoedit()
{
    const Grid& table = brindgrid();
    QString status;
    const std::optional<QString> nodeKey = windowstate().tree.selectedKey();
    if (!nodeKey) {
        status = QStringLiteral("Address Requested");
    } else {
        // Only a status folder's node names a status; a letter titled "FIRST-..." does not.
        if (nodekind(*nodeKey) == NodeKind::StatusFolder)
            status = nodeKey->mid(3);
        if (status.isEmpty() || status == QLatin1String("Current & Recent")) {
            status.clear();
            for (int r = 0; r < table.Rows(); ++r) {
                if (!table.TextMatrix(r, 1).isEmpty()) {
                    status = table.TextMatrix(r, 1);
                    break;
                }
            }
        }
    }
    if (status.isEmpty())
        return std::nullopt;
    return statusTableRow(table, status);
}

bool deleteStatusFolderFileIfUnused(const Grid& table, const QString& status, int removedRow)
{
    if (status.trimmed().isEmpty())
        return false;
    const QString key = QStringLiteral("ST-") + status;
    const QString path = folderfilepath(key);
    if (path.isEmpty() || !QFile::exists(path))
        return false;
    // The file is the folder: it stays while any other status, or a fixed folder, keeps its records
    // in it ("Paid" goes, "paid" still uses Paid.dat).
    for (const QString& fixed : statustable_detail::fixedFolderKeys())
        if (samefolderfile(fixed, key))
            return false;
    for (int r = 0; r < table.Rows(); ++r) {
        const QString other = table.TextMatrix(r, 1);
        if (r != removedRow && !other.trimmed().isEmpty() && samefolderfile(QStringLiteral("ST-") + other, key))
            return false;
    }
    return QFile::remove(path);
}

std::vector<QStringList> statusesSharingAFile(const Grid& table)
{
    std::vector<QStringList> groups;
    std::vector<QString> groupPaths;
    QStringList keys{statustable_detail::fixedFolderKeys().front()};
    for (const FolderTreeNode& node : statusFolderNodes(table))
        keys.append(node.key);
    // Only the names are compared: nothing is read, so no folder is checkpointed for it.
    for (const QString& key : keys) {
        const QString path = storedfolderfile(key);
        if (path.isEmpty())
            continue;
        size_t g = 0;
        while (g < groupPaths.size() && groupPaths[g].compare(path, Qt::CaseInsensitive) != 0)
            ++g;
        if (g == groupPaths.size()) {
            groupPaths.push_back(path);
            groups.emplace_back();
        }
        if (!groups[g].contains(statusnameofkey(key)))
            groups[g].append(statusnameofkey(key));
    }
    std::erase_if(groups, [](const QStringList& group) { return group.size() < 2; });
    return groups;
}

} // namespace bm
