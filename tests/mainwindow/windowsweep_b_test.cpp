#include "mainwindow/windowsweep.h"
#include "mainwindow/paymentkit.h"

#include "buyers/buyerfiles.h"
#include "inventory/inventoryfiles.h"
#include "inventory/inventorygrid.h"
#include "ftp/ftpsettings.h"
#include "listing/categoryselector.h"
#include "listing/postertable.h"
#include "listing/postfile.h"
#include "listing/storecategories.h"
#include "paypal/ui/pppbadform.h"
#include "print/printjobs.h"
#include "print/ui/queueruns.h"
#include "publish/ui/listingpreviewform.h"
#include "mainwindow/workarea.h"
#include "web/ebayvars.h"
#include "listing/ui/postform.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>

namespace bm::windowsweep_test {

// The tip of the day, the bookmark box, the poster's dialogs that the inventory's mass edit and
// format conversion open, the print queue's windows, the printer set-up's custom label and the
// PayPal processor's windows.
QStringList groupBForms()
{
    return {u"advancedshippingform"_s, u"ItemSpecificsForm"_s, u"catselectorform"_s, u"convertform"_s,
            u"ebayshipcalcform"_s, u"previewselectform"_s, u"returnpolicyform"_s, u"scheduleform"_s,
            u"showpixform"_s, u"storecatform"_s, u"bookmarkform"_s, u"tipform"_s, u"paypalpaymentsform"_s,
            u"pppbadform"_s, u"customlabelform"_s, u"printerform"_s, u"queueform"_s, u"recallform"_s,
            u"findreplaceform"_s, u"listingpreviewform"_s};
}

namespace {

// Those of the group the sweep has no walk to yet.
const QStringList kGroupBNoWalkYet;

// The picture host set up for the sweep's picture choice is the sweep's alone.
const bool ftpResetForSweep = [] {
    test::addResetHook([] { resetftpsettings(); });
    return true;
}();

// Yes in the message box of that title on top.
Act sayYes(const char* title)
{
    return [title = QString::fromUtf8(title)](mainform&) {
        auto* box = qobject_cast<QMessageBox*>(topWindow(QLatin1Char('"') + title + QLatin1Char('"')));
        QAbstractButton* yes = box ? box->button(QMessageBox::Yes) : nullptr;
        if (!yes)
            return false;
        clickOn(*yes);
        return true;
    };
}

// Two inventory items with their saved listings, what the mass edit and the conversion work on, and
// the category, store category and item specifics files that the poster's choices list.
void twoInventoryItems()
{
    QDir().mkpath(g().apppath + QStringLiteral("/Post/Data"));
    Grid& inventory = inventorygrid();
    setupinventorygrid(inventory);
    for (const char* item : {"brass lamp", "brass vase"}) {
        inventory.setRows(inventory.Rows() + 1);
        setinvcell(inventory, inventory.Rows() - 1, invcol::Item, QString::fromUtf8(item));
        setinvcell(inventory, inventory.Rows() - 1, invcol::Type, QStringLiteral("Regular"));
        Grid listing;
        initpostgrid(listing);
        listing.setTextMatrix(postrow::Title, kValueCol, QString::fromUtf8(item));
        listing.setTextMatrix(postrow::StartingBid, kValueCol, QStringLiteral("10.00"));
        listing.setTextMatrix(postrow::AuctionType, kCodeCol, inventorytypecode(QStringLiteral("Regular")));
        savepostfile(listing, postfilepath(listing));
    }
    // The category file and the store's categories that the category and store category choices list.
    QDir().mkpath(g().apppath + QStringLiteral("/Post/Config"));
    Grid categories;
    categories.setCols(4);
    categories.setRows(3);
    const QStringList rows[] = {{u"Name"_s, u"Parent"_s, u"CatNumber"_s, u"ParentNumber"_s},
                                {u"Lamps"_s, QString(), u"112581"_s, QString()},
                                {u"Vases"_s, QString(), u"13837"_s, QString()}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c)
            categories.setTextMatrix(r, c, rows[r][c]);
    }
    categories.SaveGrid(categoryfilepath(settings().postsite));
    // The item specifics of the category a new listing is given.
    QDir().mkpath(g().apppath + QStringLiteral("/Post/Item Specifics"));
    Grid specifics;
    specifics.setCols(7);
    specifics.setRows(2);
    const QStringList format = {u"Format"_s, u"attr2283_10"_s, QString(), u"Hardcover"_s, u"22831"_s,
                                u"Paperback"_s, u"22832"_s};
    for (int c = 0; c < 7; ++c) {
        specifics.setTextMatrix(0, c, QStringList{u"Attribute"_s, u"Field"_s, QString(), u"Value"_s, u"Code"_s}.value(c));
        specifics.setTextMatrix(1, c, format[c]);
    }
    specifics.SaveGrid(g().apppath + QStringLiteral("/Post/Item Specifics/Books-Fiction.dat"));
    QFile store(storecatsfile());
    ASSERT_TRUE(store.open(QIODevice::WriteOnly) && store.write("Lamps\r\nVases\r\n") > 0);
}

// The walk with the inventory shown and both its items selected first, as the mass edit and the
// conversion act on the inventory's selection (with sales selected they do nothing).
Walk onInventory(Walk walk)
{
    Walk shown = node("Inventory");
    shown.acts.push_back([](mainform&) {
        inventorygrid().setSelectedRows({1, 2});
        return true;
    });
    walk.acts.insert(walk.acts.begin(), shown.acts.begin(), shown.acts.end());
    return walk;
}

// Payments downloaded earlier: one that pays the first sale, one still pending, which the processor
// lists as unprocessed.
void downloadedPayments()
{
    settings().paypalemail = QStringLiteral("seller@example.com");
    settings().paypalpassword = QStringLiteral("pw");
    for (int row = 1; row <= 2; ++row) {
        fromgrid().setText(row, QStringLiteral("Invoice #"), QString::number(5000 + row));
        fromgrid().setText(row, QStringLiteral("ES"), QStringLiteral("3"));
    }
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    test::savePaidAndPendingPayments();
}

// A queued Avery label and an invoice job to recall, with the label type and the seller's address
// set, so that the toolbar's Print opens the queue.
Act queuedPrintJobs()
{
    return [](mainform&) {
        settings().averylabeltype = QStringLiteral("5160 - 30 Per Sheet 2-5/8 * 1");
        settings().printersetupdone = true;
        storeaddress(QStringLiteral("ann"), QStringLiteral("Ann Buyer\r\n2 Elm St\r\nSpringfield"));
        addprintjob(QStringLiteral("Avery"), QStringLiteral("ann"), true);
        QFile recall(invoicerecallpath());
        EXPECT_TRUE(recall.open(QIODevice::WriteOnly) && recall.write("5001\r\n") > 0);
        return true;
    };
}

// A click with that button (1 left, 3 right) on the value cell of the poster's row.
Act posterRow(int row, int button)
{
    return [row, button](mainform&) {
        QWidget* poster = topWindow(u"postform"_s);
        auto* grid = poster ? poster->findChild<QAbstractItemView*>(QStringLiteral("postgrid")) : nullptr;
        if (!grid || !grid->model())
            return false;
        const QModelIndex cell = grid->model()->index(row, 1);
        grid->scrollTo(cell);
        const QPoint at = grid->viewport()->mapToGlobal(grid->visualRect(cell).center());
        lastInput().start();
        runTool({u"xdotool"_s, u"mousemove"_s, QString::number(at.x()), QString::number(at.y()), u"click"_s,
                 QString::number(button)});
        return true;
    };
}

// A new listing's row's own dialog, the seller's way: the cursor onto the row (its editor opens
// and is left with Escape), then the right button.
Walk posterRowDialog(int row)
{
    return then(node("Create / Post Auction"),
                {toolIn("postform", "CreateAuction"), clickIn("auctiontypeselectorform", "Command1"), posterRow(row, 1),
                 [](mainform&) {
                     pressKey(u"Escape"_s);
                     return true;
                 },
                 posterRow(row, 3)});
}

// A picture chosen for the new listing's Image 1, the seller's way: a click on its row, the file's name
// typed in the file dialog, then the picture shown to be confirmed.
Walk choosePicture()
{
    return then(node("Create / Post Auction"),
                {toolIn("postform", "CreateAuction"), clickIn("auctiontypeselectorform", "Command1"),
                 posterRow(postrow::Image1, 1),
                 [](mainform&) {
                     if (!topWindow(u"\"Open\""_s))
                         return false;
                     typeKeys(u"lamp.jpg"_s);
                     return true;
                 },
                 [](mainform&) {
                     pressKey(u"Return"_s);
                     return true;
                 }});
}

// A button of the print preview's toolbar (its print and page set-up dialogs).
Act previewTool(const char* text)
{
    return [text = QString::fromUtf8(text)](mainform&) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        for (QToolBar* bar : preview ? preview->findChildren<QToolBar*>() : QList<QToolBar*>()) {
            for (QAction* action : bar->actions()) {
                QWidget* button = bar->widgetForAction(action);
                if (action->text() == text && button && button->isVisible()) {
                    clickOn(*button);
                    return true;
                }
            }
        }
        return false;
    };
}

