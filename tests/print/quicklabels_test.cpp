/*
 * Checks the labels printed straight away without a queue: a whole sheet of return addresses, one
 * Avery label and one Priority Mail label. Each test sets the shared settings, scripts the dialogs
 * in a ScriptedDialogHost, runs the command and then looks at the documents recorded by the
 * fixture's printer backend. The value watched most closely is settings().labelposition, the next
 * label to use on a sheet: it moves on when labels go out and must not count labels that were not
 * printed.
 */
#include "printkit.h"

#include "dialogs/ui/modaldialogs.h"
#include "print/customlabel.h"
#include "print/ui/printerform.h"
#include "print/ui/quicklabels.h"
#include "support/controls.h"
#include "support/scripteddialoghost.h"
#include "support/valueprinters.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace bm::quicklabels_test {
namespace {

using printkit::findText;
using test::control;
using test::ScriptedDialogHost;

// These texts are matched as whole strings, both as the choice in the label type list and as the
// value of averylabeltype.
const QString k5167 = QStringLiteral("5167 - 80 Per Sheet 1/2 * 1 3/4");
const QString k5160 = QStringLiteral("5160 - 30 Per Sheet 2-5/8 * 1");

class QuickLabels : public printkit::PrintTest
{
protected:
    // The label type list answered with `type` (nullopt: Cancel).
    static std::function<int(QDialog&)> choosing(std::optional<QString> type)
    {
        return [type](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Print Return Address Sheet"));
            if (!type) {
                control<QPushButton>(dialog, "Command2").click();
                return 0;
            }
            control<QComboBox>(dialog, "Combo1").setCurrentText(*type);
            control<QPushButton>(dialog, "Command1").click();
            return 1;
        };
    }
    // The address window answered with `address` (nullopt: Close).
    static std::function<int(QDialog&)> typing(std::optional<QString> address)
    {
        return [address](QDialog& dialog) {
            EXPECT_EQ(control<QPushButton>(dialog, "Command1").text(), QStringLiteral("&Print"));
            if (!address) {
                control<QPushButton>(dialog, "Command2").click();
                return 0;
            }
            static_cast<multientryform&>(dialog).setEntryText(*address);
            control<QPushButton>(dialog, "Command1").click();
            return 1;
        };
    }
};

TEST_F(QuickLabels, AReturnAddressSheetFillsEveryLabelOfTheChosenSheetFromTheFirst)
{
    const struct {
        QString type;
        int labels;
    } sheets[] = {{k5167, 80}, {k5160, 30}};
    for (const auto& sheet : sheets) {
        SCOPED_TRACE(sheet.type.toStdString());
        // The sheet must ignore this position. Starting at 17 on a sheet of 30 would leave room
        // for 14 labels, and the remaining 16 would need a second page, which the page count below
        // would show.
        settings().labelposition = 17;
        {
            ScriptedDialogHost host;
            host.expectDialog("inputform", choosing(sheet.type))
                .expectMessage("Confirm Print Return Address Sheet", "Print Sheet of Return Address Labels ?",
                               MsgResult::Yes);
            printreturnaddresssheet();
        }
        const PrintDocument& document = backend.printed().back();
        ASSERT_EQ(document.pages.size(), 1u) << "no page ejected";
        EXPECT_EQ(printkit::texts(document).count(QStringLiteral("Jo Seller")), sheet.labels);
        // The position ends one past the last label, 81 or 31, and is not turned back to 1 here.
        EXPECT_EQ(settings().labelposition, sheet.labels + 1);
    }
}

TEST_F(QuickLabels, AReturnAddressSheetWithoutAnAddressOrAnAnswerPrintsNothing)
{
    settings().labelposition = 17;
    // Runs one script in a host of its own, then checks that nothing was printed and that the
    // position is still 17. The cases share one starting state because none of them may change it.
    const auto none = [this](const std::function<void(ScriptedDialogHost&)>& script) {
        ScriptedDialogHost host;
        script(host);
        printreturnaddresssheet();
        EXPECT_TRUE(backend.printed().empty());
        EXPECT_EQ(settings().labelposition, 17);
    };
    none([](ScriptedDialogHost& host) {
        host.expectDialog("inputform", choosing(std::nullopt));
    });
    none([](ScriptedDialogHost& host) {
        // The window is accepted with this type, but no confirmation is scripted: the command must
        // end here without a question.
        host.expectDialog("inputform", choosing(QStringLiteral("5161 - 20 Per Sheet 4 * 1")));
    });
    none([](ScriptedDialogHost& host) {
        host.expectDialog("inputform", choosing(k5160))
            .expectMessage("Confirm Print Return Address Sheet", test::TextMatch(), MsgResult::No);
    });
    // Without a seller address the message comes before the type is asked. This case has to stay
    // last, since the ones above need the address to get as far as their dialogs.
    g().selleraddress.clear();
    none([](ScriptedDialogHost& host) {
        host.expectMessage("Seller Address not Entered", "Enter your Address in File - Setup", MsgResult::Ok);
    });
}

TEST_F(QuickLabels, AQuickAveryLabelPrintsTheTypedAddressAtTheChosenPosition)
{
    settings().averylabeltype = k5160;
    settings().labelposition = 1;
    ScriptedDialogHost host;
    host.expectDialog("multientryform", typing(QStringLiteral("Tinker Bell\r\n12 Elm St")))
        .expectDialog("printerform", [](QDialog& dialog) {
            auto& form = static_cast<printerform&>(dialog);
            // Row and column count from 0 and the sheet has three labels across, so (1, 1) is 1 *
            // 3 + 1 + 1 = position 5.
            form.labelgrid_Click(1, 1);
            form.Command1_Click();
            return 1;
        });
    quickaverylabel();
    const PrintDocument& document = printed();
    const PrintOp* name = findText(document, QStringLiteral("Tinker Bell"));
    ASSERT_NE(name, nullptr);
    // Position 5: the middle label of the second row.
    EXPECT_EQ(name->x.count() + 11 * 50, 270 + 3960 + 1890);
    // One label was used at position 5, so the next free one is 6. The starting value of 1 plays
    // no part once the seller has picked a label.
    EXPECT_EQ(settings().labelposition, 6);
}

TEST_F(QuickLabels, AQuickAveryLabelPrintsNothingForABlankAddressACancelOrATypeOfNoSheet)
{
    settings().averylabeltype = k5160;
    settings().labelposition = 3;
    {
        ScriptedDialogHost host;
        // An address of blanks ends the command at once: no printer window is scripted after it.
        // An address with line breaks gets further, as the next test shows.
        host.expectDialog("multientryform", typing(QStringLiteral("   ")));
        quickaverylabel();
    }
    {
        ScriptedDialogHost host;
        host.expectDialog("multientryform", typing(std::nullopt));
        quickaverylabel();
    }
    {
        ScriptedDialogHost host;
        host.expectDialog("multientryform", typing(QStringLiteral("Tinker Bell")))
            .expectDialog("printerform", [](QDialog& dialog) {
                static_cast<printerform&>(dialog).Command2_Click();
                return 0;
            });
        quickaverylabel();
        // The cancel flag is global. Left set, it could be taken by a later command for a cancel
        // of its own.
        EXPECT_FALSE(g().dialogcancelled) << "the cancel is answered";
    }
    {
        // A type that matches no known sheet has no grid of labels to choose from, so the error
        // comes in place of the printer window.
        settings().averylabeltype = QStringLiteral("5199 - Typed by hand");
        ScriptedDialogHost host;
        host.expectDialog("multientryform", typing(QStringLiteral("Tinker Bell")))
            .expectMessage("Print Label Error", test::containing("is no Avery label type"), MsgResult::Ok);
        quickaverylabel();
    }
    EXPECT_TRUE(backend.printed().empty());
    EXPECT_EQ(settings().labelposition, 3);
}

// An address of line breaks and blanks only has nothing to put on a label: no blank page goes out,
// no label of the sheet is used, and the seller is told why.
TEST_F(QuickLabels, AnAddressWithNothingToPrintPrintsNoPageUsesNoLabelAndSaysWhy)
{
    settings().averylabeltype = k5160;
    settings().labelposition = 3;
    // Both addresses pass the check for blanks and reach the printer window, so the emptiness is
    // found when the label is about to be printed.
    for (const QString& address : {QStringLiteral("\r\n\r\n"), QStringLiteral(" \r\n \r\n ")}) {
        ScriptedDialogHost host;
        host.expectDialog("multientryform", typing(address))
            .expectDialog("printerform", [](QDialog& dialog) {
                auto& form = static_cast<printerform&>(dialog);
                form.labelgrid_Click(1, 1);
                form.Command1_Click();
                return 1;
            })
            .expectMessage("Print Label Error", test::containing("nothing to print"), MsgResult::Ok);
        quickaverylabel();
        EXPECT_EQ(host.pending(), 0);
        // The label picked in the window, 5, is kept, but it is not counted as used, which would
        // give 6. The second round therefore already starts at 5.
        EXPECT_EQ(settings().labelposition, 5) << "the label chosen, still free";
    }
    // A Priority Mail label without a return address has nothing else to show.
    customlabellayout().layoutsaved = true;
    // With the return address switched off and only a line break typed, neither part of the label
    // has text. The Priority label has no sheet position to choose, so no printer window is
    // scripted.
    customlabellayout().noreturnaddress = 1;
    {
        ScriptedDialogHost host;
        host.expectDialog("multientryform", typing(QStringLiteral("\r\n")))
            .expectMessage("Print Label Error", test::containing("nothing to print"), MsgResult::Ok);
        quickprioritylabel(QString());
        EXPECT_EQ(host.pending(), 0);
    }
    // The layout is shared by all callers of customlabellayout(), so it is put back to its
    // defaults before the next command runs.
    customlabellayout() = CustomLabelLayout();
    // The seller's own address of line breaks only is no address for a sheet of return labels.
    g().selleraddress = QStringLiteral("\r\n\r\n");
    ScriptedDialogHost host;
    host.expectMessage("Seller Address not Entered", "Enter your Address in File - Setup", MsgResult::Ok);
    printreturnaddresssheet();
    EXPECT_EQ(settings().labelposition, 5);
    EXPECT_TRUE(backend.printed().empty());
}

TEST_F(QuickLabels, AQuickPriorityLabelGoesOutOnTheCustomLayoutsPrinterAndLeavesPortrait)
{
    customlabellayout().layoutsaved = true;
    // The two printer names differ so that the recorded device shows which setting was followed:
    // the custom layout's printer must win over the default one.
    customlabellayout().printername = QStringLiteral("Label Writer");
    settings().defaultprinter = QStringLiteral("Office Laser");
    // The label is printed with landscape set, yet the shared printer must be back in portrait
    // afterwards, or later documents would come out turned.
    settings().prioritylabellandscape = 1;
    ScriptedDialogHost host;
    host.expectDialog("multientryform", [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Quick Print Priority Mail Label"));
        EXPECT_EQ(static_cast<multientryform&>(dialog).entryText(), QStringLiteral("Preset"));
        // The preset is checked first, then typing() builds a handler that is run at once on the
        // same dialog and puts the typed address in its place.
        return typing(QStringLiteral("Tinker Bell\r\n12 Elm St"))(dialog);
    });
    quickprioritylabel(QStringLiteral("Preset"));
    const PrintDocument& document = printed();
    EXPECT_EQ(document.deviceName, QStringLiteral("Label Writer"));
    EXPECT_NE(findText(document, QStringLiteral("12 Elm St")), nullptr);
    EXPECT_EQ(printer().Orientation(), PrintOrientation::Portrait);
}

// A document that does not go out (it fails, or the seller closes its preview without printing)
// used no label of the sheet: the seller feeds the same sheet again from the same label.
TEST_F(QuickLabels, LabelsThatDoNotGoOutLeaveThePositionWhereThePrintingStarted)
{
    settings().averylabeltype = k5160;
    const auto chooseposition5 = [](QDialog& dialog) {
        auto& form = static_cast<printerform&>(dialog);
        form.labelgrid_Click(1, 1);
        form.Command1_Click();
        return 1;
    };
    const struct {
        const char* name;
        bool preview; // Qt's preview closed unprinted; else the recording printer fails
    } ways[] = {{"failed", false}, {"preview closed unprinted", true}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // How the document ends, after the command's own windows.
        const auto spoil = [this, &way](ScriptedDialogHost& host, const char* errortitle) {
            if (way.preview) {
                installPrinterBackend(nullptr);
                host.expectDialog("printpreview", [](QDialog&) { return int(QDialog::Rejected); });
            } else {
                backend.failNextOutput(482, QStringLiteral("Printer error"));
                host.expectMessage(errortitle, test::containing("Printer error"), MsgResult::Ok);
            }
        };
        // Set again for each way: after the first round the position is 5, and finding 5 again
        // would not show that the label was chosen in this round.
        settings().labelposition = 1;
        {
            ScriptedDialogHost host;
            host.expectDialog("multientryform", typing(QStringLiteral("Tinker Bell\r\n12 Elm St")))
                .expectDialog("printerform", chooseposition5);
            spoil(host, "Error with Manually Entered Address");
            quickaverylabel();
            installPrinterBackend(&backend);
            EXPECT_EQ(settings().labelposition, 5) << "the label chosen, still free";
        }
        {
            ScriptedDialogHost host;
            host.expectDialog("inputform", choosing(k5160))
                .expectMessage("Confirm Print Return Address Sheet", test::TextMatch(), MsgResult::Yes);
            spoil(host, "Error Printing Return Address Sheet. Check Printer");
            printreturnaddresssheet();
            installPrinterBackend(&backend);
            // A return sheet fills from the first label, so printing moves the position away from
            // 5. The 5 found here means that it was put back after the failure or the closed
            // preview.
            EXPECT_EQ(settings().labelposition, 5) << "the part-used sheet as it was";
        }
    }
    EXPECT_TRUE(backend.printed().empty());
}

} // namespace
} // namespace bm::quicklabels_test
