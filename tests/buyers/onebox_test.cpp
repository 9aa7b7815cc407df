/*
 * Drives the buyers' commands against a local SMTP server, an eBay simulator and a scripted dialog
 * host, with a failure injected into each, and checks which boxes appear. Most cases are an
 * OneBoxRow: its preparation, the dialogs answered before the box, a function that puts the
 * failure in force and returns its guard, the command, the box's title and text, and the dialogs
 * that follow. The save hook, the settings and the grids are global, so a guard must put back what
 * it changed. Where a failure has to start midway, the script sets `armed` inside the open window.
 */
#include "buyerskit.h"
#include "feedbackkit.h"
#include "letterkit.h"
#include "memberletterkit.h"
#include "secondchancekit.h"

#include "support/filesizelimit.h"
#include "support/onebox.h"
#include "support/scripteddialoghost.h"
#include "support/smtpserver.h"

#include "archive/addressbackup.h"
#include "archive/ui/backupcommands.h"
#include "buyers/blockedbidders.h"
#include "buyers/mailroutes.h"
#include "buyers/mailinglist.h"
#include "buyers/sentletters.h"
#include "buyers/ui/blockedbidderform.h"
#include "buyers/ui/buyerdialogs.h"
#include "buyers/ui/emailsetupform.h"
#include "buyers/ui/feedbackforms.h"
#include "buyers/ui/leavefeedback.h"
#include "buyers/ui/listofitemsform.h"
#include "core/formletters.h"
#include "core/settings.h"
#include "dialogs/failurebox.h"
#include "invoice/invoiceglobals.h"
#include "invoice/ui/invoiceform.h"
#include "platform/gridview.h"
#include "platform/tablefile.h"
#include "support/controls.h"
#include "web/ui/webwindowhooks.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <utility>
#include <string>
#include <vector>

// One failure, one box: the buyers' commands with a failure path, started as the seller starts
// them, under a failed save, a refusing mail server or a journal that cannot be written, show the
// one box that says what the seller can do, and nothing after it.
namespace bm::buyers_onebox_test {
namespace {

using test::containing;
using test::FailureGuard;
using test::OneBoxRow;
using test::ScriptedDialogHost;
using test::TextMatch;

// An empty guard for the rows whose failure lies in the input or in the server's answer, such as a
// recipient without an @. The row's field takes a function that returns a guard, so these rows
// need one too.
FailureGuard nothingMore()
{
    return FailureGuard();
}

// Every save (appends of journals too) fails from the moment `armed` is set: the command saves
// things of its own before the step under test (the feedback comments and journal, the settings as
// its window opens).
FailureGuard failingSavesOnceArmed(const bool& armed)
{
    // The hook holds `armed` by reference and reads it at each save step, so the flag can change
    // long after the guard was made; the flag must therefore outlive the guard. A step that gets 0
    // goes on, one that gets ENOSPC fails as on a full disk. The second function installs an empty
    // hook again, which keeps the failure out of the tests that follow.
    return test::whileInForce(
        [&armed] { setSaveStepFailureForTests([&armed](SaveStep) { return armed ? ENOSPC : 0; }); },
        [] { setSaveStepFailureForTests({}); });
}

// "Send Email" of the invoice window over the seller's own mail.
class SendEmailOneBox : public ::testing::Test, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        // The letters are pointed at this server's port, so a server that did not start has to end
        // the test here. A fatal failure in SetUp keeps googletest from running the test body.
        ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
        letterkit::readyForLetters(server.port());
    }
    void TearDown() override
    {
        // The probe and the invoice window are both global and would otherwise be carried into the
        // next row. The window is opened through a function that hands back a reference, so no
        // member of the fixture closes it.
        setSentLetterProbeForTests({});
        unloadinvoiceform();
    }
    void send()
    {
        invoiceform& form = letterkit::openInvoice();
        // The address is replaced only after the window is open and filled. An empty `recipient`
        // keeps the address the invoice came with, which is what the rows that fail for another
        // reason need.
        if (!recipient.isEmpty())
            test::control<QLineEdit>(form, "Text4").setText(recipient);
        // The command takes the kind of letter from this global, not from an argument. It has to
        // agree with the question in the script ("Send Item Shipped Email ?") and with the form
        // letter that the last row makes unreadable.
        invoiceg().emailtype = QStringLiteral("Item Shipped");
        form.Toolbar1_ButtonClick(QStringLiteral("Send Email"));
    }

