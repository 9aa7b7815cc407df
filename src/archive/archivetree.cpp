#include "archive/archivetree.h"

#include "archive/archivegrid.h"
#include "archive/archiveview.h"
#include "core/busyscope.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/windowstate.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace bm {

namespace archivetree_detail {

const QString kArchives = QStringLiteral("Archives");
const QString kPicture = QStringLiteral("archive");

QString yearKey(const QString& year)
{
    return QStringLiteral("ARC-") + year;
}

// A name that stays one folder or file name inside \Archive: the tree's captions and keys come
// from the disk, but a path is only ever built of plain names.
bool plainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

} // namespace archivetree_detail

namespace atd = archivetree_detail;

QString archivemonthpath(const QString& year, const QString& file)
{
    return g().apppath + QStringLiteral("/Archive/") + year + QLatin1Char('/') + file;
}

QString archivemonthcaption(const QString& file)
{
    return file.right(15).left(3);
}

void buildarchivetree()
{
    const QDir archive(g().apppath + QStringLiteral("/Archive"));
    for (const QString& year : archive.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // A folder name with the key's separator would make its node a month node.
        if (year.contains(QLatin1Char('|')))
            continue;
        addarchiveyearnode(year);
        const QDir folder(archive.filePath(year));
        for (const QString& file : folder.entryList({QStringLiteral("*.dat")}, QDir::Files, QDir::Name))
            addarchivemonthnode(year, archivemonthcaption(file), file);
    }
}

void addarchiveyearnode(const QString& year)
{
    FolderTreeModel& tree = windowstate().tree;
    try {
        if (!tree.contains(atd::yearKey(year)))
            tree.addNode(atd::kArchives, atd::yearKey(year), year, atd::kPicture);
    } catch (const std::exception&) {
        // no "Archives" node to add it under: the tree shows no archive
    }
}

void addarchivemonthnode(const QString& year, const QString& month, const QString& file)
{
    FolderTreeModel& tree = windowstate().tree;
    const QString key = atd::yearKey(year) + QLatin1Char('|') + file;
    try {
        if (tree.contains(key))
            return;
        tree.addNode(atd::yearKey(year), key, month, atd::kPicture);
        tree.sortChildren(atd::yearKey(year));
    } catch (const std::exception&) {
        // no year node to add it under
    }
}

void addarchivenodes(const QString& path)
{
    const QFileInfo info(path);
    const QString year = info.dir().dirName().trimmed();
    const QString file = info.fileName();
    addarchiveyearnode(year);
    addarchivemonthnode(year, archivemonthcaption(file).trimmed(), file);
}

std::optional<Failure> loadArchiveMonth(const QString& year, const QString& nodeKey)
{
    if (!nodeKey.contains(QLatin1String("Archive.dat")))
        return std::nullopt;
    const QString file = archivefileofkey(nodeKey);
    if (!atd::plainName(year) || !atd::plainName(file))
        return std::nullopt;
    const QString path = archivemonthpath(year, file);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    std::optional<Failure> told;
    // The load lets the event loop run: no other click acts on the half-shown month meanwhile.
    BusyScope scope(BusyScope::Commands::Keep);
    ArchiveView& view = archiveview();
    view.setFile(QString());
    try {
        const int leftCol = loadarchive(archivegrid(), path);
        view.setFile(path);
        // The inventory, shown, gives way too.
        windowstate().workarea.show(WorkAreaGrid::Archive);
        view.setLeftCol(leftCol);
    } catch (const std::exception& e) {
        const ArchiveFailure failure = archivefailure(e);
        told = Failure::inFailureBox(failure.number, failure.description, QStringLiteral("Error Loading Archive Data"));
    }
    scope.setExitStatusText(windowstate().status.text());
    return told;
}

} // namespace bm
