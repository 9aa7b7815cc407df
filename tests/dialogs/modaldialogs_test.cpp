/*
 * Runs the functions that open modal windows, with scripts taking the place of a person. A test
 * first tells the ScriptedDialogHost which window to expect and what to do in it, then calls the
 * function, which runs that script on the real dialog. The outcome is checked in the returned
 * answer, the globals, the address file or the record. The expectation has to be registered before
 * the call, and checks on the window's contents sit inside the script because the window exists
 * only during the call.
 */
#include "dialogs/ui/modaldialogs.h"

#include "core/appfolders.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "core/recordgrids.h"
#include "core/selleraddress.h"
#include "core/storekit.h"
#include "dialogs/failurebox.h"
#include "dialogs/ui/calendarform.h"
#include "platform/clock.h"
#include "support/controls.h"
#include "support/scripteddialoghost.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace bm::modaldialogs_test {
namespace {

using test::control;
using test::ScriptedDialogHost;

QPushButton& button(QDialog& d, const char* name)
{
    return control<QPushButton>(d, name);
}

TEST(InputDialog, ShowsPromptTitleAndPresetAndAnswersTheTypedTextOnOk)
{
    ScriptedDialogHost host;
    host.expectDialog("inputform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Add Status Folder"));
        EXPECT_EQ(control<QGroupBox>(d, "Frame1").title(), QStringLiteral("Enter Status Name"));
        EXPECT_EQ(control<QLineEdit>(d, "Text1").text(), QStringLiteral("Paid"));
        // isHidden is true only for a control that was itself hidden. isVisible would also be
        // false for every control in a window not yet shown, and so could not tell the text mode
        // from the list mode.
        EXPECT_TRUE(control<QComboBox>(d, "Combo1").isHidden());
        control<QLineEdit>(d, "Text1").setText(QStringLiteral("Paid Out"));
        button(d, "Command1").click();
        // The click ends the dialog and sets its result code, which the script hands back to the
        // host as the outcome.
        return d.result();
    });
    g().dialogcancelled = true;   // whoever shows it clears the flag first
    EXPECT_EQ(inputdialog(false, "Enter Status Name", "Add Status Folder", "Paid"), QStringLiteral("Paid Out"));
    EXPECT_FALSE(g().dialogcancelled);
}

TEST(InputDialog, CancelAndTheCloseBoxAnswerEmptyAndLeaveTheFlagClear)
{
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        ScriptedDialogHost host;
        // Read inside the script because inputdialog clears the flag before it returns: true here
        // and false afterwards are both expected.
        bool flagInside = false;
        host.expectDialog("inputform", [&](QDialog& d) {
            control<QLineEdit>(d, "Text1").setText(QStringLiteral("typed"));
            if (closeBox) {
                d.show();
                d.close();
            } else {
                button(d, "Command2").click();
            }
            flagInside = g().dialogcancelled;
            return d.result();
        });
        // Neither the preset "x" nor the typed text may come back. With the flag cleared again,
        // the empty string is what tells the caller of a cancel.
        EXPECT_EQ(inputdialog(false, "Prompt", "Title", "x"), QString());
        EXPECT_TRUE(flagInside);
        EXPECT_FALSE(g().dialogcancelled);
    }
}

TEST(InputDialog, ListModeAnswersTheListsTextAlsoWhenTypedAndNotAnEntry)
{
    ScriptedDialogHost host;
    host.expectDialog("inputform", [](QDialog& d) {
        auto& combo = control<QComboBox>(d, "Combo1");
        // The reverse of the text mode: the list is offered and the line edit hidden, though both
        // belong to the same form.
        EXPECT_FALSE(combo.isHidden());
        EXPECT_TRUE(control<QLineEdit>(d, "Text1").isHidden());
        EXPECT_EQ(combo.count(), 2);
        EXPECT_EQ(combo.currentText(), QStringLiteral("USPS"));
        // Changes the text in the edit line without adding an entry, so "Courier" is in neither of
        // the two items and must still be the answer.
        combo.setEditText(QStringLiteral("Courier"));
        button(d, "Command1").click();
        return d.result();
    });
    EXPECT_EQ(inputdialog(true, "Ship Via", "Shipper", "USPS", {"USPS", "UPS"}), QStringLiteral("Courier"));
}

