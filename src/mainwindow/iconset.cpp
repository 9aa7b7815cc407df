#include "mainwindow/iconset.h"

#include "core/globals.h"
#include "mainwindow/imagelist.h"
#include "platform/dialogs.h"
#include "platform/savefile.h"
#include "platform/tablefile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <iterator>
#include <utility>

namespace bm {

namespace iconset_detail {

enum class Shape { Circle, Square, Folder, Page, Arrow };

struct Recipe {
    const char* key;
    Shape shape;
    QRgb colour;
    const char* mark; // one or two characters drawn on the shape
};

// Tree pictures first, then the toolbar's and the grid's.
constexpr Recipe kTree[] = {
    {"open", Shape::Folder, 0xffe8b84a, ""},           {"close", Shape::Folder, 0xffc99a2e, ""},
    {"c&r", Shape::Folder, 0xff4a90d9, "C"},           {"paid", Shape::Folder, 0xff3a9d5d, "$"},
    {"complete", Shape::Folder, 0xff6b7b8c, "\u2713"}, {"address", Shape::Page, 0xff8a6fc9, "@"},
    {"congrats", Shape::Page, 0xffe0703a, "!"},        {"notpaid", Shape::Page, 0xffd04545, "$"},
    {"shipped", Shape::Page, 0xff2f8f8f, "S"},         {"letter", Shape::Page, 0xff7d7d7d, "L"},
    {"check", Shape::Page, 0xff3a8a3a, "\u2713"},
    {"booked", Shape::Page, 0xffd9a520, "B"},          {"archive", Shape::Folder, 0xff8a7a5a, "A"},
};

constexpr Recipe kGrid[] = {
    {"exit", Shape::Square, 0xffb03a3a, "X"},
    {"autoref", Shape::Circle, 0xff3a7bd5, "A"},
    {"refreshdata", Shape::Circle, 0xff2f9e6a, "R"},
    {"ppp", Shape::Square, 0xff1f5fa8, "P"},
    {"delete", Shape::Square, 0xffc43c3c, "D"},
    {"print", Shape::Square, 0xff555f6b, "Pr"},
    {"invoice", Shape::Page, 0xff8a6a2a, "$"},
    {"viewmode", Shape::Square, 0xff6a5acd, "V"},
    {"back", Shape::Arrow, 0xff3a7bd5, "<"},
    {"forward", Shape::Arrow, 0xff3a7bd5, ">"},
    {"stop", Shape::Circle, 0xffd03030, "\u25a0"},
    {"refresh", Shape::Circle, 0xff3aa05a, "\u21bb"},
    {"bookmark", Shape::Page, 0xffd9a520, "B"},
    {"signin", Shape::Square, 0xff2a8aa0, "In"},
    {"search", Shape::Circle, 0xff4a6a8a, "?"},
    {"picture", Shape::Square, 0xff8a8a3a, "Pi"},
    {"notess", Shape::Page, 0xffe0c040, "N"},
    {"address", Shape::Page, 0xff8a6fc9, "@"},
    {"ccsmall", Shape::Square, 0xff3a6ab0, "CC"},
    {"stores", Shape::Square, 0xff2f8f5f, "S"},
    {"dutchs", Shape::Square, 0xffe07020, "D"},
    {"fixed", Shape::Square, 0xff2a6ab0, "F"},
    {"2ndchance", Shape::Square, 0xff9a4ac0, "2"},
    {"endswith", Shape::Circle, 0xff2ea04a, "\u2713"},
    {"rnm", Shape::Circle, 0xffe0a020, "R"},
    {"endswo", Shape::Circle, 0xff8a8a8a, "\u2715"},
    {"running", Shape::Circle, 0xff3a8ad9, "\u25b6"},
    {"runrnm", Shape::Circle, 0xffd98a3a, "\u25b6"},
    {"fp", Shape::Circle, 0xff2ea04a, "+"},
    {"fn", Shape::Circle, 0xff9a9a9a, "o"},
    {"fneg", Shape::Circle, 0xffd03030, "-"},
};

const Recipe* find(const QString& key)
{
    for (const auto& [first, last] :
         {std::pair{std::begin(kTree), std::end(kTree)}, std::pair{std::begin(kGrid), std::end(kGrid)}}) {
        for (const Recipe* r = first; r != last; ++r) {
            if (key == QLatin1String(r->key))
                return r;
        }
    }
    return nullptr;
}

QString iconsFolder()
{
    return g().apppath + QStringLiteral("/Icons");
}

QString iconPath(const QString& key)
{
    return iconsFolder() + QLatin1Char('/') + key + QStringLiteral(".ico");
}

QStringList keysOf(const Recipe* first, const Recipe* last)
{
    QStringList keys;
    for (const Recipe* r = first; r != last; ++r)
        keys.append(QString::fromUtf8(r->key));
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
    const isd::Recipe* recipe = isd::find(key);
    if (!recipe)
        return {};
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QColor::fromRgba(recipe->colour);
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    switch (recipe->shape) {
    case isd::Shape::Circle:
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        break;
    case isd::Shape::Square:
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        break;
    case isd::Shape::Folder: {
        QPainterPath path;
        path.moveTo(1.5, 4.5);
        path.lineTo(6, 4.5);
        path.lineTo(7.5, 2.5);
        path.lineTo(14.5, 2.5);
        path.lineTo(14.5, 13.5);
        path.lineTo(1.5, 13.5);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case isd::Shape::Page:
        p.setBrush(colour.lighter(160));
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        break;
    case isd::Shape::Arrow: {
        QPainterPath path;
        path.addEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawPath(path);
        break;
    }
    }
    const QString mark = QString::fromUtf8(recipe->mark);
    if (!mark.isEmpty()) {
        QFont font = p.font();
        font.setPixelSize(mark.size() > 1 ? 7 : 10);
        font.setBold(true);
        p.setFont(font);
        p.setPen(recipe->shape == isd::Shape::Page ? colour.darker(200) : QColor(Qt::white));
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, mark);
    }
    p.end();
    return QPixmap::fromImage(image);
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
        if (!drawIcon(key).toImage().save(&buffer, "ICO"))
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
            return;
        }
        treePictures.add(iconkeyoffile(file), QPixmap::fromImage(image));
    }
}

} // namespace bm
