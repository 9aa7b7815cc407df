#include "dialogs/ui/imagelist.h"

namespace bm {

namespace imagelist_detail {

const ImageList* treePictures = nullptr;
int holders = 0; // the windows that registered treePictures and have not gone

} // namespace imagelist_detail

namespace ild = imagelist_detail;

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

PictureLists& pictureLists()
{
    static PictureLists lists;
    return lists;
}

QStringList treePictureKeys()
{
    // Loaded in the order of their file names, which the sorted keys follow.
    QStringList keys = pictureLists().ImageList1.keys();
    keys.sort();
    return keys;
}

void setTreePictures(const ImageList* pictures)
{
    if (pictures != ild::treePictures)
        ild::holders = 0;
    ild::treePictures = pictures;
    ++ild::holders;
}

void releaseTreePictures(const ImageList* pictures)
{
    if (ild::treePictures == pictures && --ild::holders == 0)
        ild::treePictures = nullptr;
}

bool treeIconMissing(const QString& key)
{
    return ild::treePictures && !ild::treePictures->contains(key);
}

} // namespace bm
