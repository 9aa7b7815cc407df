#include "mainwindow/archivebinder.h"

#include "archive/archivegrid.h"
#include "archive/archiveview.h"
#include "core/windowstate.h"
#include "mainwindow/gridbinder.h"
#include "mainwindow/gridsetup.h"
#include "mainwindow/workarea.h"
#include "platform/grid.h"
#include "platform/gridview.h"

#include <QHeaderView>

#include <algorithm>

namespace bm {

ArchiveBinder::ArchiveBinder(QWidget& frame, GridView& fromgridView, WorkArea& workArea, QObject* parent)
    : QObject(parent)
    , m_fromgridView(&fromgridView)
{
    m_view = makestandingridview(frame, fromgridView, QStringLiteral("archivegrid"));
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Highlight, QColor(200, 250, 250));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    palette.setColor(QPalette::AlternateBase, QColor(200, 220, 230));
    m_view->setPalette(palette);
    m_view->setAlternatingRowColors(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The key row is 450 twips high, and never less than its two lines.
    QHeaderView& header = *m_view->horizontalHeader();
    header.setFixedHeight(std::max(twipsToPixels(Twips(450)), header.minimumHeight()));
    m_binder = new GridBinder(*m_view, archivegrid(), windowstate().busy, this);
    workArea.layout().setGridWidget(2, m_view);

    ArchiveView& model = archiveview();
    WorkAreaModel& workarea = windowstate().workarea;
    connect(&workarea, &WorkAreaModel::shownChanged, this,
            [this](WorkAreaGrid shown) { follow(shown == WorkAreaGrid::Archive); });
    connect(&model, &ArchiveView::leftColChanged, m_view, &GridView::setLeftCol);
    // The sideways scroll position is part of the layout the tree click saves.
    connect(m_view, &GridView::AfterScroll, this, [this] { archiveview().keepLeftCol(m_view->LeftCol()); });
    follow(workarea.shows(WorkAreaGrid::Archive));
}

void ArchiveBinder::follow(bool shown)
{
    // The default widths were written for a smaller face: a caption they cannot hold widens its
    // column, measured once the grid holds its keys.
    if (shown)
        m_view->setColumnScales(archivecolumnscales(*m_view));
    showinrecordgridplace(*m_view, m_fromgridView, shown);
}

} // namespace bm
