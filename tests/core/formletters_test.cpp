/*
 * Follows form letters between strings and files, and from the status table into the letter
 * editor. The editor tests start from a fresh record store, to which their SetUp adds table rows.
 * No window opens: a test fills the showformletterform hook with a lambda that records what it is
 * given, calls editformletter, and compares the record with the rows.
 */
#include "core/formletters.h"

#include "core/hooks.h"
#include "core/statustable.h"
#include "storekit.h"
#include "support/scripteddialoghost.h"

#include <QFile>

#include <gtest/gtest.h>

namespace bm {
namespace {

class FormLetters : public ::testing::Test
{
protected:
    void SetUp() override { storekit::freshRecordStore(); }
};

TEST_F(FormLetters, BodiesRoundTripWithOneClosingCrLfOnDisk)
{
    // The body already ends in CR LF and the writer adds another, so the file ends in two. The
    // reader takes just one off again. The accented letter takes two bytes in the file, which
    // shows that the text is stored as UTF-8.
    const QString body = QStringLiteral("Dear <BUYER>,\r\nthank you for \u00e9 <LISTOFITEMS>\r\n");
    writeformletter(QStringLiteral("Thanks"), body);
    EXPECT_EQ(storekit::fileBytes(formletterpath(QStringLiteral("Thanks"))), body.toUtf8() + "\r\n");
    EXPECT_EQ(readformletter(QStringLiteral("Thanks")), body);

    // Read and written back, the file stays byte for byte the same, however often.
    const QByteArray before = storekit::fileBytes(formletterpath(QStringLiteral("Thanks")));
    // If the reader left the closing CR LF on, each pass would make the file two bytes longer.
    for (int i = 0; i < 3; ++i)
        writeformletter(QStringLiteral("Thanks"), readformletter(QStringLiteral("Thanks")));
    EXPECT_EQ(storekit::fileBytes(formletterpath(QStringLiteral("Thanks"))), before);
}

TEST_F(FormLetters, ABodyOfAnEarlierVersionIsReadAsWindowsTextAndWrittenBackAsUtf8)
{
    // The first file is not valid UTF-8, since byte 0x93 cannot start a character there. It has to
    // be read as Windows text, where 0x93 and 0x94 are curly quotes and 0x80 is the euro sign. The
    // second file is valid UTF-8 and must not be read that way.
    const struct { const char* name; QByteArray onDisk; QString body; } cases[] = {
        {"8-bit Windows text", QByteArray("Cher client,\r\nmerci \x93r\xe9gl\xe9\x94 \x80 12 \xa3\r\n"),
         QStringLiteral("Cher client,\r\nmerci \u201Cr\u00E9gl\u00E9\u201D \u20AC 12 \u00A3")},
        {"UTF-8", QByteArray("merci \xe2\x80\x9cr\xc3\xa9gl\xc3\xa9\xe2\x80\x9d \xe2\x82\xac\r\n"),
         QStringLiteral("merci \u201Cr\u00E9gl\u00E9\u201D \u20AC")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storekit::writeBytes(formletterpath(QStringLiteral("Old")), c.onDisk);
        EXPECT_EQ(readformletter(QStringLiteral("Old")), c.body);
        // The first save keeps every character.
        writeformletter(QStringLiteral("Old"), readformletter(QStringLiteral("Old")));
        EXPECT_EQ(storekit::fileBytes(formletterpath(QStringLiteral("Old"))), c.body.toUtf8() + "\r\n");
        // The file is UTF-8 by now, so the first case is read by the other decoding here and must
        // still give the same text.
        EXPECT_EQ(readformletter(QStringLiteral("Old")), c.body);
    }
}

TEST_F(FormLetters, MissingAndEmptyBodies)
{
    EXPECT_EQ(readformletter(QStringLiteral("Never Written")), QString());
    writeformletter(QStringLiteral("Never Written"), QString());
    EXPECT_FALSE(QFile::exists(formletterpath(QStringLiteral("Never Written"))));

    writeformletter(QStringLiteral("Kept"), QStringLiteral("old"));
    // Saving an empty body writes nothing, so it neither creates a file nor blanks an existing
    // one.
    writeformletter(QStringLiteral("Kept"), QString());
    EXPECT_EQ(readformletter(QStringLiteral("Kept")), QStringLiteral("old"));
}

TEST_F(FormLetters, TitlesMapToSafeFileNames)
{
    // The outer blanks go first, then the slash, the colon and the question mark each become an
    // underscore.
    EXPECT_EQ(formletterpath(QStringLiteral(" a/b:c? ")), g().apppath + QStringLiteral("/FormLetters/a_b_c_.txt"));
    writeformletter(QStringLiteral("Not Paid"), QStringLiteral("pay"));
    // Different titles can share one file: both of these lead to Not_Paid.txt.
    EXPECT_EQ(readformletter(QStringLiteral("Not_Paid")), QStringLiteral("pay"));
}

class FormLetterEditor : public FormLetters
{
protected:
    void SetUp() override
    {
        FormLetters::SetUp();
        // The first three cells are title, status and subject. The rows cover a title without a
        // status, a status without a title, blanks around both, and a status used twice.
        for (const QStringList& row : std::initializer_list<QStringList>{
                 {"Congratulatory", "Congratulations Sent", "You Won - <INVOICENUMBER>", "congrats"},
                 {"No Status", "", "plain", ""},
                 {"", "Check Deposited", "", "Check"},
                 {" Spaced ", "  Paid ", "s", ""},
                 {"Second", "Congratulations Sent", "again", ""}})
            brindgrid().AddItem(row);
    }
};

TEST_F(FormLetterEditor, OpensOnTheLetterWithItsStatusSelected)
{
    writeformletter(QStringLiteral("Congratulatory"), QStringLiteral("You won!"));
    QStringList titles;
    QStringList statuses;
    int selected = -2;
    QString body;
    QString subject;
    // A hook can be filled only once, so this one lambda serves all three calls below, each
    // overwriting the captured values.
    hooks().buyers.showformletterform.fill([&](const QStringList& t, const QStringList& s, const QString&, int index,
                                     const QString& b, const QString& sub) {
        titles = t;
        statuses = s;
        selected = index;
        body = b;
        subject = sub;
    });
    QString key = QStringLiteral("FL-Congratulatory");
    editformletter(key);
    EXPECT_EQ(key, QStringLiteral("Congratulatory"));
    EXPECT_EQ(titles, (QStringList{"Congratulatory", "No Status", " Spaced ", "Second"}));
    // Statuses are trimmed, and empty or repeated ones dropped. "Completed" and the empty entry
    // then close the list.
    EXPECT_EQ(statuses, (QStringList{"Congratulations Sent", "Check Deposited", "Paid", "Completed", ""}));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(body, QStringLiteral("You won!"));
    EXPECT_EQ(subject, QStringLiteral("You Won - <INVOICENUMBER>"));

    key = QStringLiteral("FL-No Status");
    editformletter(key);
    EXPECT_EQ(selected, statuses.size() - 1);    // the empty entry
    EXPECT_EQ(body, QString());

    key = QStringLiteral("FL- Spaced ");
    editformletter(key);
    EXPECT_EQ(selected, -1);                     // a status with blanks at its ends selects nothing
}

TEST_F(FormLetterEditor, CompletedIsOfferedOnceWhenATableRowCarriesIt)
{
    brindgrid().AddItem({"Done", "Completed", "", ""});
    QStringList statuses;
    hooks().buyers.showformletterform.fill([&](const QStringList&, const QStringList& s, const QString&, int, const QString&,
                                     const QString&) { statuses = s; });
    QString key = QStringLiteral("FL-Done");
    editformletter(key);
    EXPECT_EQ(statuses.count(QStringLiteral("Completed")), 1);
}

TEST_F(FormLetterEditor, TheMenuOpensTheFirstTrimmedTitleAndReportsOneWithBlanks)
{
    QString opened;
    hooks().buyers.showformletterform.fill([&](const QStringList&, const QStringList&, const QString& title, int,
                                     const QString&, const QString&) { opened = title; });
    QString key;
    // An empty key asks for the first letter in the table.
    editformletter(key);
    EXPECT_EQ(opened, QStringLiteral("Congratulatory"));

    // The rows move up after each removal, so removing row 0 three times takes away the first
    // three.
    brindgrid().RemoveItem(0);
    brindgrid().RemoveItem(0);
    brindgrid().RemoveItem(0);   // " Spaced " is now the first letter
    opened.clear();
    test::ScriptedDialogHost host;   // the main window shows what it answers
    key.clear();
    // The search uses the trimmed title "Spaced", but the cell holds " Spaced ". No row matches,
    // so a Failure comes back and the form is not shown.
    const std::optional<Failure> told = editformletter(key);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->title, QStringLiteral("Error Editing Formletter"));
    EXPECT_TRUE(told->text.contains(QStringLiteral("Spaced"))) << told->text.toStdString();
    EXPECT_EQ(opened, QString());
    EXPECT_EQ(key, QStringLiteral("Spaced"));   // the bare title, also when no row has it
}

} // namespace
} // namespace bm
