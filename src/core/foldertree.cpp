#include "core/foldertree.h"

#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "core/windowstate.h"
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

// In the order they are added. "Auction Data" starts open, the other groups closed, and the groups
// show the picture of their state.
constexpr FixedNode kFixedNodes[] = {
    {"", "Auction Data", "Auction Data", "open"},
    {"Auction Data", "ST-Current & Recent", "Current & Recent", "c&r"},
    {"", "Archives", "Archives", "close"},
    {"", "Form Letters", "Form Letters", "close"},
    {"", "Bookmarks", "Bookmarks", ""},
    {"", "Auction Posting", "Auction Posting", "close"},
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

} // namespace foldertree_detail

void inittreeview()
{
    FolderTreeModel& tree = windowstate().tree;
    tree.clear();
    tree.setEnabled(false);
    for (const auto& node : foldertree_detail::kFixedNodes)
        tree.addNode(QString::fromUtf8(node.parent), QString::fromUtf8(node.key), QString::fromUtf8(node.caption),
                     QString::fromUtf8(node.icon));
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
        if (key.contains(QLatin1String("ST-")))
            keys.append(key);
    }
    return keys;
}

void refreshfoldernodes()
{
    // The count comes from the folder file's first line alone: start-up must not read every folder
    // whole to write a number. A damaged body is found when the folder is next loaded.
    for (const QString& key : statusfoldernodekeys()) {
        const QString path = folderfilepath(key);
        if (path.isEmpty())
            break;
        int count = 0;
        if (QFileInfo::exists(path)) {
            try {
                count = std::max(0, readTableFileSize(path).first - 1);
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
