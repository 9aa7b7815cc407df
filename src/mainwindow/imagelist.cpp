#include "mainwindow/imagelist.h"

namespace bm {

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

} // namespace bm
