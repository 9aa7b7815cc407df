/*
 * Keeps the one archive view's file name and scroll column, and combines them with the work area's
 * state. The shown-grid and shown-file helpers depend on what the work area shows, while saving
 * columns depends only on the file name, so hiding the grid alone does not stop a save.
 */
#include "archive/archiveview.h"

#include "archive/archivegrid.h"
#include "core/windowstate.h"
#include "platform/grid.h"

#include <exception>

namespace bm {

void ArchiveView::setLeftCol(int col)
{
    // Stored before the signal, so a directly connected slot reading leftCol() gets the new value;
    // an unchanged column is announced too.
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
    return windowstate().workarea.shows(WorkAreaGrid::Archive) ? &archivegrid() : nullptr;
}

QString shownarchivefile()
{
    return windowstate().workarea.shows(WorkAreaGrid::Archive) ? archiveview().file() : QString();
}

void hidearchivegrid()
{
    windowstate().workarea.hide(WorkAreaGrid::Archive);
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
    windowstate().workarea.hide(WorkAreaGrid::Archive);
    view.setFile(QString());
    // Set without leftColChanged, so this reset does not itself ask a listener to scroll.
    view.keepLeftCol(0);
    initarchivegrid(archivegrid());
}

} // namespace bm
