#include "archive/archiveview.h"

#include "archive/archivegrid.h"
#include "platform/grid.h"

#include <exception>

namespace bm {

void ArchiveView::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged(shown);
}

void ArchiveView::setLeftCol(int col)
{
    m_leftCol = col;
    Q_EMIT leftColChanged(col);
}

ArchiveView& archiveview()
{
    static ArchiveView view;
    return view;
}

Grid* shownarchivegrid()
{
    return archiveview().shown() ? &archivegrid() : nullptr;
}

QString shownarchivefile()
{
    return archiveview().shown() ? archiveview().file() : QString();
}

void hidearchivegrid()
{
    archiveview().setShown(false);
}

void saveshownarchivecolumns()
{
    if (archiveview().file().isEmpty())
        return;
    try {
        savearchivecolumns(archivegrid(), archiveview().leftCol());
    } catch (const std::exception&) {
    }
}

void resetArchive()
{
    ArchiveView& view = archiveview();
    view.setShown(false);
    view.setFile(QString());
    view.keepLeftCol(0);
    initarchivegrid(archivegrid());
}

} // namespace bm
