#include "mainwindow/windowkit.h"

#include "core/folderstore.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "mainwindow/commandsbinder.h"
#include "platform/desktop.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <vector>

namespace bm::invoicecommands_test {
namespace {

using test::LoadedWindow;
using test::ScriptedDialogHost;
using test::TextMatch;

// The invoice-number commands, the invoices for sales outside eBay and the default charges, as the
// seller reaches them on the assembled main window: by the mouse through the menus, or by a key.
class InvoiceCommands : public LoadedWindow
{
protected:
    void SetUp() override
    {
        LoadedWindow::SetUp();
        Grid& grid = fromgrid();
        const char* numbers[] = {"1234", "1300"};
        for (int i = 1; i <= 2; ++i) {
            grid.setRows(i + 1);
            grid.setText(i, QStringLiteral("Key"), QString::number(i));
            grid.setText(i, QStringLiteral("UserID"), QStringLiteral("ann"));
            grid.setText(i, QStringLiteral("Item #"), QString::number(1000 + i));
            grid.setText(i, QStringLiteral("Qty"), QStringLiteral("1"));
            grid.setText(i, QStringLiteral("Invoice #"), QString::fromLatin1(numbers[i - 1]));
        }
        ASSERT_TRUE(savefolder(g().currentfolderkey));
        window->resize(1000, 700);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

TEST_F(InvoiceCommands, EachCommandIsReachedFromItsMenuItemAndTheEbayNoticeFromF12)
{
    // Void, from the Edit menu: the record's number goes, and the folder's file has it so.
    fromgrid().setSelectedRows({1});
    fromgrid().setRow(1);
    {
        ScriptedDialogHost host;
        host.expectDialog("inputform", [](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("VOID INVOICE"));
            test::control<QLineEdit>(d, "Text1").setText(QStringLiteral("1234"));
            test::control<QPushButton>(d, "Command1").click();
            return d.result();
        });
        host.expectMessage("Confirm Void Invoice", "Void Invoice #1234 ?", MsgResult::Yes);
        host.expectMessage("Invoice Voided", "Invoice #1234 Voided", MsgResult::Ok);
        chooseByMouse("void");
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(fromgrid().text(1, QStringLiteral("Invoice #")), QString());
    }

    // The other commands, each answered at its first question.
    fromgrid().setSelectedRows({2});
    fromgrid().setRow(2);
    setClipboardText(QString());
    const struct {
        const char* key;
        std::function<void(ScriptedDialogHost&)> expect;
    } commands[] = {
        {"ritemz", [](ScriptedDialogHost& h) { h.expectMessage("Confirm Remove Selected Invoice Items", TextMatch(), MsgResult::No); }},
        {"citemz", [](ScriptedDialogHost& h) { h.expectMessage("Confirm Combine Invoices", TextMatch(), MsgResult::No); }},
        {"adde", [](ScriptedDialogHost& h) {
             h.expectDialog("inputform", [](QDialog& d) {
                 EXPECT_EQ(d.windowTitle(), QStringLiteral("Add to Existing Invoice"));
                 d.reject();
                 return d.result();
             });
         }},
        {"createinv", [](ScriptedDialogHost& h) { h.expectMessage("Confirm Create Invoice", TextMatch(), MsgResult::No); }},
        {"defaultcharges", [](ScriptedDialogHost& h) { h.expectDialog("defaultsform", [](QDialog&) { return 0; }); }},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.key);
        ScriptedDialogHost host;
        c.expect(host);
        chooseByMouse(c.key);
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(fromgrid().text(2, QStringLiteral("Invoice #")), QStringLiteral("1300")) << "every question was answered No";

    // eBay's end-of-item notice on the clipboard and F12: its record joins the shown folder.
    setClipboardText(QStringLiteral("Item name: Brass Compass\nItem number: 4500123456\nItem price: US $12.50\n"
                                    "Quantity: 1\nBuyer: bidder99\n"));
    ScriptedDialogHost host;
    host.expectMessage("Confirm Create eBay Invoice", "Create eBay Invoice for Item #4500123456", MsgResult::Yes);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F12);
    EXPECT_TRUE(test::waitFor([] { return fromgrid().Rows() == 4; }, 5000));
    EXPECT_EQ(host.pending(), 0);
    EXPECT_EQ(fromgrid().text(1, QStringLiteral("Item #")), QStringLiteral("4500123456"));
}

} // namespace
} // namespace bm::invoicecommands_test
