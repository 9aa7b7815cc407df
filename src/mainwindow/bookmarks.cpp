/*
 * Keeps the seller's bookmarks as nodes of the folder tree, with the address as key and the title
 * as caption, and mirrors them in a text file. At start initbookmarks writes the defaults if there
 * is no file and loads it into the tree. Adding, editing and deleting change the tree first, then
 * savebookmarks writes the file anew from the nodes. A file with damaged contents is put aside and
 * the defaults take over, while one that cannot be read is reported and left alone.
 */
#include "mainwindow/bookmarks.h"

#include "core/foldertree.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "dialogs/ui/imagelist.h"
#include "mainwindow/workarea.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "platform/textdecoding.h"
#include "web/siteaddresses.h"

#include <QFile>

#include <stdexcept>

namespace bm {

namespace bookmarks_detail {

const QString kBookmarks = QStringLiteral("Bookmarks");
const QString kPicture = QStringLiteral("booked");

// Tests only the beginning, so "https" passes too, but a leading blank or capitals do not. Loading
// and the dialog share this test, so an address accepted there is also accepted at the next start.
bool isAddress(const QString& text)
{
    return text.startsWith(QLatin1String("http"));
}

// Each value of the file is one line: a line break pasted into a box would split a bookmark in two
// and leave the whole file unreadable at the next start.
bool holdsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// A title with its line breaks (each run of CR and LF) as single blanks.
QString oneLine(const QString& title)
{
    QString out;
    out.reserve(title.size());
    // "Old\r\nCoins" becomes "Old Coins": CR adds the blank and LF finds it there. A break after a
    // blank adds nothing either.
    for (const QChar c : title) {
        const bool lineBreak = c == QLatin1Char('\n') || c == QLatin1Char('\r');
        if (!lineBreak)
            out += c;
        else if (!out.endsWith(QLatin1Char(' ')))
            out += QLatin1Char(' ');
    }
    return out;
}

void writeDefaultFile()
{
    // Must keep the layout that loadbookmarks reads: address line, then title line.
    QByteArray bytes;
    for (const auto& [address, title] : defaultbookmarks())
        bytes += address.toUtf8() + "\r\n" + title.toUtf8() + "\r\n";
    writeFileAtomically(bookmarkfilepath(), bytes);
}

QStringList bookmarkKeys()
{
    // The list is a copy, so a caller may remove nodes while going through it.
    QStringList keys;
    for (const QString& key : windowstate().tree.keysInCreationOrder()) {
        if (nodekind(key) == NodeKind::Bookmark)
            keys.append(key);
    }
    return keys;
}

void removeBookmarkNodes()
{
    for (const QString& key : bookmarkKeys())
        windowstate().tree.removeNode(key);
}

void makeWritable(const QString& path)
{
    // Adds the owner's write permission to those already set; a file not yet made needs nothing.
    if (QFile::exists(path))
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
}

// While the defaults are being put in place of an unreadable file: a second failure ends there.
bool& recovering()
{
    // One flag for the whole run, so the nested call of initbookmarks sees what the outer one set.
    static bool flag = false;
    return flag;
}

void showAddFailure(int number, const QString& description)
{
    dialogs().message(QStringLiteral("Error #") + QString::number(number) + QStringLiteral(" | ") + description
                          + QStringLiteral("\nDid you Delete or Rename the \"Booked\" Icon")
                          + QStringLiteral("\n           Located in the Icons Folder ?"),
                      QStringLiteral("Unable to Add Bookmark"), MsgButtons::OkOnly, MsgIcon::Critical);
}

} // namespace bookmarks_detail

namespace bkd = bookmarks_detail;

bookmarkform::bookmarkform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &bookmarkform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &bookmarkform::Command2_Click);
}

void bookmarkform::Command1_Click()
{
    accept();
}

void bookmarkform::Command2_Click()
{
    // addbookmark looks at the title, not at the dialog's result, so clearing it here is what
    // makes Cancel take effect.
    Text1->clear();
    reject();
}

void bookmarkform::setBoxes(const QString& address, const QString& title)
{
    // The address belongs in Text2 and the title in Text1, the reverse of the parameter order.
    Text2->setText(address);
    Text1->setText(title);
}

