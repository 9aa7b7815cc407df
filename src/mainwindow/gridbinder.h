#pragma once

#include "mainwindow/griddecoration.h"

#include <QObject>
#include <QPointer>
#include <QStyledItemDelegate>

class QWidget;

namespace bm {

class BusyModel;
class Grid;
class GridView;

// Draws a record grid's cells with the look its decoration gives them, worked out when the cell is
// painted: colours, bold text and the picture in its place.
class DecorationDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    DecorationDelegate(const GridDecoration& decoration, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    CellLook lookOf(const QModelIndex& index) const;

    // The binder that owns the decoration may go before the view: its cells are then drawn plainly.
    QPointer<const GridDecoration> m_decoration;
};

// Binds the record grid's view to its grid: the view shows the grid, draws each cell with the
// decoration (so the decoration follows the grid's own signals and no procedure asks for a redraw),
// repaints whole rows when their look changes, and takes input exactly while the window is not busy
// and no operation runs (isBusy()): an operation that only shows progress keeps the view enabled but
// its buttons, keys and context menus are swallowed.
class GridBinder : public QObject
{
    Q_OBJECT

public:
    GridBinder(GridView& view, Grid& grid, BusyModel& busy, QObject* parent = nullptr);

    GridDecoration& decoration() { return m_decoration; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void repaintRows(int first, int last);

    GridView& m_view;
    GridDecoration m_decoration;
};

// A grid view that stands in the record grid's place (the inventory, an archive month): made
// hidden, with the record grid's font, look and frame, whole rows chosen (several at a time), its
// columns moved by their headers and its header two lines high with the keys wrapped into it.
GridView* makestandingridview(QWidget& frame, const GridView& fromgridView, const QString& name);
// Shows such a view in the record grid's place (the record grid hidden), or hides it and shows the
// record grid again.
void showinrecordgridplace(GridView& view, GridView* fromgridView, bool shown);

} // namespace bm
