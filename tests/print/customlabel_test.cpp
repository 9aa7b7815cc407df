/*
 * Checks the custom label from its layout file to the printed page: the text form of the layout,
 * the refusals before printing, the placing of both address blocks, and the set-up window that
 * edits them. The tests share one layout in memory, reached through customlabellayout(), which the
 * fixture reloads before each test. Saving writes that layout to the file and loading replaces it
 * from there, so several tests change the memory alone to show which of the two a step uses.
 */
#include "printkit.h"

#include "print/averylabels.h"
#include "print/customlabel.h"
#include "print/ui/customlabelform.h"
#include "support/controls.h"
#include "support/scripteddialoghost.h"
#include "support/unreadablefile.h"
#include "support/valueprinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace bm::customlabel_test {
namespace {

using printkit::findText;
using test::control;
using test::ScriptedDialogHost;

// A file that cannot be opened gives a marker text instead of empty bytes, so a comparison tells
// it from a file that is there but empty.
QByteArray fileBytes()
{
    QFile file(customlabelpath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

class CustomLabel : public printkit::PrintTest
{
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        QDir().mkpath(g().apppath + QStringLiteral("/Config"));
        // Loading comes after the base set-up, which provides the current printer that the
        // defaults take their name from. It also clears what an earlier test left in the shared
        // layout.
        loadcustomlabel();
    }
    // The defaults saved once, for the label printer.
    void saveDefaults()
    {
        // Without this mark a label is refused, so the tests that print call this helper first.
        customlabellayout().layoutsaved = true;
        customlabellayout().printername = QStringLiteral("Label Writer");
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(savecustomlabel(), std::nullopt);
    }
};

TEST_F(CustomLabel, TheDefaultsSavedOnceReadBackTheSameInTheFilesOwnOrderAndNumberText)
{
    EXPECT_FALSE(customlabellayout().layoutsaved) << "no file: the defaults, never saved";
    EXPECT_EQ(customlabellayout().printername, QStringLiteral("Office Laser")) << "the current printer";
    saveDefaults();
    // Numbers stand between spaces and lengths are in inches without a leading zero, so 0.75 is
    // written as " .75 ". Each line ends in CR LF, and a line's place alone says which value it
    // holds.
    EXPECT_EQ(fileBytes(), QByteArray(" 1 \r\n 1 \r\n 0 \r\nTahoma\r\n 12 \r\n 1.25 \r\n 2.5 \r\n 0 \r\n 0 \r\n 0 \r\n"
                                      "Label Writer\r\n 0 \r\n 0 \r\nTahoma\r\n 8 \r\n .75 \r\n 1.25 \r\n"));
    const CustomLabelLayout saved = customlabellayout();
    // Memory is reset first, so the values compared below can only come from the file.
    customlabellayout() = CustomLabelLayout();
    loadcustomlabel();
    EXPECT_EQ(customlabellayout(), saved);
    // 0.75 in * 1440 = 1080 twips, and 2.5 in * 1440 = 3600 for the ship-to block below.
    EXPECT_EQ(customlabellayout().returnleft, Twips(1080));
    EXPECT_EQ(customlabellayout().shiptotop, Twips(3600));
}

// A layout file its permissions keep from being read is not one never saved: the seller is told,
// and no Save Settings writes over it.
TEST_F(CustomLabel, AnUnreadableLayoutFileIsToldAndNeverWrittenOver)
{
    saveDefaults();
    const QByteArray saved = fileBytes();
    {
        const test::UnreadableFile unreadable(customlabelpath());
        ScriptedDialogHost host;
        host.expectMessage("Error Reading Custom Label Setup", test::containing("could not be read"), MsgResult::Ok);
        loadcustomlabel();
        // Even a layout marked as saved must not get past the refusal that follows the failed
        // read.
        customlabellayout().layoutsaved = true;
        const std::optional<Failure> told = savecustomlabel();
        ASSERT_TRUE(told);
        EXPECT_EQ(told->title, QStringLiteral("Error Saving Custom Label Setup"));
        EXPECT_TRUE(told->text.contains(QStringLiteral("left as it is"))) << told->text.toStdString();
        EXPECT_EQ(host.pending(), 0);
    }
    // Read only after the block has ended and the file can be opened again; inside it this would
    // give the marker text.
    EXPECT_EQ(fileBytes(), saved);
}

TEST_F(CustomLabel, ALineIsReadByTheNumberItStartsWith)
{
    CustomLabelLayout defaults;
    defaults.printername = QStringLiteral("Kept");
    // Nine lines are given, up to the landscape line. Text after a number is ignored, so "3.25in"
    // reads as 3.25 and becomes 4680 twips, while "-.5 " becomes -720.
    const CustomLabelLayout read = customlabeloftext(
        QStringLiteral("1\r\n0\r\n1\r\nArial Narrow\r\n 12.5 pt\r\n-.5 \r\n3.25in\r\nnone\r\n1\r\n"), defaults);
    EXPECT_TRUE(read.layoutsaved);
    EXPECT_EQ(read.shiptobold, 0);
    EXPECT_EQ(read.shiptoitalic, 1);
    EXPECT_EQ(read.shiptofontname, QStringLiteral("Arial Narrow"));
    EXPECT_EQ(read.shiptofontsize, 12) << "halves to the even size";
    EXPECT_EQ(read.shiptoleft, Twips(-720));
    EXPECT_EQ(read.shiptotop, Twips(4680));
    EXPECT_EQ(read.highquality, 0) << "a line without a number is 0";
    EXPECT_EQ(read.landscape, 1);
    // The lines the file lacks keep what was there.
    EXPECT_EQ(read.printername, QStringLiteral("Kept"));
    EXPECT_EQ(read.returnleft, Twips(1080));
}

TEST_F(CustomLabel, ALabelPrintsBothBlocksInTheirFontsAtTheirPlacesOnItsOwnPrinterAsOnePage)
{
    saveDefaults();
    // Changed in memory after the save, so the label has to follow the current layout and not the
    // file.
    customlabellayout().highquality = 1;
    customlabellayout().landscape = 1;
    settings().printhoffset = Twips(720); // the custom label takes no offsets
    EXPECT_TRUE(printkit::customLabelShown(printer(), QStringLiteral("Tinker Bell\r\n12 Elm St")));
    const PrintDocument& document = printed();
    EXPECT_EQ(document.deviceName, QStringLiteral("Label Writer"));
    EXPECT_EQ(document.quality, -4);
    EXPECT_EQ(document.orientation, PrintOrientation::Landscape);
    EXPECT_EQ(document.pages.size(), 1u);
    printkit::expectGolden("custom_label", document);
    // The return block: 8 pt, 0.75 in across, 1.25 in down, a line an "H" (8 pt) lower each.
    const PrintOp* street = findText(document, QStringLiteral("1 Main St"));
    ASSERT_NE(street, nullptr);
    // 0.75 in is 1080 twips; had the 720 twip offset been added, this would be 1800.
    EXPECT_EQ(street->x, Twips(1080));
    EXPECT_EQ(street->y, Twips(1800 + 160));
    const PrintOp* buyer = findText(document, QStringLiteral("12 Elm St"));
    ASSERT_NE(buyer, nullptr);
    EXPECT_EQ(buyer->x, Twips(1800));
    // The second line stands one 12 pt line, 12 * 20 = 240 twips, below the block's top at 2.5 in.
    EXPECT_EQ(buyer->y, Twips(3600 + 240));
    EXPECT_TRUE(buyer->font.bold);
}

TEST_F(CustomLabel, ALabelIsRefusedUntilTheLayoutWasSavedOnce)
{
    // The work refuses it without a word (the strict host fails on any prompt); the windows' commands
    // tell the seller once and open the set-up.
    EXPECT_FALSE(printkit::customLabelShown(printer(), QStringLiteral("Tinker Bell")));
    ScriptedDialogHost host;
    host.expectMessage("Label Not Setup", "Setup the layout for your Priority Mail Label", MsgResult::Ok)
        .expectDialog("customlabelform", [](QDialog&) { return 0; });
    // Closing the set-up without saving leaves the layout unsaved, so the answer is still false
    // and nothing is printed.
    EXPECT_FALSE(printlabelorsetup(printer(), kPriorityMailLabel, QStringLiteral("Tinker Bell")));
    EXPECT_EQ(host.pending(), 0);
    EXPECT_TRUE(backend.printed().empty());
}

TEST_F(CustomLabel, TheSellersAddressIsAskedForOnlyWhenTheReturnBlockNeedsIt)
{
    saveDefaults();
    // The layout is already saved, which leaves the empty address as the one reason to refuse.
    g().selleraddress.clear();
    {
        ScriptedDialogHost host;
        host.expectDialog("multientryform", [](QDialog& form) {
                form.reject();
                return 0;
            })
            .expectMessage("Seller Address Not Present", "You need to supply your return address", MsgResult::Ok);
        EXPECT_FALSE(printlabelorsetup(printer(), kPriorityMailLabel, QStringLiteral("Tinker Bell")));
        EXPECT_TRUE(backend.printed().empty());
    }
    // The seller's address is still empty here; with the return block switched off it is no longer
    // needed, and the buyer's line is the only text on the label.
    customlabellayout().noreturnaddress = 1;
    EXPECT_TRUE(printkit::customLabelShown(printer(), QStringLiteral("Tinker Bell")));
    EXPECT_EQ(printkit::texts(printed()), QStringList{"Tinker Bell"});
}

TEST_F(CustomLabel, AFailedLabelIsToldAndAnsweredAsNotPrinted)
{
    saveDefaults();
    // Only the next output fails; its text has to reach the seller inside the message.
    backend.failNextOutput(482, QStringLiteral("Printer error"));
    ScriptedDialogHost host;
    host.expectMessage("Error Printing Custom Label", test::containing("Printer error"), MsgResult::Ok);
    EXPECT_FALSE(printkit::customLabelShown(printer(), QStringLiteral("Tinker Bell")));
    EXPECT_FALSE(printer().documentOpen());
}

TEST_F(CustomLabel, ThePriorityLabelIsPrintedAtOnceOnlyAfterYes)
{
    saveDefaults();
    // An address of blanks must end without a question, as no host is there yet to answer one.
    confirmprioritylabel(QStringLiteral("   "));
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Print Priority Mail Label", "Print Priority Label ?", MsgResult::No);
        confirmprioritylabel(QStringLiteral("Tinker Bell"));
    }
    // Covers both the blank address and the answer No.
    EXPECT_TRUE(backend.printed().empty());
    ScriptedDialogHost host;
    host.expectMessage("Confirm Print Priority Mail Label", "Print Priority Label ?", MsgResult::Yes);
    confirmprioritylabel(QStringLiteral("Tinker Bell"));
    // The test never ends the document itself, so the command must have sent the label out on its
    // own.
    EXPECT_EQ(backend.printed().size(), 1u);
}

TEST_F(CustomLabel, TheSetUpWindowsTestLabelUsesItsValuesOnceAndSaveKeepsThem)
{
    saveDefaults();
    const CustomLabelLayout before = customlabellayout();
    customlabelform form;
    EXPECT_EQ(control<QComboBox>(form, "Combo1").currentText(), QStringLiteral("Label Writer"));
    // The window shows the leading zero that the file's number text leaves out.
    EXPECT_EQ(control<QLineEdit>(form, "Text2").text(), QStringLiteral("0.75"));
    // The form is never shown, so isVisible() would be false for every control; isVisibleTo()
    // tells whether the label would appear along with the form.
    EXPECT_FALSE(control<QLabel>(form, "Label7").isVisibleTo(&form));
    EXPECT_TRUE(control<QLabel>(form, "Label11").isVisibleTo(&form));
    // Read by its leading number: 2.5 in * 1440 = 3600 twips, the left edge expected on the sample
    // and after the save.
    control<QLineEdit>(form, "Text4").setText(QStringLiteral("2.5 inches"));
    control<QCheckBox>(form, "Check3").setChecked(true);
    {
        ScriptedDialogHost host;
        host.expectFont(QFont(QStringLiteral("Courier"), 15), "Font");
        control<QPushButton>(form, "Command5").click();
    }
    EXPECT_EQ(control<QLabel>(form, "Label9").text(), QStringLiteral("Courier"));
    EXPECT_FALSE(control<QLabel>(form, "Label11").isVisibleTo(&form)) << "the chosen font is not bold";
    // Prints the sample from the window's values; the shared layout and the file must both stay as
    // they were.
    control<QPushButton>(form, "Command2").click();
    const PrintDocument& sample = printed();
    const PrintOp* name = findText(sample, QStringLiteral("John Q Customer"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->x, Twips(3600));
    EXPECT_EQ(name->font.name, QStringLiteral("Courier"));
    EXPECT_EQ(findText(sample, QStringLiteral("Jo Seller")), nullptr) << "no return block";
    EXPECT_EQ(customlabellayout(), before) << "the test label keeps nothing";
    EXPECT_EQ(fileBytes(), customlabeltext(before));
    // Now the same values go into the shared layout and the file together.
    control<QPushButton>(form, "Command3").click();
    EXPECT_EQ(customlabellayout().shiptoleft, Twips(3600));
    EXPECT_EQ(customlabellayout().shiptofontsize, 15);
    EXPECT_EQ(customlabellayout().noreturnaddress, 1);
    EXPECT_EQ(fileBytes(), customlabeltext(customlabellayout()));
}

} // namespace
} // namespace bm::customlabel_test