// The unprocessed payments stand where the processor stood, clear of the screen's edges (they once
// opened against its left and bottom edges, their frame cut there).
Act unprocessedClearOfTheEdges()
{
    return [](mainform&) {
        QWidget* unprocessed = topWindow(u"pppbadform"_s);
        if (!unprocessed || !unprocessed->screen())
            return false;
        const QRect frame = unprocessed->frameGeometry();
        const QRect screen = unprocessed->screen()->availableGeometry();
        if (frame.width() < screen.width() && frame.height() < screen.height()) {
            EXPECT_TRUE(frame.left() > screen.left() && frame.bottom() < screen.bottom())
                << "the unprocessed payments' frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                << frame.height() << " touches the screen's edge";
        }
        return true;
    };
}

// The poster's local preview, the seller's way: a new listing, Post, then Preview Locally.
Walk localPreview()
{
    return then(node("Create / Post Auction"),
                {toolIn("postform", "CreateAuction"), clickIn("auctiontypeselectorform", "Command1"),
                 toolIn("postform", "PostAuction"), clickIn("previewselectform", "Command1")});
}

// The tip of the day as the program shows it at start with Tip of the Day on, once it has an eBay
// variables table that counts the tips. The table goes again while the tip is open: a walk after it
// that looked up another key would fetch a whole table first.
Walk tipAtStart()
{
    return {u"tip of the day at start"_s,
            {[](mainform&) {
                 Grid& vars = ebayvarsgrid();
                 vars.Clear();
                 vars.setCols(6);
                 vars.setRows(1);
                 vars.AddItem({u"maxtip"_s, u"120"_s, QString(), QString(), QString(), QString()});
                 settings().tod = 1;
                 showtipoftheday();
                 return true;
             },
             [](mainform&) {
                 if (!topWindow(u"tipform"_s))
                     return false;
                 clearebayvars();
                 return true;
             }}};
}