    // The table is built anew for each parameter, because its lambdas capture this fixture. A row
    // sets `recipient` in its preparation and `send` reads it later, when the command runs. The
    // order of the rows is fixed by the names in sendRowName, and each row must be one where no
    // letter leaves, since the test checks that for the whole table.
    std::vector<OneBoxRow> rows()
    {
        const auto command = [this] { send(); };
        const auto confirm = [](ScriptedDialogHost& host) {
            host.expectMessage("Confirm Send Email", "Send Item Shipped Email ?", MsgResult::Yes);
        };
        return {
            {"the mail server refuses the buyer", [this] { recipient = QStringLiteral("refused@example.net"); }, confirm,
             nothingMore, command, "Problem Sending MAPI Email", containing(QStringLiteral("550")), {}},
            // A disk that takes the invoice counter's four bytes and nothing the size of the journal.
            {"the letters' journal cannot be written", {}, confirm,
             [] { return FailureGuard(std::make_shared<test::FileSizeLimit>(64)); }, command, "Error Processing Mail",
             containing(QStringLiteral("_sentletters.dat")), {}},
            // The letter is recorded as planned, but not as one that may have left: it is not let go.
            {"the journal cannot record that the letter may leave", {}, confirm,
             [] {
                 return test::whileInForce(
                     [] {
                         // The probe throws the error of a table file that cannot be written, so
                         // the command meets a failed journal write without the disk being
                         // touched.
                         setSentLetterProbeForTests([](const SentLetter& letter) {
                             // Letters in another state pass, so the earlier record of the planned
                             // letter succeeds. Throwing for each state would move the failure to
                             // that first record, and the box about a letter that was not sent
                             // would not be the one under test.
                             if (letter.state == EffectState::Sent)
                                 throw TableFileError(TableFileError::Kind::Unwritable, sentletterspath(),
                                                      QStringLiteral("the disk is full"));
                         });
                     },
                     [] { setSentLetterProbeForTests({}); });
             },
             command, "Error Recording Letter",
             containing(QStringLiteral("the disk is full. The letter was not sent.")), {}},
            {"the buyer's address has no @", [this] { recipient = QStringLiteral("tink at example.net"); }, confirm,
             nothingMore, command, "Send Mail Problem", "Email Not Sent as either Subject or Body or Recipient is Missing",
             {}},
            // The body is read before the question.
            {"the letter's body cannot be read", {}, {},
             [] { return test::unreadable(formletterpath(QStringLiteral("Item Shipped"))); }, command,
             "Error Processing Mail", containing(QStringLiteral("processing Email Body")), {}},
        };
    }

    // Each parameter runs in a fixture object of its own, so the server starts with no messages
    // and the check that no letter left cannot see those of another row.
    test::LocalSmtpServer server;
    QString recipient;
};

TEST_P(SendEmailOneBox, OneFailureShowsOneBox)
{
    const std::vector<OneBoxRow> table = rows();
    // Stops a parameter past the end before it is used as an index. The reverse is not noticed:
    // with a range shorter than the table, the last rows would simply not run.
    ASSERT_LT(GetParam(), static_cast<int>(table.size()));
    test::runOneBoxRow(table[static_cast<size_t>(GetParam())]);
    EXPECT_TRUE(server.messages().empty()) << "no letter left";
}

std::string sendRowName(const ::testing::TestParamInfo<int>& row)
{
    // The names are matched to the rows by position alone: parameter 3 gives
    // RecipientMissingIsAProblem, the fourth row, whose address has no @. A new row needs a name
    // at the same place here and a higher end in the Range below. Googletest accepts only letters,
    // digits and underscores in these names, and no name twice.
    static const char* const names[] = {"ServerRefusesTheBuyer",      "JournalCannotBeWritten", "MayLeaveCannotBeRecorded",
                                        "RecipientMissingIsAProblem", "BodyCannotBeRead"};
    return names[row.param];
}

// The end of a Range is not included, so 0 to 5 gives the parameters 0, 1, 2, 3 and 4, one for
// each row.
INSTANTIATE_TEST_SUITE_P(Rows, SendEmailOneBox, ::testing::Range(0, 5), sendRowName);

// "Leave Feedback" for the rows selected in the shown folder.
class LeaveFeedbackOneBox : public feedbackkit::FeedbackOnEBay
{
};

TEST_F(LeaveFeedbackOneBox, TheFolderThatCannotBeSavedAfterTheFeedbackWasLeftIsTheOneBox)
{
    // The run must get through both buyers before anything fails: two sold records are saved and
    // selected, the selector and the question are answered, feedback is left for both, and only
    // then is the folder's save refused. That is why the box has to report 2 of 2 as left although
    // it is an error box.
    const OneBoxRow row{
        "the shown folder's save fails after feedback was left",
        [] {
            storekit::addRecord(fromgrid(), {{"Item #", "110245770201"}, {"UserID", "camera_doc"}, {"Key", "1"}});
            storekit::addRecord(fromgrid(), {{"Item #", "110245770202"}, {"UserID", "vintagevault77"}, {"Key", "2"}});
            ASSERT_TRUE(savefolder(feedbackkit::kCurrent));
            // The records are rows 1 and 2; row 0 of a grid is its header. Both are selected,
            // which is where the "2 Selected Items" in the expected text comes from.
            for (int row = 1; row <= 2; ++row)
                fromgrid().setIsSelected(row, true);
        },
        [](ScriptedDialogHost& host) {
            host.expectDialog(QStringLiteral("feedbackselectorform"), leaveWithSelector);
            host.expectMessage("Confirm Leave Feedback", "Leave Positive Feedback for Selected Users ?", MsgResult::Yes);
        },
        // The run's own journal saves go through; the folder's save, once both rows are marked, does not.
        [] {
            return test::whileInForce(
                [] {
                    // The hook judges by the grid, since a save step does not tell which file is
                    // being saved. With only the first row marked the column is not yet {"3",
                    // "3"}, so the hook gives 0 and the journal can be written between the two
                    // buyers. Once both marks are there each save step fails, the folder's among
                    // them.
                    setSaveStepFailureForTests([](SaveStep) {
                        return storekit::columnTexts(fromgrid(), "FGS") == QStringList{"3", "3"} ? ENOSPC : 0;
                    });
                },
                [] { setSaveStepFailureForTests({}); });
        },
        [] { leavefeedbackselected(); },
        "Error Saving Data",
        containing(QStringLiteral("Feedback Left for 2 of 2 Selected Items")),
        {}};
    test::runOneBoxRow(row);
    // The feedback stays left, and the rows keep their marks for the next save.
    EXPECT_EQ(leftOnEBay(), 2);
    EXPECT_EQ(storekit::columnTexts(fromgrid(), "FGS"), (QStringList{"3", "3"}));
}

