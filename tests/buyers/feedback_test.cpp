/*
 * Drives the feedback selector and the feedback window through their widgets and checks the
 * choice, files, settings and grid rows that result. Most selector tests that make a choice go
 * through choose(), which runs choosefeedback() under a scripted host whose callback plays the
 * seller; others build the form directly. The fixture clears the Feedback folder and the random
 * setting so that each selector test starts from the default comments. The window test has no
 * fixture and works on shared state, so it sets the idle flag back and unloads the form itself.
 */
#include "buyerskit.h"

#include "buyers/feedbackcomments.h"
#include "buyers/ui/feedbackforms.h"
#include "core/globals.h"
#include "core/settings.h"
#include "support/scripteddialoghost.h"
#include "web/webglobals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace bm {
namespace {

using test::ScriptedDialogHost;
using test::TextMatch;

// The order counts: the list file is compared byte for byte, and the first entry is the one shown
// while no last comment is stored.
const QStringList kDefaults{QStringLiteral("Prompt Email & Payment! A+"),
                            QStringLiteral("Excellent eBayer. A Credit to the eBay Community! A+++")};

class FeedbackSelector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buyerskit::freshBuyerFolders();
        QDir(g().apppath + QStringLiteral("/Feedback")).removeRecursively();
        // A test below leaves this at 1, so it is reset to keep the tests independent of their
        // order.
        settings().randomfeedback = 0;
    }
    static QByteArray lastFile() { return storekit::fileBytes(feedbacklastcommentpath()); }
    // Shows the selector as the seller sees it; `seller` acts on it with real input.
    static std::optional<FeedbackChoice> choose(std::function<void(QDialog&)> seller)
    {
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("feedbackselectorform"), [&](QDialog& d) {
            d.show();
            // Mouse and key events are sent only once the window is really on screen.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            seller(d);
            // Read after the seller's action, so the host gives choosefeedback() the result with
            // which the dialog was closed.
            return d.result();
        });
        return choosefeedback();
    }
    static void typeComment(QDialog& d, const QString& text)
    {
        QComboBox* combo = d.findChild<QComboBox*>(QStringLiteral("Combo1"));
        // With everything selected, the typed text replaces the comment already shown instead of
        // being added to it.
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), text);
    }
    static void click(QDialog& d, const char* button)
    {
        QTest::mouseClick(d.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    }
};

TEST_F(FeedbackSelector, AMissingListIsMadeWithTheDefaultsAndTheLastPositiveCommentIsShown)
{
    feedbackselectorform first;
    EXPECT_EQ(first.comments(), kDefaults);
    EXPECT_EQ(first.findChild<QComboBox*>(QStringLiteral("Combo1"))->currentText(), kDefaults[0]);
    EXPECT_EQ(storekit::fileBytes(feedbackcommentspath()),
              QByteArray("Prompt Email & Payment! A+\r\nExcellent eBayer. A Credit to the eBay Community! A+++\r\n"));

    // Of these four lines the empty one and the blank one are dropped, while the blanks around
    // "spaced" are kept, which leaves two comments.
    storekit::writeBytes(feedbackcommentspath(), "  spaced  \r\n\r\n   \r\nsecond\r\n");
    // This comment is not in the list and must still be shown, with its quotes and without the
    // line end.
    storekit::writeBytes(feedbacklastcommentpath(), "Thanks & see you \"soon\"\r\n");
    feedbackselectorform second;
    EXPECT_EQ(second.comments(), (QStringList{"  spaced  ", "second"}));
    EXPECT_EQ(second.findChild<QComboBox*>(QStringLiteral("Combo1"))->currentText(),
              QStringLiteral("Thanks & see you \"soon\""));
}

TEST_F(FeedbackSelector, AddKeepsNewCommentsOfAtMost80CharactersAndRefusesTheListedOnes)
{
    const QString eighty(80, u'x');
    const QString eightyOne(81, u'y');
    ScriptedDialogHost host;
    // The six entries typed below raise these five messages in order. 81 characters are refused;
    // 80 with three blanks around them pass, as the blanks are trimmed before the length is
    // checked. The default is already listed, but its upper-case form is asked about because
    // letter case counts. "Not kept" is answered No, and the entry of blanks alone raises no
    // message.
    host.expectMessage("Comment Exceeds 80 Characters", "Feedback Comment too long !", MsgResult::Ok)
        .expectMessage("Confirm Add to Feedback Comments", QStringLiteral("Add \"") + eighty + QStringLiteral("\" to Feedback Comments List ?"),
                       MsgResult::Yes)
        .expectMessage("Comment Already in List", QStringLiteral("\"") + kDefaults[0] + QStringLiteral("\" Already in List"),
                       MsgResult::Ok)
        .expectMessage("Confirm Add to Feedback Comments", TextMatch(), MsgResult::Yes)
        .expectMessage("Confirm Add to Feedback Comments", TextMatch(), MsgResult::No);
    feedbackselectorform form;
    QComboBox* combo = form.findChild<QComboBox*>(QStringLiteral("Combo1"));
    for (const QString& typed : {eightyOne, QStringLiteral("  ") + eighty + QStringLiteral(" "), kDefaults[0],
                                 kDefaults[0].toUpper(), QStringLiteral("Not kept"), QStringLiteral("   ")}) {
        combo->setEditText(typed);
        form.Command1_Click();
    }
    const QStringList expected = kDefaults + QStringList{eighty, kDefaults[0].toUpper()};
    EXPECT_EQ(form.comments(), expected);
    // The file must agree with the form, so a confirmed comment is saved at once and a declined
    // one is not.
    EXPECT_EQ(loadcomments(), expected);
}

