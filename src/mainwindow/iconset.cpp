#include "mainwindow/iconset.h"

#include "core/globals.h"
#include "dialogs/ui/imagelist.h"
#include "platform/dialogs.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <iterator>
#include <utility>

namespace bm {

namespace iconset_detail {

// A picture of the icon set, copied unchanged into the program's resources under the theme's own
// path (data/icons/, with the set's licence beside the files), and the size it is shown at.
struct Picture {
    const char* key;
    const char* file; // below :/mainwindow/icons/
    int size;         // pixels, square
};

// The tree's pictures are 24 pixels square, drawn from the set's coloured 32-pixel folders.
constexpr int kTreeSize = 24;

constexpr Picture kTree[] = {
    {"open", "places/32/folder-open.svg", kTreeSize},
    {"close", "places/32/folder.svg", kTreeSize},
    {"c&r", "places/32/folder-recent.svg", kTreeSize},
    {"paid", "places/32/folder-green.svg", kTreeSize},
    {"complete", "places/32/folder-grey.svg", kTreeSize},
    {"address", "mimetypes/32/x-office-address-book.svg", kTreeSize},
    {"congrats", "places/32/folder-mail.svg", kTreeSize},
    {"notpaid", "places/32/folder-red.svg", kTreeSize},
    {"shipped", "places/32/folder-brown.svg", kTreeSize},
    {"letter", "mimetypes/32/message.svg", kTreeSize},
    {"check", "places/32/folder-violet.svg", kTreeSize},
    {"booked", "places/32/folder-bookmark.svg", kTreeSize},
    {"archive", "places/32/folder-tar.svg", kTreeSize},
};

// The toolbar's pictures at the toolbar's 22 pixels, the record grid's at a cell's 16.
constexpr Picture kGrid[] = {
    {"exit", "actions/22/application-exit.svg", 22},
    {"autoref", "actions/22/chronometer.svg", 22},
    {"refreshdata", "actions/22/cloud-download.svg", 22},
    {"ppp", "actions/22/wallet-open.svg", 22},
    {"delete", "actions/22/edit-delete.svg", 22},
    {"print", "actions/22/document-print.svg", 22},
    {"invoice", "actions/22/view-financial-list.svg", 22},
    {"viewmode", "actions/22/view-split-top-bottom.svg", 22},
    {"back", "actions/22/go-previous.svg", 22},
    {"forward", "actions/22/go-next.svg", 22},
    {"stop", "actions/22/process-stop.svg", 22},
    {"refresh", "actions/22/view-refresh.svg", 22},
    {"bookmark", "actions/22/bookmark-new.svg", 22},
    {"signin", "actions/22/im-user-online.svg", 22},
    {"search", "actions/22/edit-find.svg", 22},
    {"picture", "mimetypes/16/image-x-generic.svg", 16},
    {"notess", "actions/16/view-pim-notes.svg", 16},
    {"address", "mimetypes/16/x-office-address-book.svg", 16},
    {"ccsmall", "actions/22/view-financial-account-credit-card.svg", 16},
    {"stores", "actions/16/amarok_cart_view.svg", 16},
    {"dutchs", "actions/16/view-list-details.svg", 16},
    {"fixed", "actions/16/tag.svg", 16},
    {"2ndchance", "actions/16/edit-redo.svg", 16},
    {"endswith", "emblems/16/emblem-success.svg", 16},
    {"rnm", "emblems/16/emblem-warning.svg", 16},
    {"endswo", "emblems/16/emblem-error.svg", 16},
    {"running", "actions/16/media-playback-start.svg", 16},
    {"runrnm", "actions/16/chronometer-start.svg", 16},
    {"fp", "emotes/22/face-smile.svg", 16},
    {"fn", "emotes/22/face-plain.svg", 16},
    {"fneg", "emotes/22/face-sad.svg", 16},
};

// ImageList3: the pictures the toolbars of other windows borrow, at the toolbar's 22 pixels.
constexpr Picture kOtherWindows[] = {
    {"download", "actions/22/download.svg", 22},
    {"cash", "actions/22/view-financial-account-cash.svg", 22},
    {"help", "actions/22/help-contents.svg", 22},
    {"exit", "actions/22/application-exit.svg", 22},
    {"refresh", "actions/22/view-refresh.svg", 22},
    {"void", "actions/22/im-user-online.svg", 22},
};

const Picture* find(const Picture* first, const Picture* last, const QString& key)
{
    for (const Picture* p = first; p != last; ++p) {
        if (key == QLatin1String(p->key))
            return p;
    }
    return nullptr;
}

// The picture drawn from its file at its size: a drawing made for a smaller size sits in the middle
// at its own size, on the pixel grid it was drawn for; a larger one is drawn smaller. An empty picture
// when the file cannot be drawn.
QPixmap render(const Picture& picture)
{
    QSvgRenderer renderer(QStringLiteral(":/mainwindow/icons/") + QLatin1String(picture.file));
    if (!renderer.isValid())
        return {};
    const QSize size(picture.size, picture.size);
    QSize art = renderer.defaultSize();
    if (art.width() > size.width() || art.height() > size.height() || art.isEmpty())
        art = art.scaled(size, Qt::KeepAspectRatio);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    renderer.render(&p, QRectF(QPointF((size.width() - art.width()) / 2, (size.height() - art.height()) / 2), art));
    p.end();
    return QPixmap::fromImage(image);
}

QString iconsFolder()
{
    return g().apppath + QStringLiteral("/Icons");
}

QString iconPath(const QString& key)
{
    return iconsFolder() + QLatin1Char('/') + key + QStringLiteral(".ico");
}

QStringList keysOf(const Picture* first, const Picture* last)
{
    QStringList keys;
    for (const Picture* p = first; p != last; ++p)
        keys.append(QString::fromUtf8(p->key));
    return keys;
}

} // namespace iconset_detail

namespace isd = iconset_detail;

QStringList treeIconKeys()
{
    return isd::keysOf(std::begin(isd::kTree), std::end(isd::kTree));
}

QStringList toolbarIconKeys()
{
    return isd::keysOf(std::begin(isd::kGrid), std::end(isd::kGrid));
}

QPixmap drawIcon(const QString& key)
{
    const isd::Picture* picture = isd::find(std::begin(isd::kGrid), std::end(isd::kGrid), key);
    if (!picture)
        picture = isd::find(std::begin(isd::kTree), std::end(isd::kTree), key);
    return picture ? isd::render(*picture) : QPixmap();
}

QPixmap drawTreeIcon(const QString& key)
{
    const isd::Picture* picture = isd::find(std::begin(isd::kTree), std::end(isd::kTree), key);
    return picture ? isd::render(*picture) : QPixmap();
}

QString iconfile(const QString& key)
{
    const isd::Picture* picture = isd::find(std::begin(isd::kTree), std::end(isd::kTree), key);
    if (!picture)
        picture = isd::find(std::begin(isd::kGrid), std::end(isd::kGrid), key);
    if (!picture)
        picture = isd::find(std::begin(isd::kOtherWindows), std::end(isd::kOtherWindows), key);
    return picture ? QString::fromLatin1(picture->file) : QString();
}

void installicons()
{
    if (!makePrivateFolder(isd::iconsFolder()))
        return;
    for (const QString& key : treeIconKeys()) {
        const QString path = isd::iconPath(key);
        if (QFileInfo::exists(path))
            continue;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!drawTreeIcon(key).toImage().save(&buffer, "ICO"))
            continue;
        try {
            writeFileAtomically(path, bytes);
        } catch (const std::exception&) {
            // the folder keeps the pictures it has
        }
    }
}