// The mail set-up's OK with a disk that takes nothing: the box, and the window stays open.
TEST(MailSetUpOneBox, SettingsThatCannotBeSavedAreOneBox)
{
    // No letter is sent in this test, so no mail server is started and the port is 0.
    letterkit::readyForLetters(0);
    // Set to false beforehand, so that the last check can tell whether an OK that failed still
    // marked the set-up as done.
    settings().emailsetupdone = false;
    bool stillOpen = false;
    bool armed = false;
    const OneBoxRow row{"the mail settings cannot be saved",
                        {},
                        [&stillOpen, &armed](ScriptedDialogHost& host) {
                            host.expectDialog(QStringLiteral("emailsetupform"), [&stillOpen, &armed](QDialog& d) {
                                // Set just before the click, so that whatever is saved while the
                                // window opens still goes through and the refused save is the one
                                // of the OK button.
                                armed = true;
                                test::control<QPushButton>(d, "Command2").click();
                                // Read at once after the click, because the value returned below
                                // ends the window in any case. An OK that went through would have
                                // left the result at Accepted; a refused one must not.
                                stillOpen = d.result() != QDialog::Accepted;
                                return static_cast<int>(QDialog::Rejected);
                            });
                        },
                        [&armed] { return failingSavesOnceArmed(armed); },
                        [] { showemailsetupform(); },
                        "Error Saving Mail Settings",
                        TextMatch(),
                        {}};
    test::runOneBoxRow(row);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(settings().emailsetupdone);
}

// The mail set-up's buttons besides OK, clicked in the open window: the two tests, of the seller's
// own mail (Test MAPI, to the address the seller types) and of eBay's member mail to the seller, and
// Help. Each failure is one box.
class MailSetUpTestsOneBox : public letterkit::MemberLetterTest
{
protected:
    static void click(const char* button)
    {
        // A new window for each click, destroyed on return, so nothing typed or shown for one
        // button reaches the next row. It is not run as a dialog: the click alone starts the
        // command.
        emailsetupform form;
        test::control<QPushButton>(form, button).click();
    }
};

TEST_F(MailSetUpTestsOneBox, EachButtonShowsOneBoxForItsFailure)
{
    const auto typeAddress = [](ScriptedDialogHost& host) {
        // The address is asked for in a general input window, so the title is checked to be sure
        // it is the one of the mail test. The result returned is the one the click on Command1
        // gave the window.
        host.expectDialog("inputform", [](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("MAPI TEST"));
            test::control<QLineEdit>(d, "Text1").setText(QStringLiteral("refused@example.net"));
            test::control<QPushButton>(d, "Command1").click();
            return d.result();
        });
    };
    const auto memberMailDown = [this] {
        // The path is copied into both functions, since they run after this lambda has returned
        // and its local is gone. The second one sets the page back to Normal, which the next row
        // depends on: there the member mail must go through for the box to be about the log.
        const QString path = QStringLiteral("/ws/membermail");
        return test::whileInForce([this, path] { sim->setFailure(sim::Site::Ebay, path, sim::PageMode::Down); },
                                  [this, path] { sim->setFailure(sim::Site::Ebay, path, sim::PageMode::Normal); });
    };
    const auto desktopRefuses = [] {
        // The recording opener is put back rather than none at all, so that a page opened later in
        // the tests is again recorded and not handed to the desktop.
        return test::whileInForce([] { setUrlOpener([](const QUrl&) { return false; }); },
                                  [] { test::installRecordingOpener(); });
    };
    const std::vector<OneBoxRow> rows = {
        {"Test MAPI: the mail server refuses the address typed", {}, typeAddress, nothingMore, [] { click("Command1"); },
         "Problem Sending MAPI Email", containing(QStringLiteral("550")), {}},
        {"Test eBay Mail: eBay's member-mail page is down", {}, {}, memberMailDown, [] { click("Command4"); },
         "Error Sending Email", "Unable to Send Email via eBay System.", {}},
        {"Test eBay Mail: the mail log cannot be written",
         [] {
             // The log gets an earlier line first, so that the row meets a file that exists and
             // cannot be read, not one that is still missing.
             QDir().mkpath(QFileInfo(emaillogpath()).absolutePath());
             writeFileAtomically(emaillogpath(), "Mar-01-2024 10:00:00  ann  Earlier\r\n");
         },
         {}, [] { return test::unreadable(emaillogpath()); }, [] { click("Command4"); }, "Error Writing eBay Mail Log",
         containing(QStringLiteral("via eBay Mail System")), {}},
        {"Help: the desktop cannot show the page", {}, {}, desktopRefuses, [] { click("Command5"); }, "Could Not Open Page",
         containing(QStringLiteral("/Help/emails.htm")), {}},
    };
    // The four rows share one fixture, and so one simulator and one mail server. Each row has to
    // undo its failure before the next one starts.
    for (const OneBoxRow& row : rows)
        test::runOneBoxRow(row);
    // This server stands for the seller's own mail only. The mail to eBay's system goes to the
    // simulator, so the row whose member mail does go out adds nothing here.
    EXPECT_TRUE(smtp.messages().empty()) << "the refused test mail did not go";
}

