/*
 * Runs the print queue, the shipping list and the worksheet from the main window's buttons and
 * menus, with a recording printer backend in place of a real printer. The fixture fills the
 * current folder with two records, saves it and shows the window. Each test queues jobs or selects
 * rows, scripts the dialogs and messages it expects, and only then triggers the command. The
 * results are read from the backend's printed jobs, the list of opened URLs and the grids
 * themselves.
 */
#include "mainwindow/windowkit.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "mainwindow/commandsbinder.h"
#include "platform/printer.h"
#include "print/printjobs.h"
#include "support/desktopopener.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace bm::printqueuecommands_test {
namespace {

using test::control;
using test::LoadedWindow;
using test::ScriptedDialogHost;
using test::TextMatch;

// The queue window, the worksheet and the shipping list as the seller reaches them on the assembled
// main window: the toolbar's Print button and the menus by the mouse.
class PrintQueueCommands : public LoadedWindow
{
protected:
    void SetUp() override
    {
        LoadedWindow::SetUp();
        resetPrinter();
        g().selleraddress = QStringLiteral("Jo Seller\r\n1 Main St\r\nAnytown, CA 90210");
        settings().printersetupdone = true;
        settings().averylabeltype = QStringLiteral("5160 - 30 Per Sheet 2-5/8 * 1");
        Grid& grid = fromgrid();
        // Deliberately out of alphabetical order: bob stands in row 1 until the worksheet sorts by
        // buyer, which the last test checks.
        const char* users[] = {"bob", "ann"};
        for (int i = 1; i <= 2; ++i) {
            // Row 0 holds the headings, so record i needs i + 1 rows: the first pass makes 2, the
            // second 3.
            grid.setRows(i + 1);
            grid.setText(i, QStringLiteral("Key"), QString::number(i));
            grid.setText(i, QStringLiteral("UserID"), QString::fromLatin1(users[i - 1]));
            grid.setText(i, QStringLiteral("Item #"), QString::number(4500 + i));
            grid.setText(i, QStringLiteral("Description"), QStringLiteral("Thing %1").arg(i));
            grid.setText(i, QStringLiteral("Qty"), QStringLiteral("1"));
            grid.setText(i, QStringLiteral("Current Bid"), QStringLiteral("5.00"));
            // The records get invoices 1001 and 1002, the numbers the queue test adds as jobs.
            grid.setText(i, QStringLiteral("Invoice #"), QString::number(1000 + i));
        }
        ASSERT_TRUE(savefolder(g().currentfolderkey));
        window->resize(1260, 760);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void clickButton(const QString& key)
    {
        auto* bar = window->findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        QWidget* widget = bar->widgetForAction(window->commandsBinder().toolbarAction(key));
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    // Text is measured by rule, not by installed fonts: each character is half the font size wide.
    // Ten characters at size 240 come to 10 * 240 / 2 = 1200 wide and 240 high, so the layout is
    // the same on every machine.
    RecordingPrinterBackend backend{[](const PrintFont& font, const QString& text) {
                                        return TextExtent{Twips(static_cast<int>(text.size()) * font.size.count() / 2), font.size};
                                    },
                                    {QStringLiteral("Office Laser")},
                                    QStringLiteral("Office Laser")};
};

TEST_F(PrintQueueCommands, ThePrintButtonOpensTheQueueWhosePrintRunsTheQueuedInvoices)
{
    addprintjob(QStringLiteral("Invoice"), QStringLiteral("1001"), true);
    addprintjob(QStringLiteral("Invoice"), QStringLiteral("1002"), true);
    ScriptedDialogHost host;
    // The dialog comes first and the message second, since it is the Print click inside the dialog
    // that leads to the question. The 2 in Label6 and in the message both count the jobs queued
    // above.
    host.expectDialog("queueform", [](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Queued Print Tasks"));
            EXPECT_EQ(control<QLabel>(dialog, "Label6").text(), QStringLiteral("2"));
            auto& print = control<QPushButton>(dialog, "Command3");
            QTest::mouseClick(&print, Qt::LeftButton, {}, print.rect().center());
            return dialog.result();
        })
        .expectMessage("Make Sure Printer is Ready", "There are 2 Invoices to Print. Ready ?", MsgResult::Yes);
    clickButton(commandkeys::Print);
    EXPECT_EQ(host.pending(), 0);
    // Both invoices go out as one print job with a page for each, not as two jobs.
    ASSERT_EQ(backend.printed().size(), 1u);
    EXPECT_EQ(backend.printed()[0].pages.size(), 2u);
    // Only the heading row is left.
    EXPECT_EQ(jobsgrid().Rows(), 1) << "both jobs printed";
}

TEST_F(PrintQueueCommands, TheShippingListComesFromTheReportsMenu)
{
    // The two selected rows give the 2 in the confirmation; a different selection would not match
    // the expected text.
    fromgrid().setSelectedRows({1, 2});
    ScriptedDialogHost host;
    host.expectMessage("Confirm Create Shipping List", "Create Shipping List for 2 Selected Invoices?", MsgResult::Yes);
    // The Reports menu opened from the menu bar, and its item clicked.
    QAction* item = window->commandsBinder().menuAction(QStringLiteral("csl"));
    QMenu* reports = menuHolding(item);
    auto* bar = window->findChild<QMenuBar*>();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(reports->menuAction()).center());
    // The click below takes the item's position from the menu's layout, so the menu has to be
    // showing first.
    ASSERT_TRUE(test::waitFor([reports] { return reports->isVisible(); }, 5000));
    QTest::mouseClick(reports, Qt::LeftButton, {}, reports->actionGeometry(item).center());
    EXPECT_EQ(host.pending(), 0);
    // An ASSERT, because front() on the next line needs a list that is not empty.
    ASSERT_EQ(test::openedUrls().size(), 1u);
    EXPECT_TRUE(test::openedUrls().front().toLocalFile().contains(QStringLiteral("/Reports/Shipping/")));
}

TEST_F(PrintQueueCommands, TheWorksheetComesFromThePrintMenu)
{
    fromgrid().setSelectedRows({1, 2});
    ScriptedDialogHost host;
    // The confirmation is answered before the input box appears, and the text typed there becomes
    // the worksheet's heading.
    host.expectMessage("Confirm Print Selected Items", "Print WorkSheet for Selected Items ?", MsgResult::Yes)
        .expectDialog("inputform", [](QDialog& d) {
            test::control<QLineEdit>(d, "Text1").setText(QStringLiteral("Today's parcels"));
            test::control<QPushButton>(d, "Command1").click();
            return d.result();
        });
    chooseByMouse("printselectedstuff");
    EXPECT_EQ(host.pending(), 0);
    ASSERT_EQ(backend.printed().size(), 1u);
    // The heading is the typed text with the page number added, and it is expected exactly once in
    // the job.
    EXPECT_EQ(RecordingPrinterBackend::listing(backend.printed()[0]).filter(QStringLiteral("Today's parcels ( Page 1)")).size(), 1);
    EXPECT_EQ(fromgrid().text(1, QStringLiteral("UserID")), QStringLiteral("ann")) << "sorted by buyer";
}

} // namespace
} // namespace bm::printqueuecommands_test
