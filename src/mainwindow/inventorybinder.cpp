/*
 * Puts a view over the inventory's grid in the record grid's place and turns its events into calls
 * of the inventory's procedures. The constructor makes the view, binds it to `inventorygrid()`,
 * registers the decoration rules and connects the signals; after that the code runs from events.
 * The handlers hold no records of their own: they read the shared grid at the moment of the event,
 * so rows and columns are checked or converted there. Handlers that may refuse what the grid is
 * about to do answer through their `cancel` reference, and leaving it untouched lets the grid go
 * on.
 */
#include "mainwindow/inventorybinder.h"

#include "archive/archiveview.h"
#include "core/hooks.h"
#include "core/windowstate.h"
#include "inventory/inventorycolors.h"
#include "inventory/inventoryedit.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "inventory/inventorysearch.h"
#include "inventory/restock.h"
#include "inventory/ui/editinventoryitem.h"
#include "inventory/ui/inventorycommands.h"
#include "inventory/ui/restockform.h"
#include "inventory/ui/vendorform.h"
#include "inventory/vendors.h"
#include "mainwindow/gridbinder.h"
#include "dialogs/ui/imagelist.h"
#include "mainwindow/workarea.h"
#include "platform/grid.h"
#include "platform/gridview.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>

namespace bm {

void addInventoryDecoration(GridDecoration& decoration, const ImageList& pictures)
{
    // The rule keeps this pointer and asks the list when it runs, so the list must outlive the
    // decoration. Pictures loaded after the registration are found too, once the decoration is
    // invalidated.
    const ImageList* list = &pictures;
    decoration.addRule(QStringLiteral("prepost"), [](const Grid& grid, int row, RowLook& look) {
        const QColor back = inventoryrowcolor(invcell(grid, row, invcol::PostNumber));
        // An invalid colour means the row has no mark, and the background it already has stays.
        if (back.isValid())
            look.back = back;
    });
    decoration.addRule(QStringLiteral("typepicture"), [list](const Grid& grid, int row, RowLook& look) {
        const int col = grid.ColIndex(invcol::Item);
        const QString key = inventorypicturekey(invcell(grid, row, invcol::Type));
        if (col < 0 || key.isEmpty())
            return;
        CellLook& cell = look.cell(col);
        cell.picture = list->picture(key);
        cell.place = PicturePlace::Right;
    });
    decoration.addRule(QStringLiteral("categorycolor"), [](const Grid& grid, int row, RowLook& look) {
        const int col = grid.ColIndex(invcol::Category);
        if (col < 0)
            return;
        const QColor color = categorycolor(grid.TextMatrix(row, col));
        if (color.isValid())
            look.cell(col).fore = color;
    });
}

InventoryBinder::InventoryBinder(QWidget& frame, GridView& fromgridView, WorkArea& workArea,
                                 const ImageList& pictures, QObject* parent)
    : QObject(parent)
    , m_fromgridView(&fromgridView)
{
    m_view = makestandingridview(frame, fromgridView, QStringLiteral("inventorygrid"));
    // A double click, the edit key or plain typing starts an edit; each start passes through
    // BeforeEdit, which may refuse it.
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_binder = new GridBinder(*m_view, inventorygrid(), windowstate().busy, this);
    addInventoryDecoration(m_binder->decoration(), pictures);
    workArea.layout().setGridWidget(0, m_view);

    InventoryView& model = inventoryview();
    WorkAreaModel& workarea = windowstate().workarea;
    // The signal names the grid now shown, so a change to any grid but the inventory hides this
    // view.
    connect(&workarea, &WorkAreaModel::shownChanged, this,
            [this](WorkAreaGrid shown) { follow(shown == WorkAreaGrid::Inventory); });
    connect(&model, &InventoryView::scrollToTop, m_view, &QAbstractItemView::scrollToTop);
    connect(&model, &InventoryView::looksChanged, this, [this] { m_binder->decoration().invalidate(); });
    connect(m_view, &GridView::BeforeEdit, this, &InventoryBinder::BeforeEdit);
    connect(m_view, &GridView::BeforeSort, this, &InventoryBinder::BeforeSort);
    connect(m_view, &GridView::MouseDown, this, &InventoryBinder::MouseDown);
    connect(m_view, &GridView::AfterEdit, this, &InventoryBinder::AfterEdit);
    connect(m_view, &GridView::SelChange, this, &InventoryBinder::SelChange);
    connect(m_view, &GridView::HeaderRightClick, this, &InventoryBinder::HeaderRightClick);
    connect(m_view, &GridView::AfterMoveColumn, this, [] { saveinventorycolumns(); });
    // A border drag reports every step; the column order file is written once, when it ends.
    connect(m_view, &GridView::AfterUserResize, this, [this] {
        // With the button still down only the flag is set; the release that eventFilter sees
        // writes the file and clears it. A resize reported with no button held is saved at once.
        if (QApplication::mouseButtons() & Qt::LeftButton)
            m_resizePending = true;
        else
            saveinventorycolumns();
    });
    // Mouse and tip events reach the viewports, not the header or the view, so the filter sits on
    // those: the header's for the release that ends a border drag, the view's for the tips.
    m_view->horizontalHeader()->viewport()->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    // The signal tells changes only, so the state at the time of making is applied here.
    follow(workarea.shows(WorkAreaGrid::Inventory));
}

GridDecoration& InventoryBinder::decoration() const
{
    return m_binder->decoration();
}

void InventoryBinder::follow(bool shown)
{
    showinrecordgridplace(*m_view, m_fromgridView, shown);
}

void InventoryBinder::BeforeEdit(int row, int col, bool& cancel)
{
    Grid& grid = inventorygrid();
    // Row 0 is the key row: with Rows() at 5, rows 1 to 4 can be edited. The test must come before
    // ColKey and the cell reads below.
    if (row < 1 || row >= grid.Rows() || col < 0 || col >= grid.Cols()) {
        cancel = true;
        return;
    }
    switch (inventoryeditstart(grid.ColKey(col), grid.SelectedRows())) {
    case InventoryEditStart::InPlace:
        break;
    case InventoryEditStart::Poster:
        cancel = true;
        editinventoryitem(row);
        break;
    case InventoryEditStart::Vendor:
        cancel = true;
        showvendorform(invcell(grid, row, invcol::Vendor));
        break;
    case InventoryEditStart::Restock:
        // The cell is still typed into after the restock window, as its value now stands.
        restockinventoryitem(row);
        break;
    case InventoryEditStart::Refused:
        cancel = true;
        break;
    }
}

void InventoryBinder::AfterEdit(int row, int col)
{
    // Escape lets the typing go: no question, no other row, no pre-post lost, nothing saved.
    if (m_view->editReverted())
        return;
    inventoryafteredit(inventorygrid(), row, col);
}

void InventoryBinder::SelChange()
{
    // The selection can change while another grid is shown, and the status line must not then
    // count inventory items.
    if (!windowstate().workarea.shows(WorkAreaGrid::Inventory))
        return;
    windowstate().status.setText(QString::number(inventorygrid().SelectedRows())
                                 + QStringLiteral(" Inventory Items Selected"));
}

void InventoryBinder::HeaderRightClick(int)
{
    // The pre-posted items (their session numbers) gather at the top, the failed ones ("-1") below.
    Grid& grid = inventorygrid();
    const int col = grid.ColIndex(invcol::PostNumber);
    if (inventoryrecords(grid) == 0 || col < 0)
        return;
    // The sort goes by the post number whichever header was clicked, and starts at row 1 to keep
    // the key row in place.
    grid.Sort(1, grid.Rows() - 1, col, SortOrder::GenericDescending);
}

void InventoryBinder::BeforeSort(int col, int& order, bool& cancel)
{
    Grid& grid = inventorygrid();
    // Returning with `order` and `cancel` untouched leaves the sort to the grid.
    if (grid.SelectedRows() < 2)
        return;
    try {
        sortinventorygrid(grid, col);
    } catch (const std::exception&) {
        // A sort that fails leaves the rows as they were.
    }
    // Set after a failed sort as well, or the grid would go on to sort every row itself.
    order = static_cast<int>(SortOrder::None);
    cancel = true;
}

void InventoryBinder::MouseDown(int button, int, int x, int y)
{
    // The buttons come as bits: 2 and 3 include the right button, 1 does not.
    if (!(button & 2))
        return;
    // The event gives twips, while indexAt expects pixels.
    const QModelIndex index = m_view->indexAt(QPoint(twipsToPixels(Twips(x)), twipsToPixels(Twips(y))));
    const Grid& grid = inventorygrid();
    if (!index.isValid() || index.column() >= grid.Cols() || grid.ColKey(index.column()) != invcol::Category)
        return;
    // The view counts from the first row below the fixed ones: with one fixed row, view row 3 is
    // grid row 4.
    const int row = index.row() + grid.FixedRows();
    savecategorycolor(grid.TextMatrix(row, index.column()));
}

bool InventoryBinder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::ToolTip)
        return showItemTip(*static_cast<QHelpEvent*>(event));
    // Whichever watched viewport gets the release, a pending resize is saved once.
    if (event->type() == QEvent::MouseButtonRelease && m_resizePending) {
        m_resizePending = false;
        saveinventorycolumns();
    }
    // The release is passed on, so the header still ends its own drag.
    return QObject::eventFilter(watched, event);
}

// A title cut at the column's edge, or under the type picture, is read whole in the cell's tip: two
// items whose titles differ only at the end look alike in the grid. The tip shows the title as typed,
// never as markup.
bool InventoryBinder::showItemTip(const QHelpEvent& event)
{
    const Grid& grid = inventorygrid();
    const QModelIndex index = m_view->indexAt(event.pos());
    const int row = index.isValid() ? index.row() + grid.FixedRows() : -1;
    const QString title = invcell(grid, row, invcol::Item);
    // Validity is tested first, so ColKey is not asked for the column of an invalid index.
    if (!index.isValid() || grid.ColKey(index.column()) != invcol::Item || title.trimmed().isEmpty()) {
        // Takes away a tip left from another cell; returning true ends the event here, so the
        // view's own tip handling does not run.
        QToolTip::hideText();
        return true;
    }
    // The cell's rectangle ties the tip to the cell: it goes when the mouse leaves it. Without
    // wrapping, the title's spaces are kept and it is not broken into lines.
    QToolTip::showText(event.globalPos(), Qt::convertFromPlainText(title, Qt::WhiteSpaceNoWrap), m_view->viewport(),
                       m_view->visualRect(index));
    return true;
}

} // namespace bm