// The buyers' one-step commands under a disk that takes nothing or a file that cannot be read: the
// buyer's windows, the blocked list, the feedback comments, the list-of-items line, the mailing
// list and the address files' backup.
class OneStepOneBox : public ::testing::Test, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        // Files left by an earlier test would change what these commands find, so the buyers'
        // folders, the feedback folder and the blocked list are cleared before each row. The one
        // record added at the end is row 1, which editaddress(1) and editusernotes(1) work on, and
        // its user ID JohnDoe is why the expected texts name files called jo.dat.
        buyerskit::freshBuyerFolders();
        QDir(g().apppath + QStringLiteral("/Feedback")).removeRecursively();
        QFile::remove(blockedbidderspath());
        settings().randomfeedback = 0;
        storekit::addRecord(fromgrid(), {{"UserID", "JohnDoe"}, {"Email", "john@example.com"}, {"Key", "1"}});
    }

    // The window `name` shown to the seller: the failure is armed, then `seller` acts on it.
    std::function<void(ScriptedDialogHost&)> inWindow(const char* name, std::function<void(QDialog&)> seller)
    {
        // The script runs after the table has been built, so `seller` is kept as a copy, while
        // `name` is kept as a bare pointer and has to be a string literal. Arming inside the
        // window lets the saves made while it opens succeed.
        return [this, name, seller](ScriptedDialogHost& host) {
            host.expectDialog(QString::fromLatin1(name), [this, seller](QDialog& d) {
                armed = true;
                seller(d);
                return d.result();
            });
        };
    }
    static void click(QDialog& d, const char* button) { test::control<QPushButton>(d, button).click(); }
    // The buttons `keys` of the window's toolbar pressed one after the other.
    static std::function<void(QDialog&)> pressing(std::vector<const char*> keys)
    {
        return [keys](QDialog& d) {
            auto* toolbar = d.findChild<QToolBar*>(QStringLiteral("Toolbar1"));
            ASSERT_NE(toolbar, nullptr);
            // The keys form the outer loop, so the buttons are pressed in the order given and not
            // in the toolbar's order: Submit comes before Close. A key that no action bears
            // presses nothing and raises no error here, so it must match the action's object name
            // exactly.
            for (const char* key : keys)
                for (QAction* action : toolbar->actions())
                    if (action->objectName() == QLatin1String(key))
                        action->trigger();
        };
    }
    static std::function<void(ScriptedDialogHost&)> confirmed(const char* title, const char* text)
    {
        return [title, text](ScriptedDialogHost& host) { host.expectMessage(title, text, MsgResult::Yes); };
    }

    std::vector<OneBoxRow> rows()
    {
        // The guard is made when the row runs, not when the table is built. It refers to the
        // fixture's `armed`, the same flag that inWindow sets.
        const auto disk = [this] { return failingSavesOnceArmed(armed); };
        // The update hands back its failures instead of showing them, so showFailures is part of
        // the command here; without it there would be no box to find.
        const auto updateMailingList = [] { showFailures(createmailinglist()); };
        // Shared by the address and the notes, which are typed into the same kind of window; only
        // the command that opened it decides which file is written.
        const auto typeLines = [](QDialog& d) {
            test::control<QPlainTextEdit>(d, "Text1").setPlainText(QStringLiteral("John Doe\n1 Main St"));
            click(d, "Command1");
        };
        return {
            {"the address cannot be written",
             {},
             inWindow("multientryform", typeLines),
             disk,
             [] { editaddress(1); },
             "Error WriteAddress",
             containing(QStringLiteral("AddressInfo/jo.dat: the data could not be written (No space left on device)")),
             {}},
            {"the notes cannot be written",
             {},
             inWindow("multientryform", typeLines),
             disk,
             [] { editusernotes(1); },
             "Error UserNotesMagic",
             containing(QStringLiteral("UserNotes/jo.dat: the data could not be written (No space left on device)")),
             {}},
            {"the card cannot be written",
             {},
             inWindow("ccform",
                      [](QDialog& d) {
                          test::control<QLineEdit>(d, "Text1").setText(QStringLiteral("4111111111111111"));
                          click(d, "Command1");
                      }),
             disk,
             [] { editcreditcard(QStringLiteral("JohnDoe")); },
             "Error Updating CreditCard Info",
             containing(
                 QStringLiteral("CreditCardData/jo.dat: the data could not be written (No space left on device)")),
             {}},
            {"the blocked list cannot be saved as its window closes",
             {},
             inWindow("blockedbidderform", pressing({"Close"})),
             disk,
             [] { showblockedbidders(); },
             "Error Saving Blocked Bidders",
             containing(QStringLiteral("The file _blockedbidders.dat could not be saved")),
             {}},
            // The list is kept before the questions: its box comes first, then the first question.
            {"the blocked list cannot be kept before it is sent",
             {},
             inWindow("blockedbidderform", pressing({"Submit", "Close"})),
             disk,
             [] { showblockedbidders(); },
             "Error Saving Blocked Bidders",
             containing(QStringLiteral("The file _blockedbidders.dat could not be saved")),
             [](ScriptedDialogHost& host) {
                 // No ends the Submit without anything going to eBay. Close then tries to save the
                 // same list on the same full disk, and the row expects no second box for it.
                 host.expectMessage("Confirm Update Blocked Bidder List", "Send Blocked Bidder List to eBay ?",
                                    MsgResult::No);
             }},
            {"the chosen comment cannot be kept",
             {},
             inWindow("feedbackselectorform",
                      [](QDialog& d) {
                          test::control<QComboBox>(d, "Combo1").setEditText(QStringLiteral("Fast payer, thanks"));
                          click(d, "Command2");
                      }),
             disk,
             [] { choosefeedback(); },
             "Error Saving Feedback Comments",
             containing(QStringLiteral("The file Feedback_LastComment.txt could not be saved")),
             {}},
            {"the list-of-items line cannot be saved",
             {},
             [this](ScriptedDialogHost& host) {
                 // inWindow gives a function that is called on the spot, so that the window is
                 // queued first and the question after it. The question comes up while the
                 // window's buttons are being clicked.
                 inWindow("listofitemsform", [](QDialog& d) {
                     test::control<QLineEdit>(d, "Text1").setText(QStringLiteral("<QTY> <DESCRIPTION>"));
                     click(d, "Command2");
                     click(d, "Command3");
                 })(host);
                 host.expectMessage("Confirm Apply Changes", "Save <LISTOFITEMS> Configuration?", MsgResult::Yes);
             },
             disk,
             [] { showlistofitemsform(); },
             "Error Saving <LISTOFITEMS> Configuration",
             containing(QStringLiteral("The file _listofitems.cfg could not be saved")),
             {}},
            // The update as the main window's menu runs it once its question is answered.
            {"the mailing list cannot be read",
             [] { writeFileAtomically(mailinglistpath(), QByteArray("kept@example.com\r\n")); },
             {},
             [] { return test::unreadable(mailinglistpath()); },
             updateMailingList,
             "Error Creating Mailing List",
             containing(QStringLiteral("The file Mailing_List.txt could not be read: Permission denied")),
             {}},
            {"the mailing list cannot be saved",
             [] { ASSERT_TRUE(savefolder(g().currentfolderkey)); },
             {},
             [] { return test::failingSaves(SaveStep::Rename); },
             updateMailingList,
             "Error Saving Mailing List",
             containing(QStringLiteral("The file Mailing_List.txt could not be saved")),
             {}},
            {"the address backup cannot be written",
             [] {
                 // The backup gets a file to pack and a folder to put the archive in, so that the
                 // refused write is the only thing that can go wrong.
                 writeFileAtomically(g().apppath + QStringLiteral("/AddressInfo/jo.dat"), QByteArray("x"));
                 QDir().mkpath(QFileInfo(addressbackuppath()).path());
             },
             confirmed("Confirm Backup Address Info", "Backup Address Info ?"),
             [] { return test::failingSaves(SaveStep::Write); },
             [] { offerAddressBackup(); },
             kAddressBackupErrorTitle,
             containing(QStringLiteral("The archive address_backup.dat cannot be written (the data could not be "
                                       "written (No space left on device))")),
             {}},
            {"the address backup cannot be read",
             [] {
                 QDir().mkpath(QFileInfo(addressbackuppath()).path());
                 // The content does not matter, because the file is refused before a byte of it is
                 // read; it only has to exist.
                 writeFileAtomically(addressbackuppath(), QByteArray("x"));
             },
             confirmed("Confirm Restore Address Info", "Restore Address Info ?"),
             [] { return test::unreadable(addressbackuppath()); },
             [] { offerAddressRestore(); },
             kAddressRestoreErrorTitle,
             containing(QStringLiteral("The archive address_backup.dat cannot be read (Permission denied)")),
             {}},
        };
    }

    bool armed = false;
};

