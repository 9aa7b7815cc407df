#pragma once

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace bm {

// A picture list, addressed by key. The pictures are artwork loaded at start-up; a key not in the
// list gives a null picture, which the binders show as no picture.
class ImageList
{
public:
    void add(const QString& key, const QPixmap& picture);
    void clear();
    bool contains(const QString& key) const { return m_pictures.contains(key); }
    QPixmap picture(const QString& key) const { return m_pictures.value(key); }
    QIcon icon(const QString& key) const;
    QStringList keys() const { return m_pictures.keys(); }

private:
    QHash<QString, QPixmap> m_pictures;
};

// The program's picture lists, one set that every window shows: `ImageList1` the folder tree's node
// pictures (from \Icons\, the seller's own among them), `ImageList2` the toolbar's pictures and the
// record grid's indicators, `ImageList3` the pictures the toolbars of other windows borrow. The main
// window loads them at its start (mainwindow/iconset.h) and keeps them as its own; the status folder
// and form-letter editors, the inventory's windows and the other toolbars read them here. Empty until
// a main window loaded them.
struct PictureLists {
    ImageList ImageList1;
    ImageList ImageList2;
    ImageList ImageList3;
};
PictureLists& pictureLists();
// The keys of ImageList1 in the order of their file names, as the icon choices list them.
QStringList treePictureKeys();

// The folder tree's list (the main window's ImageList1), registered by the main window while it
// lives, so that the procedures beside it which refuse a node without its picture ask the list itself.
void setTreePictures(const ImageList* pictures);
// A window that goes takes its list back once every window that registered it went (the windows
// share one, pictureLists()), unless a newer window registered another since.
void releaseTreePictures(const ImageList* pictures);
// Whether the tree's list lacks that picture; false while no main window holds one, as a picture
// list cannot lack what was never loaded.
bool treeIconMissing(const QString& key);

} // namespace bm
