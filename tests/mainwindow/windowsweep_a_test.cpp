#include "mainwindow/windowsweep.h"

#include "fees/feeledger.h"
#include "inventory/inventorygrid.h"
#include "mainwindow/inventorybinder.h"
#include "platform/clock.h"
#include "platform/gridview.h"
#include "platform/textvalues.h"
#include "support/testenv.h"

#include <QHeaderView>

#include <variant>

namespace bm::windowsweep_test {

// The buyers' windows (feedback left, offers, card data), the small boxes the invoice, the fee
// windows and the report tool ask with, the status summary, the inventory's windows and the grid's
// column alignment.
QStringList groupAForms()
{
    return {u"ccform"_s, u"feedbackselectorform"_s, u"secondchanceform"_s, u"calendarform"_s, u"questionform"_s,
            u"biginputform"_s, u"tableform"_s,
            u"ebayfeesperiodform"_s, u"reportperiodform"_s, u"statusfolderselectform"_s, u"summaryform"_s,
            u"inventoryeditform"_s, u"inventorysaleform"_s, u"inventorysearchform"_s, u"restockform"_s,
            u"shiprulesform"_s, u"taxrateform"_s, u"inventoryreportform"_s, u"reportsearchform"_s,
            u"alignmentform"_s};
}

namespace {

// Those of the group the sweep has no walk to yet.
const QStringList kGroupANoWalkYet;

// The inventory is state of its own: the sweep's other test starts without these items.
const bool inventoryResetForSweep = [] {
    test::addResetHook([] { resetInventory(); });
    return true;
}();

// The column under that caption in the view's header, or -1.
int columnCaptioned(const QTableView& view, const QString& caption)
{
    for (int c = 0; c < view.model()->columnCount(); ++c) {
        if (!view.isColumnHidden(c) && view.model()->headerData(c, Qt::Horizontal).toString() == caption)
            return c;
    }
    return -1;
}

// A click with the X server's right button.
void rightClickAt(QPoint global)
{
    lastInput().start();
    runTool({u"xdotool"_s, u"mousemove"_s, QString::number(global.x()), QString::number(global.y()), u"click"_s, u"3"_s});
}

// The seller at a cell of the view (a row of its model, the column by its caption or number).
Act onCell(std::function<QTableView*(mainform&)> find, int row, std::variant<int, const char*> column,
           std::function<void(QPoint)> act)
{
    return [=](mainform& window) {
        QTableView* view = find(window);
        if (!view || !view->isVisible())
            return false;
        const int c = std::holds_alternative<int>(column)
                          ? std::get<int>(column)
                          : columnCaptioned(*view, QString::fromUtf8(std::get<const char*>(column)));
        const QModelIndex index = view->model()->index(row, c);
        if (!index.isValid())
            return false;
        view->scrollTo(index);
        act(view->viewport()->mapToGlobal(view->visualRect(index).center()));
        return true;
    };
}

// A click on the cell, then the key that starts its edit as the seller's typing does.
std::function<void(QPoint)> typed(const char* key)
{
    return [key](QPoint at) {
        clickAt(at);
        pressKey(QString::fromLatin1(key));
    };
}

// Two clicks on the cell at a double click's pace.
void doubleClicked(QPoint at)
{
    lastInput().start();
    runTool({u"xdotool"_s, u"mousemove"_s, QString::number(at.x()), QString::number(at.y()), u"click"_s, u"--repeat"_s,
             u"2"_s, u"1"_s});
}

// A click on the cell, then a right click on it.
void rightClicked(QPoint at)
{
    clickAt(at);
    rightClickAt(at);
}

// Waits for the box of that title, read off the screen: a walk whose box never came fails.
Act boxShown(const char* title)
{
    return [title](mainform&) { return topWindow(u'"' + QString::fromUtf8(title) + u'"') != nullptr; };
}

std::function<QTableView*(mainform&)> viewIn(const char* form, const char* name)
{
    return [form, name](mainform&) {
        QWidget* window = topWindow(QString::fromUtf8(form));
        return window ? window->findChild<QTableView*>(QString::fromLatin1(name)) : nullptr;
    };
}

QTableView* inventoryView(mainform& window)
{
    return &window.inventoryBinder().view();
}

// The inventory shown with two items, the first selected: the records its commands work on.
Walk inventory(Walk then)
{
    Walk walk = node("Inventory");
    walk.name = QStringLiteral("inventory, then ") + then.name;
    walk.acts.push_back([](mainform& window) {
        if (!window.inventoryBinder().view().isVisible())
            return false;
        Grid& grid = inventorygrid();
        grid.setRows(3);
        for (int row = 1; row <= 2; ++row) {
            setinvcell(grid, row, invcol::Item, row == 1 ? u"Brass Lamp"_s : u"Glass Vase"_s);
            setinvcell(grid, row, invcol::QtyIn, u"2"_s);
            setinvcell(grid, row, invcol::UnitCost, u"4.00"_s);
        }
        grid.setSelectedRows({1});
        return true;
    });
    walk.acts.insert(walk.acts.end(), then.acts.begin(), then.acts.end());
    return walk;
}

// A click on an item of the window's own menu bar.
Act menuBarIn(const char* form, const char* key)
{
    return [form, key](mainform&) {
        QWidget* window = topWindow(QString::fromUtf8(form));
        auto* bar = window ? window->findChild<QMenuBar*>() : nullptr;
        for (QAction* action : bar ? bar->actions() : QList<QAction*>()) {
            if (action->objectName() == QLatin1String(key) && action->isEnabled()) {
                clickOn(*bar, bar->actionGeometry(action).center());
                return true;
            }
        }
        return false;
    };
}

// Waits until the view of the window on top holds that many rows.
Act rowsIn(const char* form, const char* view, int rows)
{
    return [form, view, rows](mainform&) {
        QWidget* window = topWindow(QString::fromUtf8(form));
        auto* grid = window ? window->findChild<QAbstractItemView*>(QString::fromLatin1(view)) : nullptr;
        return grid && grid->isEnabled() && grid->model()->rowCount() >= rows;
    };
}

// A right click on the caption of a column of the shown folder: its alignment.
Act rightClickCaption(const char* caption)
{
    return [caption](mainform& window) {
        GridView* view = window.fromgridView();
        const int c = view ? columnCaptioned(*view, QString::fromUtf8(caption)) : -1;
        if (c < 0 || !view->isVisible())
            return false;
        QHeaderView* header = view->horizontalHeader();
        const QPoint at = header->mapToGlobal(
            QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2));
        rightClickAt(at);
        return true;
    };
}

TEST_F(WindowSweep, BuyersFeesReportsAndInventoryWindowsPaintAndFit)
{
    ASSERT_TRUE(twoSalesOfTwoBuyers());
    // Ended today, so that the report tool finds them in its period; each buyer's address for letters.
    for (int row = 1; row <= 2; ++row) {
        fromgrid().setText(row, u"Auction End"_s, formatDateText(clock().today()));
        fromgrid().setText(row, u"Email"_s, fromgrid().text(row, u"UserID"_s) + u"@example.com"_s);
    }
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    fromgrid().setSelectedRows({1, 2});
    // A fee downloaded before: the fee window applies it to a folder the seller picks.
    Grid ledger;
    setupfeesgrid(ledger);
    ASSERT_TRUE(handlefee(ledger, {formatDateText(clock().today()), u"1001"_s, u"Final Value Fee"_s, Cents(35)}, {}));
    cleanoutold(ledger);
    std::vector<Walk> walks = {
        then(menu("showsummary"), {answerBox("Confirm Summary Report", QMessageBox::Yes)}),
        then(menu("ebayfees"), {toolIn("ebayfeesform", "Download")}),
        then(menu("ebayfees"), {toolIn("ebayfeesform", "Report")}),
        then(menu("ebayfees"), {toolIn("ebayfeesform", "Apply")}),
        select(menu("bidhist")),
        select(menu("leavefeed")),
        then(select(button("Invoice")), {clickIn("invoiceform", "Label12")}),
        then(key("F9"), {clickIn("reportform", "Label2")}),
        select(menu("cancelbidonitem")),
        // The report tool's search among the items it found: both sales from item number 1001 on.
        then(key("F9"), {clickIn("reportform", "Option2"), clickIn("reportform", "Combo2"),
                         [](mainform&) {
                             typeKeys(u"1001"_s);
                             return true;
                         },
                         clickIn("reportform", "Command1"), rowsIn("reportform", "reportgrid", 2),
                         menuBarIn("reportform", "srch")}),
        then(menu("defaultcharges"), {clickIn("defaultsform", "Command3")}),
        then(select(button("Invoice")), {[](mainform&) {
                                             settings().promptfortaxrate = 1;
                                             return true;
                                         },
                                         onCell(viewIn("invoiceform", "totalsgrid"), 1, 1, typed("F2"))}),
        {u"column alignment"_s, {rightClickCaption("Description")}},
        // A package's tracking asked of a postal site this desktop cannot reach: the box that says so.
        // Opened with a double click: F2 in the main window is Refresh Data, over the grid's cell too.
        // The sale's row is the view's first (the grid's first row is its caption row).
        {u"package tracking"_s, {[](mainform&) {
                                     fromgrid().setText(1, u"Tracking #"_s, u"9400100000000000000001"_s);
                                     return true;
                                 },
                                 onCell([](mainform& window) -> QTableView* { return window.fromgridView(); }, 0,
                                        "Tracking #", doubleClicked),
                                 boxShown("USPS Tracking")}},
        // The same box asked from the invoice window, a window of its own: its number typed in the Tracking #
        // box, then a double click on the box's caption.
        then(select(button("Invoice")), {clickIn("invoiceform", "Text1"),
                                         [](mainform&) {
                                             pressKey(u"ctrl+a"_s);
                                             typeKeys(u"9400100000000000000002"_s);
                                             return true;
                                         },
                                         [](mainform&) {
                                             QWidget* form = topWindow(u"invoiceform"_s);
                                             auto* caption = form ? form->findChild<QLabel*>(u"Label8"_s) : nullptr;
                                             if (!caption || !caption->isVisible())
                                                 return false;
                                             doubleClicked(caption->mapToGlobal(caption->rect().center()));
                                             return true;
                                         },
                                         boxShown("USPS Tracking")}),
        // The poster's description and its tables are edited in windows of their own.
        then(node("Create / Post Auction"), {onCell(viewIn("postform", "postgrid"), 1, 1, typed("F2"))}),
        then(node("Create / Post Auction"), {onCell(viewIn("postform", "postgrid"), 70, 1, rightClicked)}),
        inventory(node("Create Invoice")), inventory(node("Search Inventory")), inventory(node("Mass Edit Selected")),
        inventory(menu("htmlreport")),
        inventory({u"restock"_s, {onCell(inventoryView, 0, "Qty In", typed("1"))}}),
    };
    Sweeper sweeper(*window, std::move(walks));
    EXPECT_TRUE(test::waitFor([&] { return sweeper.done(); }, 800000));
    EXPECT_TRUE(sweeper.failures.isEmpty()) << sweeper.failures.join(QStringLiteral("\n")).toStdString();
    const QStringList ours = groupAForms();
    const QStringList unopened =
        unreadForms(sweeper.forms, [&](const QString& form) { return ours.contains(form); }, kGroupANoWalkYet);
    EXPECT_TRUE(unopened.isEmpty()) << "not read off the screen: " << unopened.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(sweeper.forms.contains(u"\"USPS Tracking\""_s)) << "USPS Tracking not read off the screen";
    qInfo() << "windows read:" << sweeper.windowsRead << "forms:" << sweeper.forms.size() << sweeper.forms.values();
}

} // namespace
} // namespace bm::windowsweep_test