TEST_P(OneStepOneBox, OneFailureShowsOneBox)
{
    const std::vector<OneBoxRow> table = rows();
    ASSERT_LT(GetParam(), static_cast<int>(table.size()));
    test::runOneBoxRow(table[static_cast<size_t>(GetParam())]);
}

std::string oneStepRowName(const ::testing::TestParamInfo<int>& row)
{
    // In the order of the rows above and matched by position: parameter 7 is
    // MailingListCannotBeRead, the eighth row. A row, its name and the end of the Range have to
    // change together.
    static const char* const names[] = {"AddressCannotBeWritten",
                                        "NotesCannotBeWritten",
                                        "CardCannotBeWritten",
                                        "BlockedListCannotBeSaved",
                                        "BlockedListCannotBeKeptBeforeSending",
                                        "CommentCannotBeKept",
                                        "ListOfItemsLineCannotBeSaved",
                                        "MailingListCannotBeRead",
                                        "MailingListCannotBeSaved",
                                        "AddressBackupCannotBeWritten",
                                        "AddressBackupCannotBeRead"};
    return names[row.param];
}

INSTANTIATE_TEST_SUITE_P(Rows, OneStepOneBox, ::testing::Range(0, 11), oneStepRowName);

// The blocked-bidder window on a disk that stays full: Submit saves the list before the questions,
// after eBay took it and as the window closes, Download saves it and the settings after eBay's
// bidders were added and the window saves it again as it closes: each time the same refusal, told once.
class BlockedWindowOneBox : public feedbackkit::FeedbackOnEBay
{
protected:
    void SetUp() override
    {
        FeedbackOnEBay::SetUp();
        fillwebwindowhooks();
        QFile::remove(blockedbidderspath());
    }
    // The window opened, the disk refusing from `button` on, then closed.
    OneBoxRow pressedThenClosed(const char* name, const QString& button, TextMatch title, TextMatch text,
                                std::function<void(ScriptedDialogHost&)> thenAsks)
    {
        return OneBoxRow{name,
                         {},
                         [this, button](ScriptedDialogHost& host) {
                             host.expectDialog(QStringLiteral("blockedbidderform"), [this, button](QDialog& d) {
                                 auto& form = dynamic_cast<blockedbidderform&>(d);
                                 // One bidder is added before the disk fails, so the window holds
                                 // a list that is in no file and has to be saved.
                                 form.list().AddItem({QStringLiteral("sniper_joe99"), QStringLiteral("Jan-02-2026"), QString()});
                                 armed = true;
                                 form.Toolbar1_ButtonClick(button);
                                 // Taken between the button and Close, because the window and its
                                 // list are gone when the checks run.
                                 shownAfter = ids(form.list());
                                 form.Toolbar1_ButtonClick(QStringLiteral("Close"));
                                 return d.result();
                             });
                         },
                         [this] {
                             // The failure is kept in the fixture and the row gets an empty guard.
                             // It so outlasts the row's own guard and still holds when the window
                             // saves again as it closes; the test ends it with held.reset().
                             held = failingSavesOnceArmed(armed);
                             return FailureGuard();
                         },
                         [] { showblockedbidders(); },
                         std::move(title),
                         std::move(text),
                         std::move(thenAsks)};
    }
    static QStringList ids(const Grid& list)
    {
        // Row 0 holds the headers, so the bidders start at row 1; column 0 is the user ID, the
        // first text given to AddItem.
        QStringList found;
        for (int row = 1; row < list.Rows(); ++row)
            found << list.TextMatrix(row, 0);
        return found;
    }

