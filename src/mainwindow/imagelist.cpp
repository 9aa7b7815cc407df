/*
 * Keeps pictures by key and hands them out as icons, with one shared, unowned pointer to the list
 * that treeIconMissing() asks; while none is set, no key counts as missing.
 */
#include "mainwindow/imagelist.h"

namespace bm {

namespace {

const ImageList* treePictures = nullptr;

} // namespace

void ImageList::add(const QString& key, const QPixmap& picture)
{
    m_pictures.insert(key, picture);
}

void ImageList::clear()
{
    m_pictures.clear();
}

QIcon ImageList::icon(const QString& key) const
{
    const auto it = m_pictures.constFind(key);
    return it == m_pictures.cend() ? QIcon() : QIcon(*it);
}

void setTreePictures(const ImageList* pictures)
{
    treePictures = pictures;
}

void releaseTreePictures(const ImageList* pictures)
{
    // Releasing a list that another has since replaced leaves the newer one set.
    if (treePictures == pictures)
        treePictures = nullptr;
}

bool treeIconMissing(const QString& key)
{
    return treePictures && !treePictures->contains(key);
}

} // namespace bm