TEST(AskQuestion, AnswersOneTwoOrThreeAndTheCloseBoxAnswersNo)
{
    // The close box shares answer 2 with No, so closing the window does not count as consent.
    const struct {
        const char* name;
        const char* button;   // nullptr: the close box
        int answer;
    } cases[] = {{"Yes", "Command1", 1}, {"No", "Command2", 2}, {"Help", "Command3", 3}, {"close box", nullptr, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogHost host;
        host.expectDialog("questionform", [&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Confirm End Items"));
            EXPECT_EQ(control<QLabel>(d, "Label1").text(), QStringLiteral("End 3 items?"));
            if (c.button) {
                button(d, c.button).click();
            } else {
                d.show();
                d.close();
            }
            return d.result();
        });
        // Cleared in each round so that the answer of the row before cannot pass for this one's.
        g().questionanswer = 0;
        EXPECT_EQ(askquestion("End 3 items?", "Confirm End Items"), c.answer);
    }
}

TEST(AskQuestion, AnEmptyQuestionAnswersZeroAndShowsNothing)
{
    ScriptedDialogHost host;
    // The host was given no expectation, and its empty log shows that no window was asked for. 0
    // lies outside the answers 1 to 3, so a caller can tell it from a real choice.
    EXPECT_EQ(askquestion("", "Title"), 0);
    EXPECT_TRUE(host.log().empty());
}

// Gives each test an address in memory with CRLF line ends, but writes no file. The close test
// depends on that when it checks that the file does not exist. setapppath comes first because
// path() is built on g().apppath.
class SellerAddress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setapppath();
        makefolders();
        g().selleraddress = QStringLiteral("Jo Seller\r\n1 Main St");
    }
    // What the next start reads back.
    static QString addressAtNextStart()
    {
        // A marker that loading has to replace; if it were left out, the address still in memory
        // could hide a load that did nothing.
        g().selleraddress = QStringLiteral("left from before");
        // An empty optional means the address was loaded. A failure goes to a message box, so a
        // test that provokes one must script that box beforehand.
        if (const std::optional<Failure> told = loadselleraddress())
            showFailure(*told);   // as the start shows it
        return g().selleraddress;
    }
    static QString path() { return g().apppath + QStringLiteral("/Config/SellerAddress.cfg"); }
};

TEST_F(SellerAddress, ApplyKeepsTheTextWithoutOuterBlanksAndSavesIt)
{
    ScriptedDialogHost host;
    host.expectDialog("multientryform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Seller's Address"));
        EXPECT_EQ(control<QGroupBox>(d, "Frame1").title(), QStringLiteral("Enter/Edit Your Address"));
        auto& text = control<QPlainTextEdit>(d, "Text1");
        // The edit control works with plain \n, while the global and the file use \r\n. The text
        // is therefore converted on the way in and again when applied.
        EXPECT_EQ(text.toPlainText(), QStringLiteral("Jo Seller\n1 Main St"));
        text.setPlainText(QStringLiteral("  Jo Seller\n2 Elm St  "));
        button(d, "Command1").click();
        return d.result();
    });
    editselleraddress();
    EXPECT_EQ(g().selleraddress, QStringLiteral("Jo Seller\r\n2 Elm St"));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file has one line break more than the address in memory. Loading takes it off again, as
    // the next check shows.
    EXPECT_EQ(file.readAll(), QByteArray("Jo Seller\r\n2 Elm St\r\n"));
    EXPECT_EQ(addressAtNextStart(), QStringLiteral("Jo Seller\r\n2 Elm St"));
    EXPECT_TRUE(g().dialogcancelled) << "the window has gone, whichever button ended it";
}