    bool armed = false;
    // Declared after `armed`, so it is destroyed before it. The hook reads that flag by reference
    // and must be removed while the flag still exists.
    FailureGuard held;
    QStringList shownAfter;
};

TEST_F(BlockedWindowOneBox, ASubmitTheDiskKeepsRefusingIsOneBoxAndStillReachesEBay)
{
    // The list is refused three times and told once: the box comes at the first save, then both
    // questions are answered with Yes, eBay accepts the list, and neither the save after that nor
    // the one at closing may bring a box.
    test::runOneBoxRow(pressedThenClosed(
        "the blocked list cannot be saved before, after or as the window closes", QStringLiteral("Submit"),
        "Error Saving Blocked Bidders", containing(QStringLiteral("The file _blockedbidders.dat could not be saved")),
        [](ScriptedDialogHost& host) {
            host.expectMessage("Confirm Update Blocked Bidder List", "Send Blocked Bidder List to eBay ?", MsgResult::Yes)
                .expectMessage("Re-Confirm Submit Blocked Bidderlist", containing(QStringLiteral("will replace your list")),
                               MsgResult::Yes)
                .expectMessage("Blocked Bidder List Updated", "Blocked Bidder List Update Successful!", MsgResult::Ok);
        }));
    held.reset();
    // eBay has the bidder although no file was ever written: a list that cannot be kept on disk
    // does not stop the Submit.
    EXPECT_EQ(sim->state().blockedBidders, QStringList{QStringLiteral("sniper_joe99")});
    EXPECT_FALSE(QFile::exists(blockedbidderspath()));
}

