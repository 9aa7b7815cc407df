#include "core/foldertree.h"

#include "core/folderjournal.h"
#include "core/folderstore.h"
#include "core/hooks.h"
#include "core/startup.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QFileInfo>

#include <algorithm>

namespace bm {

namespace foldertree_detail {

struct FixedNode {
    const char* parent;
    const char* key;
    const char* caption;
    const char* icon;
};

// In the order they are added. The groups get the picture of their state from the opening and
// closing that follows.
constexpr FixedNode kFixedNodes[] = {
    {"", "Auction Data", "Auction Data", ""},
    {"Auction Data", "ST-Current & Recent", "Current & Recent", "c&r"},
    {"", "Archives", "Archives", "close"},
    {"", "Form Letters", "Form Letters", "close"},
    {"", "Bookmarks", "Bookmarks", ""},
    {"", "Auction Posting", "Auction Posting", ""},
    {"Auction Posting", "AP-Help", "Help", "paid"},
    {"Auction Posting", "AP-Inventory", "Inventory", "paid"},
    {"Auction Posting", "AP-Search Inventory", "Search Inventory", "paid"},
    {"Auction Posting", "AP-Post", "Create / Post Auction", "paid"},
    {"Auction Posting", "AP-Sale", "Create Invoice", "paid"},
    {"Auction Posting", "AP-Vendors", "Vendors", "paid"},
    {"Auction Posting", "AP-Post Selected", "Post Selected Items", "paid"},
    {"Auction Posting", "AP-Pre-Post Selected", "Pre-Post Selected Items", "paid"},
    {"Auction Posting", "AP-Clear Prepost", "Clear Pre-Post for Selected Items", "paid"},
    {"Auction Posting", "AP-Update Cats", "Update eBay Categories", "paid"},
    {"Auction Posting", "AP-Update Store", "Download Store Categories", "paid"},
    {"Auction Posting", "AP-Edit Inventory", "Mass Edit Selected", "paid"},
    {"Auction Posting", "AP-Convert", "Convert Auction Format", "paid"},
    {"Auction Posting", "AP-Preferences", "Poster Preferences", "paid"},
    {"Auction Posting", "AP-IO", "Export-Import Inventory", "paid"},
    {"Auction Posting", "AP-Item Specifics", "Download Item Specifics", "paid"},
};

// The pictures the tree cannot do without.
constexpr const char* kTreePictures[] = {"c&r", "close", "open", "paid"};

bool startsWith(const QString& key, const char* prefix)
{
    return key.startsWith(QLatin1String(prefix), Qt::CaseSensitive);
}

} // namespace foldertree_detail

namespace ftd = foldertree_detail;

NodeKind nodekind(const QString& key)
{
    if (ftd::startsWith(key, "ST-"))
        return NodeKind::StatusFolder;
    if (ftd::startsWith(key, "FL-"))
        return NodeKind::FormLetter;
    if (ftd::startsWith(key, "ARC-"))
        return key.contains(QLatin1Char('|')) ? NodeKind::ArchiveMonth : NodeKind::ArchiveYear;
    if (ftd::startsWith(key, "AP-"))
        return NodeKind::PostingCommand;
    if (ftd::startsWith(key, "http"))
        return NodeKind::Bookmark;
    return NodeKind::Group;
}

QString archiveyearofkey(const QString& key)
{
    if (nodekind(key) != NodeKind::ArchiveMonth)
        return QString();
    return key.mid(4, key.indexOf(QLatin1Char('|')) - 4);
}

QString archivefileofkey(const QString& key)
{
    if (nodekind(key) != NodeKind::ArchiveMonth)
        return QString();
    return key.mid(key.indexOf(QLatin1Char('|')) + 1);
}

void treeview_Expand(const QString& key)
{
    windowstate().tree.setIconKey(key, QStringLiteral("open"));
}

void treeview_Collapse(const QString& key)
{
    windowstate().tree.setIconKey(key, QStringLiteral("close"));
}

void setnodeexpanded(const QString& key, bool expanded)
{
    FolderTreeModel& tree = windowstate().tree;
    if (!tree.contains(key))
        return;
    tree.setExpanded(key, expanded);
    if (expanded)
        treeview_Expand(key);
    else
        treeview_Collapse(key);
}

void inittreeview()
{
    FolderTreeModel& tree = windowstate().tree;
    tree.clear();
    tree.setEnabled(false);
    // A picture that went missing (its icon file removed) leaves the tree without the means to show
    // what its nodes are: the seller is told and the program ends.
    for (const char* picture : ftd::kTreePictures) {
        if (hooks().mainwindow.iconmissing(QString::fromUtf8(picture))) {
            // Stays a stage: the program ends after this box, and the tree is rebuilt long after the
            // start too (a change of the status table), under windows that do not hand an ending on.
            showErrorBox(35601, QStringLiteral("Element not found: the picture \"") + QString::fromUtf8(picture)
                                    + QStringLiteral("\" is missing from the Icons folder"),
                         QString::fromUtf8(kTreeviewErrorTitle));
            hooks().mainwindow.endProgram();
            throw StartupStepEnded("the folder tree is missing a picture");
        }
    }
    for (const auto& node : ftd::kFixedNodes)
        tree.addNode(QString::fromUtf8(node.parent), QString::fromUtf8(node.key), QString::fromUtf8(node.caption),
                     QString::fromUtf8(node.icon));
    // This order leaves "Auction Data" open and the other groups closed, each with its picture.
    const QString auctionData = QStringLiteral("Auction Data");
    const QString archives = QStringLiteral("Archives");
    const QString letters = QStringLiteral("Form Letters");
    const QString posting = QStringLiteral("Auction Posting");
    setnodeexpanded(auctionData, true);
    setnodeexpanded(archives, true);
    setnodeexpanded(posting, true);
    setnodeexpanded(archives, false);
    setnodeexpanded(letters, true);
    setnodeexpanded(letters, false);
    setnodeexpanded(posting, false);
    tree.setSortsChildren(QStringLiteral("Bookmarks"), true);
    tree.setSortsChildren(archives, true);
}

QString nodecaption(const QString& folderKey, int count)
{
    return statusnameofkey(folderKey) + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

void setnodecaption(const QString& folderKey, int count)
{
    windowstate().tree.setCaption(folderKey, nodecaption(folderKey, count));
}

QStringList statusfoldernodekeys()
{
    QStringList keys;
    for (const QString& key : windowstate().tree.keysInOrder()) {
        if (nodekind(key) == NodeKind::StatusFolder)
            keys.append(key);
    }
    return keys;
}

void refreshfoldernodes()
{
    // The count comes from the folder file's first line and the rows the change journal holds for
    // it: start-up must not read every folder whole to write a number, nor write one (a checkpoint)
    // after a crash left its changes in the journal. A damaged body is found when the folder is
    // next loaded.
    for (const QString& key : statusfoldernodekeys()) {
        const QString path = storedfolderfile(key);
        if (path.isEmpty())
            break;
        int count = 0;
        if (QFileInfo::exists(path)) {
            try {
                count = folderFileRecordCount(path);
            } catch (const TableFileError&) {
                break;
            }
        }
        setnodecaption(key, count);
    }
    Grid& work = togrid();
    if (work.Rows() > 1)
        work.setRows(1);
}

} // namespace bm