TEST_F(FeedbackSelector, DelOnAChosenEntryRemovesItAfterTheQuestion)
{
    ScriptedDialogHost host;
    host.expectMessage("Confirm Delete Feedback Text Item", QStringLiteral("Delete \"") + kDefaults[1] + QStringLiteral("\" ?"),
                       MsgResult::Yes);
    feedbackselectorform form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QComboBox* combo = form.findChild<QComboBox*>(QStringLiteral("Combo1"));
    combo->setCurrentIndex(1);
    // In a line edit this key normally erases a character; with a list entry chosen it asks about
    // deleting the whole entry.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
    EXPECT_EQ(form.comments(), QStringList{kDefaults[0]});
    EXPECT_EQ(loadcomments(), QStringList{kDefaults[0]});
}

TEST_F(FeedbackSelector, LeavingFeedbackTellsTheChoiceAndOnlyAPositiveCommentIsKeptAsTheLast)
{
    // The rows share one folder, so lastAfter is the state after all rows so far. The positive row
    // with a real comment stands last because the file would keep its text for any row after it.
    // The blank positive comment is returned untrimmed as three blanks, yet nothing is stored for
    // it.
    const struct {
        const char* option;
        const char* comment;
        const char* type;
        QByteArray lastAfter;
    } cases[] = {
        {"Option2", "Slow payer", "neutral", QByteArray()},
        {"Option3", "Never paid", "negative", QByteArray()},
        {"Option1", "   ", "positive", QByteArray()},
        {"Option1", "Great buyer & friend", "positive", "Great buyer & friend\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comment);
        const std::optional<FeedbackChoice> choice = choose([&](QDialog& d) {
            QTest::mouseClick(d.findChild<QRadioButton*>(QString::fromLatin1(c.option)), Qt::LeftButton);
            typeComment(d, QString::fromUtf8(c.comment));
            click(d, "Command2");
        });
        ASSERT_TRUE(choice.has_value());
        EXPECT_EQ(choice->type, QString::fromLatin1(c.type));
        EXPECT_EQ(choice->comment, QString::fromUtf8(c.comment));
        EXPECT_EQ(lastFile(), c.lastAfter);
    }
}

TEST_F(FeedbackSelector, TheRandomChoiceIsSavedAndATooLongCommentKeepsTheDialogOpen)
{
    const std::optional<FeedbackChoice> choice = choose([&](QDialog& d) {
        QCheckBox* random = d.findChild<QCheckBox*>(QStringLiteral("Check1"));
        // Aimed 8 pixels from the left edge at half height, to land on the box itself; the middle
        // of a wide check box can lie beyond its label, where a click does nothing.
        QTest::mouseClick(random, Qt::LeftButton, {}, QPoint(8, random->height() / 2));
        typeComment(d, QString(81, u'z'));
        {
            // A second host answers the message raised while the outer dialog is still open, and
            // its block ends before the comment is corrected.
            ScriptedDialogHost inner;
            inner.expectMessage("Comment Exceeds 80 Characters", TextMatch(), MsgResult::Ok);
            click(d, "Command2");
        }
        EXPECT_TRUE(d.isVisible());
        typeComment(d, QStringLiteral("ok"));
        click(d, "Command2");
    });
    ASSERT_TRUE(choice.has_value());
    EXPECT_TRUE(choice->randomize);
    // The whole list comes back with the choice, and the typed "ok" has not been added to it.
    EXPECT_EQ(choice->comments, kDefaults);
    EXPECT_EQ(settings().randomfeedback, 1);
}

TEST_F(FeedbackSelector, CancelAndTheCloseBoxBothCancel)
{
    EXPECT_FALSE(choose([](QDialog& d) { click(d, "Command3"); }).has_value());
    // The empty optional alone tells of the cancelling; the global flag stays unset.
    EXPECT_FALSE(g().dialogcancelled);
    EXPECT_FALSE(choose([](QDialog& d) { d.close(); }).has_value());
    EXPECT_FALSE(choose([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }).has_value());
    EXPECT_TRUE(lastFile().isEmpty());
}

TEST(FeedbackWindow, ItShowsTheEntriesByKeyAndStaysOpenWhileARunWrites)
{
    feedbackform& form = getfeedbackform();
    Grid& grid = form.grid();
    EXPECT_EQ(grid.Cols(), 13);
    EXPECT_EQ(grid.TextMatrix(0, 8), QStringLiteral("Comment"));
    // The Response column is present but has no width, so its text can be held without being seen.
    EXPECT_EQ(grid.ColWidth(grid.colIndexOf(u"Response")), Twips(0));
    EXPECT_EQ(grid.ColWidth(grid.colIndexOf(u"Comment")), Twips(2500));
    EXPECT_EQ(grid.ColDataTypeOf(grid.colIndexOf(u"Date")), ColDataType::Date);
    form.addentry({{QStringLiteral("UserID"), QStringLiteral("ann")}, {QStringLiteral("Old"), QStringLiteral("1")}});
    // Row 0 holds the headings, so the first entry lands in row 1.
    EXPECT_EQ(grid.text(1, u"UserID"), QStringLiteral("ann"));
    EXPECT_EQ(grid.text(1, u"Old"), QStringLiteral("1"));

    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Stands for a run still writing: the close is refused, and the heading and the entry both
    // stay, hence 2 rows.
    webg().feedbackidle = false;
    form.close();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(grid.Rows(), 2);
    // Once idle, the same close hides the window and removes the entries, leaving only the heading
    // row.
    webg().feedbackidle = true;
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(grid.Rows(), 1);
    // Closing only hid the form; this unloads it, so the form and grid references are not used
    // afterwards.
    unloadfeedbackform();
    EXPECT_FALSE(feedbackformloaded());
}

} // namespace
} // namespace bm