TEST_F(BlockedWindowOneBox, ADownloadTheDiskRefusesIsOneBoxAndTheWindowKeepsEBaysBidders)
{
    // eBay's list holds a bidder the window does not have, so the check below can tell adding from
    // replacing: sniper_joe99 stays and from_ebay comes after it.
    sim->updateState([](sim::SimState& w) { w.blockedBidders = {QStringLiteral("from_ebay")}; });
    // Starts as true, so that the false checked at the end must come from the download and not
    // from a default.
    settings().blockedlistdownloaded = true;
    OneBoxRow row = pressedThenClosed(
        "the blocked list and the settings cannot be saved after the download or as the window closes",
        QStringLiteral("Refresh"), "Retrieve Blocked List Failed",
        containing(QStringLiteral("Couldn't Retrieve Blocked Bidder List: The file _blockedbidders.dat could not be saved")),
        {});
    // The old script is copied into `first` before the field is overwritten; a lambda that called
    // row.asksFirst itself would call itself without end. The question is added here and not to
    // the dialogs after the box, because a download asks before it saves anything.
    row.asksFirst = [first = row.asksFirst](ScriptedDialogHost& host) {
        first(host);
        host.expectMessage("Confirm Retrieve Blocked List", "Download your Blocked Bidder List from eBay ?", MsgResult::Yes);
    };
    test::runOneBoxRow(row);
    held.reset();
    EXPECT_EQ(shownAfter, (QStringList{QStringLiteral("sniper_joe99"), QStringLiteral("from_ebay")}));
    EXPECT_FALSE(QFile::exists(blockedbidderspath()));
    EXPECT_FALSE(settings().blockedlistdownloaded);
}

// Sorting the list by a column's header adds or removes no bidder: the disk refusing it again as
// the window closes is the refusal Submit told, not a second one (the file's rows are sorted by
// date whenever it is read, so their order is no part of the list).
TEST_F(BlockedWindowOneBox, AListOnlySortedAfterASubmitTheDiskRefusedIsNotToldAgainAsTheWindowCloses)
{
    const OneBoxRow row{
        "the refused list sorted by its user IDs, then the window closed",
        {},
        [this](ScriptedDialogHost& host) {
            host.expectDialog(QStringLiteral("blockedbidderform"), [this](QDialog& d) {
                auto& form = dynamic_cast<blockedbidderform&>(d);
                // Added against the alphabet, zed before abe, so that sorting by user ID must
                // change the order.
                form.list().AddItem({QStringLiteral("zed_sniper"), QStringLiteral("Jan-02-2026"), QString()});
                form.list().AddItem({QStringLiteral("abe_sniper"), QStringLiteral("Jan-03-2026"), QString()});
                armed = true;
                form.Toolbar1_ButtonClick(QStringLiteral("Submit"));
                // Sends the signal a click on the first column's header would send, so the
                // window's own sorting runs without a mouse position to work out. It comes after
                // the refused Submit, so Close has the same bidders to save in another order.
                Q_EMIT d.findChild<GridView*>(QStringLiteral("blockedgrid"))->horizontalHeader()->sectionClicked(0);
                shownAfter = ids(form.list());
                form.Toolbar1_ButtonClick(QStringLiteral("Close"));
                return d.result();
            });
        },
        [this] {
            held = failingSavesOnceArmed(armed);
            return FailureGuard();
        },
        [] { showblockedbidders(); },
        "Error Saving Blocked Bidders",
        containing(QStringLiteral("The file _blockedbidders.dat could not be saved")),
        [](ScriptedDialogHost& host) {
            host.expectMessage("Confirm Update Blocked Bidder List", "Send Blocked Bidder List to eBay ?", MsgResult::No);
        }};
    test::runOneBoxRow(row);
    held.reset();
    // Without this check the test would also pass if the header did nothing, as the list would
    // then be the very one already refused.
    EXPECT_EQ(shownAfter, (QStringList{QStringLiteral("abe_sniper"), QStringLiteral("zed_sniper")})) << "the header sorted the list";
}

