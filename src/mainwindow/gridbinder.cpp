#include "mainwindow/gridbinder.h"

#include "core/busyscope.h"
#include "core/windowstate.h"
#include "mainwindow/treebinder.h"
#include "platform/grid.h"
#include "platform/gridview.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>

#include <algorithm>

namespace bm {

DecorationDelegate::DecorationDelegate(const GridDecoration& decoration, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_decoration(&decoration)
{
}

CellLook DecorationDelegate::lookOf(const QModelIndex& index) const
{
    if (!m_decoration)
        return {};
    return m_decoration->look(index.row() + m_decoration->grid().FixedRows(), index.column());
}

void DecorationDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!m_decoration)
        return;
    const CellLook look = lookOf(index);
    if (look.fore.isValid()) {
        option->palette.setColor(QPalette::Text, look.fore);
        option->palette.setColor(QPalette::HighlightedText, look.fore);
    }
    if (look.back.isValid())
        option->backgroundBrush = look.back;
    if (look.bold)
        option->font.setBold(*look.bold);
    // The picture is drawn by paint() in its own place, never beside the text as an icon.
    option->features &= ~QStyleOptionViewItem::HasDecoration;
    option->icon = QIcon();
    option->decorationSize = QSize();
}

void DecorationDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!m_decoration) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const CellLook look = lookOf(index);
    QRect target;
    if (!look.picture.isNull())
        target = pictureRect(opt.rect, look.picture.deviceIndependentSize().toSize(), look.place, !opt.text.isEmpty());
    if (!target.isEmpty() && !opt.text.isEmpty() && target.left() > opt.rect.left()
        && target.right() >= opt.rect.right()) {
        // A picture at the right beside text: the cell's background spans the whole cell, its text
        // the room left of the picture, so that no digit of a long item number lies under it.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        opt.rect.setRight(target.left() - 1);
    }
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (!target.isEmpty())
        painter->drawPixmap(target, look.picture);
}

QSize DecorationDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const CellLook look = lookOf(index);
    if (!look.picture.isNull() && look.place != PicturePlace::Centre && !index.data().toString().isEmpty())
        size.rwidth() += look.picture.deviceIndependentSize().toSize().width();   // the text's room and the picture's
    return size;
}

GridBinder::GridBinder(GridView& view, Grid& grid, BusyModel& busy, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_decoration(grid)
{
    view.setGrid(&grid);
    view.setItemDelegate(new DecorationDelegate(m_decoration, &view));
    connect(&m_decoration, &GridDecoration::rowsChanged, &view,
            [this](int first, int last) { repaintRows(first, last); });
    connect(&m_decoration, &GridDecoration::allChanged, view.viewport(), qOverload<>(&QWidget::update));
    connect(&m_decoration, &GridDecoration::allChanged, view.frozenColumnsView()->viewport(),
            qOverload<>(&QWidget::update));
    // The grid takes no input while a long operation runs over it.
    view.setEnabled(!busy.isBusy());
    connect(&busy, &BusyModel::busyChanged, &view, [&view](bool isBusy) { view.setEnabled(!isBusy); });
    // An operation that only shows progress leaves the view enabled, yet it holds the grid's rows
    // by number: a click in its yield (a header sort, a right-click sort) would move other records
    // under them. So input is swallowed whenever anything runs.
    for (QWidget* target : view.inputWidgets())
        target->installEventFilter(this);
}

bool GridBinder::eventFilter(QObject* watched, QEvent* event)
{
    if (isChoosingInput(event->type()) && isBusy())
        return true;
    return QObject::eventFilter(watched, event);
}

void GridBinder::repaintRows(int first, int last)
{
    const Grid* grid = m_view.grid();
    if (!grid)
        return;
    const int fixed = grid->FixedRows();
    const int firstRow = std::max(first - fixed, 0);
    const int lastRow = std::min(last - fixed, m_view.model()->rowCount() - 1);
    if (firstRow > lastRow)
        return;
    const int top = m_view.rowViewportPosition(firstRow);
    const int bottom = m_view.rowViewportPosition(lastRow) + m_view.rowHeight(lastRow);
    m_view.viewport()->update(0, top, m_view.viewport()->width(), bottom - top);
    QWidget* frozen = m_view.frozenColumnsView()->viewport();
    frozen->update(0, top, frozen->width(), bottom - top);
}

GridView* makestandingridview(QWidget& frame, const GridView& fromgridView, const QString& name)
{
    auto* view = new GridView(&frame);
    view->setObjectName(name);
    view->hide();
    view->setFont(fromgridView.font());
    view->setPalette(fromgridView.palette());
    view->setFrameShape(QFrame::Panel);
    view->setFrameShadow(QFrame::Sunken);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QHeaderView& header = *view->horizontalHeader();
    header.setSectionsMovable(true);
    // Two lines, the keys wrapped into them: "Qty In", "Packing Charge" stand whole over their
    // narrow default columns.
    header.setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    header.setTextElideMode(Qt::ElideNone);
    header.setFixedHeight(2 * view->fontMetrics().lineSpacing() + 6);
    return view;
}

void showinrecordgridplace(GridView& view, GridView* fromgridView, bool shown)
{
    if (shown) {
        if (fromgridView)
            fromgridView->hide();
        view.applyColumnLayout();
        view.show();
        view.raise();
    } else {
        view.hide();
        // The record grid comes back only when no other grid takes its place: the grid that does
        // may have been shown first.
        if (fromgridView && windowstate().workarea.shows(WorkAreaGrid::Folder))
            fromgridView->show();
    }
}

} // namespace bm