TEST_F(SellerAddress, OnlyBlanksAtTheEndsGoAndALastLineBreakStays)
{
    ScriptedDialogHost host;
    host.expectDialog("multientryform", [](QDialog& d) {
        control<QPlainTextEdit>(d, "Text1").setPlainText(QStringLiteral(" Jo Seller\n2 Elm St\n"));
        button(d, "Command1").click();
        return d.result();
    });
    editselleraddress();
    // Here the address itself ends in a line break. Loading may remove only the one that saving
    // added: stripping all trailing breaks would lose the seller's own.
    EXPECT_EQ(g().selleraddress, QStringLiteral("Jo Seller\r\n2 Elm St\r\n"));
    EXPECT_EQ(addressAtNextStart(), QStringLiteral("Jo Seller\r\n2 Elm St\r\n")) << "saved and read back unchanged";
}

TEST_F(SellerAddress, CloseChangesNothingAndSavesNothing)
{
    ScriptedDialogHost host;
    host.expectDialog("multientryform", [](QDialog& d) {
        control<QPlainTextEdit>(d, "Text1").setPlainText(QStringLiteral("other"));
        button(d, "Command2").click();
        return d.result();
    });
    editselleraddress();
    EXPECT_EQ(g().selleraddress, QStringLiteral("Jo Seller\r\n1 Main St"));
    // Checks the disk as well as the global, since either could have been changed without the
    // other.
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(g().dialogcancelled);
}

TEST_F(SellerAddress, AFileThatCannotBeReadIsKeptAsideAndTheAddressIsEmpty)
{
    // A folder in the file's place: present, but no file to read.
    ASSERT_TRUE(QDir().mkpath(path()));
    ScriptedDialogHost host;
    // Registered before addressAtNextStart, which shows the failure while it runs.
    host.expectMessage("Error Loading Seller Address. Address Deleted", test::containing(QStringLiteral("Error #53 | ")),
                       MsgResult::Ok);
    EXPECT_EQ(addressAtNextStart(), QString());
    EXPECT_FALSE(QFileInfo::exists(path()));
    // AllEntries is needed because the thing set aside here is a folder, which a filter for files
    // alone would miss. The wildcard covers the part of the name that varies.
    const QStringList aside = QDir(g().apppath + QStringLiteral("/Config"))
                                  .entryList({QStringLiteral("SellerAddress.cfg.damaged-*")}, QDir::AllEntries);
    EXPECT_EQ(aside.size(), 1) << "kept, never deleted";
    // Saving again writes a fresh file beside what was kept.
    g().selleraddress = QStringLiteral("Jo Seller\r\n1 Main St");
    // A false result means that no failure was reported. The save can succeed because the folder
    // no longer occupies the path.
    EXPECT_FALSE(saveselleraddress());
    EXPECT_EQ(addressAtNextStart(), QStringLiteral("Jo Seller\r\n1 Main St"));
}

// Provides one record whose status date, Feb-10-2005, differs from the clock's today, Mar-05-2005,
// so a test can tell which of the two the calendar opened at. The older history line, "Not Paid!",
// also contains the word "Paid", which exposes an edit that touches more than the line of the
// current status.
class StatusDate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storekit::freshRecordStore();
        clock().setNow(QDateTime(QDate(2005, 3, 5), QTime(9, 0)));
        row = storekit::addRecord(fromgrid(), {{"Status", "Paid"},
                                               {"Status Date", "Feb-10-2005"},
                                               {"Status History", "Paid Feb-10-2005\r\nNot Paid! Feb-01-2005\r\n"}});
    }
    // The row addRecord returned; the tests use it to reach the record in fromgrid().
    int row = 0;
};