// A web page of this desktop's own: every request gets the same small page.
class LampsPage
{
public:
    LampsPage()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* request = m_server.nextPendingConnection()) {
                QObject::connect(request, &QTcpSocket::readyRead, request, [request] {
                    if (request->property("answered").toBool())
                        return;
                    request->setProperty("answered", true);
                    const QByteArray page = "<html><head><title>Brass Lamps</title></head><body>Lamps</body></html>";
                    request->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                                   + QByteArray::number(page.size()) + "\r\n\r\n" + page);
                    request->disconnectFromHost();
                });
            }
        });
    }
    QString address() const { return u"http://127.0.0.1:%1/lamps.htm"_s.arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

// The page's address typed in the address line, then, once the pane shows the page, the toolbar's
// Bookmark.
Walk bookmarkPage(const QString& address)
{
    Walk walk = button("Bookmark");
    walk.acts.insert(walk.acts.begin(),
                     {[](mainform& window) {
                          auto* line = window.findChild<QLineEdit*>(u"browsertext"_s);
                          if (!line || !line->isVisible())
                              return false;
                          clickOn(*line);
                          return true;
                      },
                      [address](mainform&) {
                          pressKey(u"ctrl+a"_s);
                          typeKeys(address);
                          return true;
                      },
                      [](mainform&) {
                          pressKey(u"Return"_s);
                          return true;
                      },
                      [address](mainform&) {
                          return windowstate().status.text() == address
                                 && browsertitle() == u"Brass Lamps"_s;
                      }});
    return walk;
}

// The inventory's two items exported into a new file of that name, then an item of the file
// imported back (that question backed out of).
Walk exportThenImport()
{
    return then(onInventory(node("Export-Import Inventory")),
                {clickIn("Inventoryioform", "Text1"),
                 [](mainform&) {
                     typeKeys(u"lamps"_s);
                     return true;
                 },
                 toolIn("Inventoryioform", "Export"), answerBox("Confirm Export", QMessageBox::Yes),
                 [](mainform&) {
                     QWidget* form = topWindow(u"Inventoryioform"_s);
                     auto* items = form ? form->findChild<QTableView*>(u"iogrid"_s) : nullptr;
                     if (!items || !items->isEnabled() || items->model()->rowCount() < 2)
                         return false;
                     int shown = 0;
                     while (items->isColumnHidden(shown))
                         ++shown;
                     clickOn(*items->viewport(), items->visualRect(items->model()->index(1, shown)).center());
                     return true;
                 },
                 toolIn("Inventoryioform", "Import")});
}

// A seller who closes the poster while its local preview is open, on a desktop that has not yet had
// the eBay variables table: the preview goes with the poster and no hidden window keeps the main window
// from taking clicks (the preview once fetched the table, and ended the program under the poster).
TEST_F(WindowSweep, ClosingThePosterUnderItsPreviewFreesTheMainWindow)
{
    bool closed = false;
    Walk walk = then(localPreview(),
                     {[](mainform&) {
                          QWidget* poster = topWindow(u"postform"_s);
                          QWidget* preview = listingpreviewformloaded();
                          if (!poster || !preview || !preview->isVisible() || !preview->windowHandle()->isExposed())
                              return false;
                          QTimer::singleShot(0, poster, [poster] { poster->close(); });
                          return true;
                      },
                      [&closed](mainform&) {
                          // The poster is hidden first and released a moment later, its preview with it.
                          if (postformloaded())
                              return false;
                          const QWidget* preview = listingpreviewformloaded();
                          EXPECT_FALSE(preview && preview->isVisible()) << "the preview outlives its poster";
                          EXPECT_EQ(QApplication::activeModalWidget(), nullptr)
                              << "a hidden " << formOf(*QApplication::activeModalWidget()).toStdString()
                              << " still holds the main window";
                          closed = true;
                          return true;
                      }});
    Sweeper sweeper(*window, {walk});
    // A bound for the hang this test is about: the walk itself takes seconds.
    EXPECT_TRUE(test::waitFor([&] { return sweeper.done(); }, 120000));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(sweeper.failures.isEmpty()) << sweeper.failures.join(QStringLiteral("\n")).toStdString();
}

// The windows a seller opens from inside the inventory, the print queue and the PayPal processor.
TEST_F(WindowSweep, InventoryPrintQueueAndPayPalWindowsPaintAndFit)
{
    ASSERT_TRUE(twoSalesOfTwoBuyers());
    twoInventoryItems();
    downloadedPayments();
    g().selleraddress = QStringLiteral("Seller\r\n1 Main St");
    // A picture to choose in the folder the poster's file dialog opens first, and a picture host set up.
    ftpsettings().ftpsetupdone = true;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkYellow);
    ASSERT_TRUE(QDir().mkpath(g().apppath + QStringLiteral("/Post/Pixes"))
                && picture.save(g().apppath + QStringLiteral("/Post/Pixes/lamp.jpg")));
    LampsPage page;
    Walk queue = button("Print");
    queue.acts.insert(queue.acts.begin(), queuedPrintJobs());
    std::vector<Walk> walks = {
        tipAtStart(),
        bookmarkPage(page.address()),
        // Without a label type the first toolbar Print opens the printer set-up.
        then(button("Print"), {clickIn("printersetupform", "Command5")}),
        then(queue, {clickIn("queueform", "Command10")}),
        // The labels' sheet position, then the preview of the labels and its print and page set-up dialogs.
        then(button("Print"), {clickIn("queueform", "Command1"), sayYes("Confirm Ready to Print Avery Labels"),
                               clickIn("printerform", "Command1"), previewTool("Print")}),
        then(button("Print"), {clickIn("queueform", "Command1"), sayYes("Confirm Ready to Print Avery Labels"),
                               clickIn("printerform", "Command1"), previewTool("Page setup")}),
        then(onInventory(node("Mass Edit Selected")), {clickIn("inventoryeditform", "Command3")}),
        then(onInventory(node("Mass Edit Selected")), {clickIn("inventoryeditform", "Command10")}),
        then(onInventory(node("Mass Edit Selected")), {clickIn("inventoryeditform", "Command8")}),
        then(onInventory(node("Mass Edit Selected")), {clickIn("inventoryeditform", "Command5")}),
        then(onInventory(node("Convert Auction Format")), {clickIn("convertform", "Option3"),
                                                           clickIn("convertform", "Command2")}),
        // A new listing's schedule, then its posting, which asks how to preview it first.
        then(node("Create / Post Auction"), {toolIn("postform", "CreateAuction"),
                                             clickIn("auctiontypeselectorform", "Command1"),
                                             toolIn("postform", "ScheduledPost"), clickIn("scheduleform", "Command3"),
                                             toolIn("postform", "PostAuction")}),
        localPreview(),
        choosePicture(),
        posterRowDialog(postrow::ShippingFirst),
        // The listing's category chosen (as the category selector fills it in), then its specifics.
        [] {
            Walk walk = posterRowDialog(postrow::Category);
            walk.acts.insert(walk.acts.end() - 3, [](mainform&) {
                postgrid().setTextMatrix(postrow::Category, kValueCol, QStringLiteral("Books\\Fiction"));
                return true;
            });
            return walk;
        }(),
        // After the walks that work on the inventory's two items: the export moves them out.
        exportThenImport(),
        // The questions before anything is printed, sent or downloaded, answered No.
        then(select(button("Invoice")), {toolIn("invoiceform", "Print Invoice")}),
        then(select(button("PPP")), {toolIn("paypalpaymentsform", "Download")}),
        // Last: processing moves the paid sale out of the folder the walks above work on.
        then(select(button("PPP")), {toolIn("paypalpaymentsform", "Process"), unprocessedClearOfTheEdges()}),
    };
    Sweeper sweeper(*window, std::move(walks));
    EXPECT_TRUE(test::waitFor([&] { return sweeper.done(); }, 800000));
    // The unprocessed payments' window lives on until the main window closes, which unloads it.
    unloadpppbadform();
    EXPECT_TRUE(sweeper.failures.isEmpty()) << sweeper.failures.join(QStringLiteral("\n")).toStdString();
    const QStringList mine = groupBForms();
    const QStringList unopened =
        unreadForms(sweeper.forms, [&](const QString& form) { return mine.contains(form); }, kGroupBNoWalkYet);
    EXPECT_TRUE(unopened.isEmpty()) << "not read off the screen: " << unopened.join(QStringLiteral(", ")).toStdString();
    // The platform's own print dialogs have no form: read by their titles.
    for (const char* box : {"Print Preview - Avery Labels", "Print", "Page Setup", "Confirm Print Invoice",
                            "Confirm Download Payments", "Confirm Export", "Confirm Import"})
        EXPECT_TRUE(sweeper.forms.contains(QLatin1Char('"') + QLatin1String(box) + QLatin1Char('"'))) << box << " not read";
    qInfo() << "windows read:" << sweeper.windowsRead << "forms:" << sweeper.forms.size();
}

} // namespace
} // namespace bm::windowsweep_test