QString iconkeyoffile(const QString& fileName)
{
    return fileName.section(QLatin1Char('.'), 0, 0).toLower();
}

QStringList otherwindowiconkeys()
{
    return isd::keysOf(std::begin(isd::kOtherWindows), std::end(isd::kOtherWindows));
}

void loadotherwindowicons(ImageList& pictures)
{
    pictures.clear();
    for (const isd::Picture& picture : isd::kOtherWindows)
        pictures.add(QLatin1String(picture.key), isd::render(picture));
}

void loadicons(ImageList& treePictures, ImageList& gridPictures)
{
    gridPictures.clear();
    for (const QString& key : toolbarIconKeys())
        gridPictures.add(key, drawIcon(key));
    treePictures.clear();
    const QStringList all =
        QDir(isd::iconsFolder()).entryList({QStringLiteral("*.ico")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // The program's own pictures first, whatever their names' place: the tree cannot be built without
    // them, and forty of the seller's pictures named before "paid" must not push them out of the list.
    const QStringList own = treeIconKeys();
    QStringList files;
    QStringList others;
    for (const QString& file : all)
        (own.contains(iconkeyoffile(file)) ? files : others).append(file);
    files += others;
    if (files.size() > kMaxTreeIcons)
        files = files.mid(0, kMaxTreeIcons);
    for (const QString& file : files) {
        QImage image;
        if (!image.load(isd::iconsFolder() + QLatin1Char('/') + file) || image.isNull()) {
            showErrorBox(0, QStringLiteral("The picture ") + file + QStringLiteral(" cannot be read"),
                         QStringLiteral("Error Initializing Imagelist"));
            // The loading ends here, but the tree cannot be built without the program's own pictures:
            // those not loaded are drawn, or the start would end on their absence after this box.
            for (const QString& key : own) {
                if (!treePictures.contains(key))
                    treePictures.add(key, drawTreeIcon(key));
            }
            return;
        }
        treePictures.add(iconkeyoffile(file), QPixmap::fromImage(image));
    }
}

} // namespace bm