// The same list refused for another reason (the disk that was full is now read-only) is another
// failure: the seller, told the disk was full, would free it and still have no list saved.
TEST_F(BlockedWindowOneBox, TheSameListRefusedForAnotherReasonAsTheWindowClosesIsToldAgain)
{
    int error = 0;
    // Two error boxes are expected here, so the script is written out in full and run without a
    // row.
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("blockedbidderform"), [&error](QDialog& d) {
        auto& form = dynamic_cast<blockedbidderform&>(d);
        form.list().AddItem({QStringLiteral("sniper_joe99"), QStringLiteral("Jan-02-2026"), QString()});
        // The hook gives back whatever `error` holds at each step: 0 while the window opens,
        // ENOSPC during Submit and EROFS during Close. The list stays the same between the two, so
        // only the reason can make the second box appear.
        error = ENOSPC;
        form.Toolbar1_ButtonClick(QStringLiteral("Submit"));
        error = EROFS;
        form.Toolbar1_ButtonClick(QStringLiteral("Close"));
        return d.result();
    });
    host.expectMessage("Error Saving Blocked Bidders", containing(QStringLiteral("No space left on device")), MsgResult::Ok)
        .expectMessage("Confirm Update Blocked Bidder List", "Send Blocked Bidder List to eBay ?", MsgResult::No)
        .expectMessage("Error Saving Blocked Bidders", containing(QStringLiteral("Read-only file system")), MsgResult::Ok);
    // Made after `error` and `host`, so it goes first at the end of the test and the hook is
    // removed before the variable it reads.
    const FailureGuard failing =
        test::whileInForce([&error] { setSaveStepFailureForTests([&error](SaveStep) { return error; }); },
                           [] { setSaveStepFailureForTests({}); });
    showblockedbidders();
    // A box that did not come would leave its expectation waiting, so 0 shows that the second
    // refusal was told as well.
    EXPECT_EQ(host.pending(), 0);
}

// "Send Offers" of the second-chance window to the Nikon's underbidder, retrieved before.
class SendOffersOneBox : public secondchancekit::SecondChanceOnEBay
{
protected:
    void TearDown() override
    {
        // The window is destroyed before the base class takes down what it works on. Left to the
        // member's destructor, it would go only after TearDown had finished.
        form.reset();
        SecondChanceOnEBay::TearDown();
    }

    // Filled in the row's preparation and clicked in its command, so it has to be a member that
    // outlives both functions.
    std::unique_ptr<secondchanceform> form;
};

TEST_F(SendOffersOneBox, AnOffersJournalThatCannotBeWrittenIsTheOneBoxAndNoOfferIsMade)
{
    const OneBoxRow row{
        "the offers' journal cannot be written",
        [this] {
            // The sold record is selected and saved, and the bidders are retrieved, while the disk
            // still works; only the click on Command1 runs under the failure. Of the bidders
            // found, mid_century_max alone is selected, which gives the 1 in the question.
            endedAuction(fromgrid(), secondchancekit::kNikon, secondchancekit::kNikonTitle);
            selectAll(fromgrid());
            ASSERT_TRUE(savefolder(feedbackkit::kCurrent));
            form = std::make_unique<secondchanceform>();
            retrieve(*form);
            Grid& offers = form->offers();
            for (int row = 1; row < offers.Rows(); ++row)
                offers.setIsSelected(row, offers.text(row, offercol::UserID) == QLatin1String("mid_century_max"));
        },
        [](ScriptedDialogHost& host) {
            host.expectMessage("Confirm Send Offers", "Send Second Chance Offers to 1 Selected Users?", MsgResult::Yes);
        },
        [] { return test::failingSaves(SaveStep::Write); },
        [this] { QTest::mouseClick(button(*form, "Command1"), Qt::LeftButton); },
        "Error Sending Second Chance Offers",
        containing(QStringLiteral("The file _secondchance.dat could not be saved: the data could not be written")),
        {}};
    test::runOneBoxRow(row);
    // Holds the command to its order: the journal is written before an offer goes to eBay, so a
    // journal that fails must leave the simulator without offers.
    EXPECT_TRUE(sim->state().secondChanceOffers.empty()) << "no offer was made";
}

// "Send Email" of the invoice window through eBay's member mail, on the simulator.
class MemberMailOneBox : public letterkit::MemberLetterTest
{
protected:
    void TearDown() override
    {
        // The invoice window is global and goes first, while the simulator and the mail server of
        // the base fixture are still there.
        unloadinvoiceform();
        MemberLetterTest::TearDown();
    }
};

// eBay took the mail and its line cannot be added to the mail log: one box says both, where the
// log's box and then "Mail Sent" were shown.
TEST_F(MemberMailOneBox, AMailLogThatCannotBeWrittenIsOneBoxThatSaysTheMailWent)
{
    const OneBoxRow row{
        "the mail log cannot be written",
        [] {
            QDir().mkpath(QFileInfo(emaillogpath()).absolutePath());
            writeFileAtomically(emaillogpath(), "Mar-01-2024 10:00:00  ann  Earlier\r\n");
        },
        {},
        [] { return test::unreadable(emaillogpath()); },
        [] {
            // No question is scripted before the box, unlike for the letters through the seller's
            // own mail above: the command is expected to go straight to sending.
            invoiceform& form = letterkit::openInvoice();
            invoiceg().emailtype = QStringLiteral("Item Shipped");
            form.Toolbar1_ButtonClick(QStringLiteral("Send Email"));
        },
        "Error Writing eBay Mail Log",
        containing(QStringLiteral("Email sent to ") + buyer + QStringLiteral(" via eBay Mail System")),
        {}};
    test::runOneBoxRow(row);
    // Exactly one mail, so the failed log did not make the command send again. A fatal check,
    // because front() on an empty list would be undefined.
    ASSERT_EQ(mails().size(), 1u) << "the mail went";
    EXPECT_EQ(mails().front().to, buyer);
}

} // namespace
} // namespace bm::buyers_onebox_test