QString bookmarkform::address() const
{
    return Text2->text();
}

QString bookmarkform::title() const
{
    return Text1->text();
}

QString bookmarkfilepath()
{
    return g().apppath + QStringLiteral("/Data/bookmark.dat");
}

std::vector<std::pair<QString, QString>> defaultbookmarks()
{
    const QString vendor = vendorsite();
    return {
        {vendor + QStringLiteral("/news.htm"), QStringLiteral("Brindlemark News")},
        {vendor + QStringLiteral("/index.htm"), QStringLiteral("Brindlemark HomePage")},
        {vendor + QStringLiteral("/update.htm"), QStringLiteral("Brindlemark Updates")},
        {vendor + QStringLiteral("/support.asp"), QStringLiteral("Brindlemark Support")},
        {postalsite() + QStringLiteral("/shipping/trackandconfirm.htm"), QStringLiteral("USPS Tracking")},
        {upssite() + QStringLiteral("/tracking/tracking.html"), QStringLiteral("UPS Tracking")},
    };
}

void initbookmarks()
{
    try {
        if (!QFile::exists(bookmarkfilepath()))
            bkd::writeDefaultFile();
        // A file that cannot be read is not damaged: it is told and left as it is, and the tree
        // shows no bookmarks.
        if (std::optional<Failure> told;
            tellunreadablefile(bookmarkfilepath(), QStringLiteral("Error Reading Bookmarks"), told)) {
            // Returning here keeps the recovery below for files whose contents are wrong.
            showFailure(*told);
            return;
        }
        try {
            loadbookmarks();
        } catch (const std::exception&) {
            // Reached in the nested call when the defaults fail to load too. The exception goes to
            // that call's own outer handler, so the recovery runs one level deep and cannot loop.
            if (bkd::recovering())
                throw;
            // The seller's file is kept aside, never deleted: the defaults take its place.
            bkd::recovering() = true;
            // The damaged file must be out of the way before the nested call, which writes the
            // defaults only when no file exists.
            keepDamagedFileAside(bookmarkfilepath());
            initbookmarks();
            bkd::recovering() = false;
            return;
        }
        setnodeexpanded(bkd::kBookmarks, true);
        setnodeexpanded(bkd::kBookmarks, false);
    } catch (const std::exception&) {
        // Resets the flag on failure, so a later call can attempt the recovery again. Start-up
        // goes on without the bookmarks that could not be loaded.
        bkd::recovering() = false;
    }
}

void loadbookmarks()
{
    QFile file(bookmarkfilepath());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the bookmark file cannot be read");
    const QString text = decodeUtf8OrWindows1252(file.readAll());
    // Splitting at LF and then dropping a closing CR reads files with either kind of line end.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // The last line end leaves one empty piece: two lines ending in CR LF split into three, and
    // this brings the count back to two. An empty file ends with no lines and loads as no
    // bookmarks.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    FolderTreeModel& tree = windowstate().tree;
    QStringList added;
    try {
        if (lines.size() % 2 != 0)
            throw std::runtime_error("the bookmark file ends after an address without its title");
        for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
            if (!bkd::isAddress(lines[i]))
                throw std::runtime_error("the bookmark file holds a line that is no address where one belongs");
            // Looks through the whole tree, so bookmarks already loaded count as duplicates too.
            // Remove their nodes before loading again.
            if (tree.contains(lines[i]))
                throw std::runtime_error("the bookmark file names one address twice");
            tree.addNode(bkd::kBookmarks, lines[i], lines[i + 1], bkd::kPicture);
            added.append(lines[i]);
        }
    } catch (const std::exception&) {
        // Only the nodes this call added are taken out. Left in place, they could clash with the
        // same addresses when the defaults are loaded.
        for (const QString& key : added)
            tree.removeNode(key);
        throw;
    }
}

