#include "mainwindow/windowkit.h"

#include "core/globals.h"
#include "core/settings.h"
#include "platform/printer.h"
#include "print/customlabel.h"
#include "print/ui/browserpageprint.h"

#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace bm::labelcommands_test {
namespace {

using test::control;
using test::LoadedWindow;
using test::ScriptedDialogHost;

// The label commands as the seller reaches them on the assembled main window: the menus by the
// mouse, the address typed, the windows' buttons and the sheet's picture clicked.
class LabelCommands : public LoadedWindow
{
protected:
    void SetUp() override
    {
        LoadedWindow::SetUp();
        resetPrinter();
        g().selleraddress = QStringLiteral("Jo Seller\r\n1 Main St\r\nAnytown, CA 90210");
        window->resize(1000, 700);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    static void click(QDialog& dialog, const char* button)
    {
        auto& pressed = control<QPushButton>(dialog, button);
        QTest::mouseClick(&pressed, Qt::LeftButton, {}, pressed.rect().center());
    }
    static void typeAddress(QDialog& dialog)
    {
        auto& text = control<QPlainTextEdit>(dialog, "Text1");
        text.setFocus();
        QTest::keyClicks(&text, QStringLiteral("Tinker Bell"));
        QTest::keyClick(&text, Qt::Key_Return);
        QTest::keyClicks(&text, QStringLiteral("12 Elm St"));
        click(dialog, "Command1");
    }
    RecordingPrinterBackend backend{[](const PrintFont& font, const QString& text) {
                                        return TextExtent{Twips(static_cast<int>(text.size()) * font.size.count() / 2), font.size};
                                    },
                                    {QStringLiteral("Office Laser"), QStringLiteral("Label Writer")},
                                    QStringLiteral("Office Laser")};
};

TEST_F(LabelCommands, TheSetUpThenAQuickAveryLabelAtAClickedPositionThenAReturnAddressSheet)
{
    {
        ScriptedDialogHost host;
        host.expectDialog("printersetupform", [](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Printer Setup"));
            auto& sheets = control<QComboBox>(dialog, "Combo2");
            sheets.setFocus();
            QTest::keyClick(&sheets, Qt::Key_Home); // the first sheet, 5167
            QTest::keyClick(&sheets, Qt::Key_Down); // the second, 5160
            click(dialog, "Command2");
            click(dialog, "Command3");
            return 0;
        });
        chooseByMouse("setupprinter");
    }
    EXPECT_TRUE(settings().printersetupdone);
    EXPECT_EQ(settings().averylabeltype, QStringLiteral("5160 - 30 Per Sheet 2-5/8 * 1"));

    settings().labelposition = 1;
    {
        ScriptedDialogHost host;
        host.expectDialog("multientryform", [](QDialog& dialog) {
                EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Uses Current Avery Type"));
                typeAddress(dialog);
                return 1;
            })
            .expectDialog("printerform", [](QDialog& dialog) {
                auto& grid = control<QTableWidget>(dialog, "labelgrid");
                // The third label of the second row: position 6.
                QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                                  grid.visualRect(grid.model()->index(1, 2)).center());
                click(dialog, "Command1");
                return 1;
            });
        chooseByMouse("quickavery");
    }
    ASSERT_EQ(backend.printed().size(), 1u);
    const QStringList lines = RecordingPrinterBackend::listing(backend.printed()[0]);
    // Label 6 of a 5160 sheet: its corner 5.6875 in (8190 twips) across and 1.5 in (2160) down, 2.625 by 1
    // in; the two lines (200 twips high) centred in it.
    EXPECT_EQ(lines, (QStringList{"1\ttext\t9530\t2680\tTimes New Roman 10pt\t#000000\tTinker Bell",
                                  "1\ttext\t9630\t2880\tTimes New Roman 10pt\t#000000\t12 Elm St"}));
    EXPECT_EQ(settings().labelposition, 7);

    {
        ScriptedDialogHost host;
        host.expectDialog("inputform", [](QDialog& dialog) {
                EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print Return Address Sheet"));
                click(dialog, "Command1"); // the offered 5167 sheet
                return 1;
            })
            .expectMessage("Confirm Print Return Address Sheet", "Print Sheet of Return Address Labels ?", MsgResult::Yes);
        chooseByMouse("printreturnaddy");
    }
    ASSERT_EQ(backend.printed().size(), 2u);
    EXPECT_EQ(backend.printed()[1].pages.size(), 1u);
    EXPECT_EQ(RecordingPrinterBackend::listing(backend.printed()[1]).filter(QStringLiteral("Jo Seller")).size(), 80);
}

TEST_F(LabelCommands, AQuickPriorityLabelAsksForTheLayoutFirstAndThenPrintsOnIt)
{
    settings().printersetupdone = true;
    {
        ScriptedDialogHost host;
        host.expectDialog("multientryform", [](QDialog& dialog) {
                typeAddress(dialog);
                return 1;
            })
            .expectMessage("Label Not Setup", "Setup the layout for your Priority Mail Label", MsgResult::Ok)
            .expectDialog("customlabelform", [](QDialog& dialog) {
                control<QComboBox>(dialog, "Combo1").setCurrentText(QStringLiteral("Label Writer"));
                click(dialog, "Command3"); // Save Settings
                click(dialog, "Command4");
                return 0;
            });
        chooseByMouse("quickpriority");
    }
    EXPECT_TRUE(backend.printed().empty()) << "the label asked for before the layout was saved is not printed";
    EXPECT_TRUE(QFile::exists(customlabelpath()));
    {
        ScriptedDialogHost host;
        host.expectDialog("multientryform", [](QDialog& dialog) {
            typeAddress(dialog);
            return 1;
        });
        chooseByMouse("quickpriority");
    }
    ASSERT_EQ(backend.printed().size(), 1u);
    EXPECT_EQ(backend.printed()[0].deviceName, QStringLiteral("Label Writer"));
    EXPECT_EQ(RecordingPrinterBackend::listing(backend.printed()[0]).filter(QStringLiteral("12 Elm St")).size(), 1);
}

// "&WebBrowser Document" from the Print menu asks first, then prints the page the window's pane
// shows; with no pane it tells the command is disabled (the page's printing itself:
// tests/print/browserpageprint_test.cpp).
TEST_F(LabelCommands, TheBrowserPagesPrintingAsksFirstAndNeedsAPage)
{
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Print WebBrowser Document", "Print Current WebBrowser Document ?", MsgResult::No);
        chooseByMouse("printweb");
    }
    Browser* pane = browserPane();
    ASSERT_NE(pane, nullptr);
    pane->showHtml(QStringLiteral("<html><body><p>Thank you for your order</p></body></html>"));
    ASSERT_TRUE(pane->waitForDocumentComplete(20000));
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Print WebBrowser Document", test::TextMatch(), MsgResult::Yes)
            .expectDialog("printdialog", [](QDialog&) { return static_cast<int>(QDialog::Rejected); });
        chooseByMouse("printweb");
        EXPECT_EQ(host.pending(), 0);
    }
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print WebBrowser Document", test::TextMatch(), MsgResult::Yes)
        .expectMessage("Unable to Print WebBrowser Document", "The Print command is currently disabled.", MsgResult::Ok);
    printbrowserpage(nullptr);
}

} // namespace
} // namespace bm::labelcommands_test
