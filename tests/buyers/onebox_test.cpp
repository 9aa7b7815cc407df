#include "feedbackkit.h"
#include "letterkit.h"

#include "support/filesizelimit.h"
#include "support/onebox.h"
#include "support/scripteddialoghost.h"
#include "support/smtpserver.h"

#include "buyers/sentletters.h"
#include "buyers/ui/emailsetupform.h"
#include "buyers/ui/leavefeedback.h"
#include "invoice/invoiceglobals.h"
#include "invoice/ui/invoiceform.h"
#include "platform/tablefile.h"
#include "support/controls.h"

#include <QLineEdit>
#include <QPushButton>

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

FailureGuard nothingMore()
{
    return FailureGuard();
}

// Every save (appends of journals too) fails from the moment `armed` is set: the command saves
// things of its own before the step under test (the feedback comments and journal, the settings as
// its window opens).
FailureGuard failingSavesOnceArmed(const bool& armed)
{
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
        ASSERT_TRUE(server.startError().isEmpty()) << server.startError().toStdString();
        letterkit::readyForLetters(server.port());
    }
    void TearDown() override
    {
        setSentLetterProbeForTests({});
        unloadinvoiceform();
    }
    void send()
    {
        invoiceform& form = letterkit::openInvoice();
        if (!recipient.isEmpty())
            test::control<QLineEdit>(form, "Text4").setText(recipient);
        invoiceg().emailtype = QStringLiteral("Item Shipped");
        form.Toolbar1_ButtonClick(QStringLiteral("Send Email"));
    }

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
                         setSentLetterProbeForTests([](const SentLetter& letter) {
                             if (letter.state == EffectState::Sent)
                                 throw TableFileError(TableFileError::Kind::Unwritable, sentletterspath(),
                                                      QStringLiteral("the disk is full"));
                         });
                     },
                     [] { setSentLetterProbeForTests({}); });
             },
             command, "Error Recording Letter",
             containing(QStringLiteral("the disk is full. The letter was not sent.")), {}},
        };
    }

    test::LocalSmtpServer server;
    QString recipient;
};

TEST_P(SendEmailOneBox, OneFailureShowsOneBox)
{
    const std::vector<OneBoxRow> table = rows();
    ASSERT_LT(GetParam(), static_cast<int>(table.size()));
    test::runOneBoxRow(table[static_cast<size_t>(GetParam())]);
    EXPECT_TRUE(server.messages().empty()) << "no letter left";
}

std::string sendRowName(const ::testing::TestParamInfo<int>& row)
{
    static const char* const names[] = {"ServerRefusesTheBuyer", "JournalCannotBeWritten", "MayLeaveCannotBeRecorded"};
    return names[row.param];
}

INSTANTIATE_TEST_SUITE_P(Rows, SendEmailOneBox, ::testing::Range(0, 3), sendRowName);

// "Leave Feedback" for the rows selected in the shown folder.
class LeaveFeedbackOneBox : public feedbackkit::FeedbackOnEBay
{
};

TEST_F(LeaveFeedbackOneBox, TheFolderThatCannotBeSavedAfterTheFeedbackWasLeftIsTheOneBox)
{
    const OneBoxRow row{
        "the shown folder's save fails after feedback was left",
        [] {
            storekit::addRecord(fromgrid(), {{"Item #", "110245770201"}, {"UserID", "camera_doc"}, {"Key", "1"}});
            storekit::addRecord(fromgrid(), {{"Item #", "110245770202"}, {"UserID", "vintagevault77"}, {"Key", "2"}});
            ASSERT_TRUE(savefolder(feedbackkit::kCurrent));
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
    letterkit::readyForLetters(0);
    settings().emailsetupdone = false;
    bool stillOpen = false;
    bool armed = false;
    const OneBoxRow row{"the mail settings cannot be saved",
                        {},
                        [&stillOpen, &armed](ScriptedDialogHost& host) {
                            host.expectDialog(QStringLiteral("emailsetupform"), [&stillOpen, &armed](QDialog& d) {
                                armed = true;
                                test::control<QPushButton>(d, "Command2").click();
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

} // namespace
} // namespace bm::buyers_onebox_test