void savebookmarks()
{
    const QString path = bookmarkfilepath();
    // The bookmarks were not read from a file that cannot be read: they are not saved over it, and
    // the tree keeps the change for this session.
    if (std::optional<Failure> told; tellunreadablefile(path, QStringLiteral("Error Saving Bookmark Changes"), told)) {
        showFailure(*told);
        return;
    }
    try {
        QByteArray bytes;
        const FolderTreeModel& tree = windowstate().tree;
        // The whole file is rebuilt from the tree, so a node removed or renamed there needs no
        // separate handling here.
        for (const QString& key : bkd::bookmarkKeys())
            bytes += key.toUtf8() + "\r\n" + tree.caption(key).toUtf8() + "\r\n";
        bkd::makeWritable(path);
        writeFileAtomically(path, bytes);
    } catch (const TableFileError& e) {
        showErrorBox(75, e.message(), QStringLiteral("Error Saving Bookmark Changes. Resetting"));
        // The file as it was is kept aside rather than deleted; the tree starts again from the defaults.
        bkd::removeBookmarkNodes();
        if (QFile::exists(path))
            keepDamagedFileAside(path);
        // With the old file put aside, this writes and loads the defaults. The bookmark nodes had
        // to go first, since loadbookmarks refuses an address the tree already holds.
        initbookmarks();
    }
}

bool bookmarkexists(const QString& address)
{
    return windowstate().tree.contains(address);
}

void addbookmark()
{
    const QString address = windowstate().status.text();
    if (!bkd::isAddress(address))
        return;
    FolderTreeModel& tree = windowstate().tree;
    const QString pageTitle = browsertitle();
    bookmarkform form;
    try {
        // An address already in the tree means its bookmark is edited; otherwise a new one is
        // made.
        if (bookmarkexists(address)) {
            form.setBoxes(address, pageTitle);
            dialogs().exec(form);
            const QString title = bkd::oneLine(form.title());
            const QString newAddress = form.address();
            if (!bkd::isAddress(newAddress) || bkd::holdsLineBreak(newAddress.trimmed()) || title.isEmpty())
                return;
            // The checks that can throw stand before the first change to the tree, so a refused
            // edit leaves the bookmark as it was.
            if (treeIconMissing(bkd::kPicture))
                throw std::runtime_error("Element not found");
            // Keeping the same address is allowed, so the title can be changed alone.
            if (tree.contains(newAddress.trimmed()) && newAddress.trimmed() != address)
                throw std::runtime_error("Key is not unique in collection");
            // The caption is set while the node still answers to its old address; after setKey
            // that key no longer names it.
            tree.setCaption(address, title.trimmed());
            tree.setKey(address, newAddress.trimmed());
            tree.sortChildren(bkd::kBookmarks);
        } else {
            QString offered = pageTitle;
            // Only the offered title is changed: "Cards, Coins" is offered as "Cards- Coins", and
            // the seller may type a comma back in.
            offered.replace(QLatin1Char(','), QLatin1Char('-'));
            form.setBoxes(address, offered);
            dialogs().exec(form);
            const QString title = bkd::oneLine(form.title());
            const QString newAddress = form.address();
            // The address is tested and stored here as typed, without trimming, so a line break at
            // its end is refused as well.
            if (!bkd::isAddress(newAddress) || bkd::holdsLineBreak(newAddress) || title.isEmpty())
                return;
            if (treeIconMissing(bkd::kPicture))
                throw std::runtime_error("Element not found");
            if (tree.contains(newAddress))
                throw std::runtime_error("Key is not unique in collection");
            tree.addNode(bkd::kBookmarks, newAddress, title, bkd::kPicture);
        }
    } catch (const std::exception& e) {
        bkd::showAddFailure(35601, QString::fromUtf8(e.what()));
        // Leaves before the save, so the file is not rewritten after a failure.
        return;
    }
    savebookmarks();
}

void deletebookmark()
{
    FolderTreeModel& tree = windowstate().tree;
    const QString key = tree.selectedKey().value_or(QString());
    // Any other kind of node, or no selection, ends here without a question.
    if (nodekind(key) != NodeKind::Bookmark || !tree.contains(key))
        return;
    const QString title = tree.caption(key);
    if (dialogs().message(QStringLiteral("Delete ") + title + QStringLiteral(" Bookmark ?"),
                          QStringLiteral("Confirm Bookmark Delete"), MsgButtons::YesNo, MsgIcon::Question,
                          kNoByDefault)
        == MsgResult::No)
        return;
    // The node must be gone before the save, which writes whatever bookmarks the tree holds.
    tree.removeNode(key);
    savebookmarks();
}

} // namespace bm
