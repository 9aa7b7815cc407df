#include "archive/archiveview.h"

#include "archive/archivegrid.h"
#include "platform/grid.h"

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

void resetArchive()
{
    ArchiveView& view = archiveview();
    view.setShown(false);
    view.setFile(QString());
    view.keepLeftCol(0);
    initarchivegrid(archivegrid());
}

} // namespace bm