TEST_F(StatusDate, APickedDayBecomesTheStatusDateAndTheLineOfTheStatusInTheHistory)
{
    ScriptedDialogHost host;
    host.expectDialog("calendarform", [](QDialog& d) {
        // Casting to a reference throws if the host passes another kind of dialog, so the script
        // cannot go on with the wrong window.
        auto& cal = dynamic_cast<calendarform&>(d);
        EXPECT_EQ(cal.currentDate(), QDate(2005, 2, 10));
        // The 14th of February 2005 (the 1st is a Tuesday) is in row 3, column "Mon".
        cal.days().setRow(3);
        cal.days().setCol(1);
        // The handler takes no arguments and works from the grid's current cell, so row and column
        // must be set before it is called. Row 1 ends with the 5th and row 2 with the 12th, so row
        // 3 starts with the 13th and column 1 is the 14th.
        cal.calendargrid_Click();
        button(d, "Command1").click();
        return d.result();
    });
    editstatusdate(row);
    EXPECT_EQ(storekit::cell(fromgrid(), row, "Status Date"), QStringLiteral("Feb-14-2005"));
    // Only the date in the "Paid" line moves; the older line keeps Feb-01-2005.
    EXPECT_EQ(storekit::cell(fromgrid(), row, "Status History"),
              QStringLiteral("Paid Feb-14-2005\r\nNot Paid! Feb-01-2005\r\n"));
}

TEST_F(StatusDate, AnEmptyOrUnreadableStatusDateOpensAtTodayAndApplyingStoresIt)
{
    // One value is empty and the other is not in the Mmm-dd-yyyy form that the stored dates have.
    // Both must fall back to the clock's date.
    for (const char* shown : {"", "12/10/2005"}) {
        SCOPED_TRACE(shown);
        // Set again in each round, because applying in the first one stores Mar-05-2005, a date
        // that can be read.
        fromgrid().setText(row, QStringLiteral("Status Date"), QString::fromLatin1(shown));
        ScriptedDialogHost host;
        host.expectDialog("calendarform", [](QDialog& d) {
            EXPECT_EQ(dynamic_cast<calendarform&>(d).currentDate(), QDate(2005, 3, 5));
            button(d, "Command1").click();
            return d.result();
        });
        editstatusdate(row);
        EXPECT_EQ(storekit::cell(fromgrid(), row, "Status Date"), QStringLiteral("Mar-05-2005"));
    }
}

TEST_F(StatusDate, CancelLeavesTheRecordAsItWas)
{
    // Takes the texts of the whole row, so a change to the history or any other cell would be
    // noticed, not just one to the date.
    const QStringList before = fromgrid().rowTexts(row);
    ScriptedDialogHost host;
    host.expectDialog("calendarform", [](QDialog& d) {
        auto& cal = dynamic_cast<calendarform&>(d);
        cal.days().setRow(2);
        cal.days().setCol(3);
        // Picks the 9th, so there is a changed day for the cancel to discard.
        cal.calendargrid_Click();
        button(d, "Command2").click();
        return d.result();
    });
    editstatusdate(row);
    EXPECT_EQ(fromgrid().rowTexts(row), before);
    EXPECT_EQ(g().calendardate, QStringLiteral("Feb-10-2005")) << "as the caller set it";
}

TEST(StatusHistoryViewer, ShowsTheWholeTextLocked)
{
    ScriptedDialogHost host;
    host.expectDialog("multientryform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Status History"));
        EXPECT_EQ(control<QGroupBox>(d, "Frame1").title(), QStringLiteral("Not Editable"));
        auto& text = control<QPlainTextEdit>(d, "Text1");
        EXPECT_TRUE(text.isReadOnly());
        // The leading blank and the last line break are still there: unlike the address, the
        // history is not trimmed on its way through this window.
        EXPECT_EQ(text.toPlainText(), QStringLiteral(" Paid Feb-14-2005\n"));
        button(d, "Command2").click();
        return d.result();
    });
    showstatushistory(QStringLiteral(" Paid Feb-14-2005\n"));
}

} // namespace
} // namespace bm::modaldialogs_test
