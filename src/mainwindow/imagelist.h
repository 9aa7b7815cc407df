#pragma once

#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace bm {

// A picture list of the main window, addressed by key: `ImageList1` holds the folder tree's node
// pictures, `ImageList2` the toolbar's pictures and the record grid's indicator pictures. The
// pictures are artwork loaded at start-up; a key not in the list gives a null picture, which the
// binders show as no picture.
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

// The folder tree's list (the main window's ImageList1), registered by the main window while it
// lives, so that the procedures beside it which refuse a node without its picture ask the list itself.
void setTreePictures(const ImageList* pictures);
// A window that goes takes its list back, unless a newer window registered its own since.
void releaseTreePictures(const ImageList* pictures);
// Whether the tree's list lacks that picture; false while no main window holds one, as a picture
// list cannot lack what was never loaded.
bool treeIconMissing(const QString& key);

} // namespace bm
