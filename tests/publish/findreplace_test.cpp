/*
 * Checks replacing text in the saved listings of the selected inventory items, from the bare
 * replacement rule up to the dialog. The fixture writes listing files and an inventory that refers
 * to them. A test queues its dialog actions and message answers in a ScriptedDialogHost, calls
 * showfindreplaceform(), and then reads files and inventory back from disk. The queue has to be
 * filled before the form is shown, because the scripted clicks and the messages they cause run
 * inside that call.
 */
#include "inventory/inventorykit.h"
#include "core/windowstate.h"
#include "postingkit.h"

#include "platform/dialogs.h"
#include "publish/ui/findreplaceform.h"
#include "support/scripteddialoghost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace bm::findreplace_test {

using namespace inventory_test;
using test::ScriptedDialogHost;

TEST(FindReplaceRules, LetterCaseAndWholeWordsDecideWhatIsReplaced)
{
    struct Case {
        const char* text;
        const char* find;
        const char* replace;
        bool matchcase;
        bool wholewords;
        const char* result;
    };
    // Find and replace texts are taken literally: "a.b" does not match "axb", and "$1\" goes in as
    // typed. For whole words an underscore belongs to the word but a hyphen does not, and ü counts
    // as a letter, so "grünlich" is left alone. "aaa" with "aa" to "a" gives "aa": one pass from
    // the left, and what was put in is not searched again. An empty search text changes nothing.
    // Markup is not spared, so the class attribute changes too.
    const Case cases[] = {
        {"red hat, Red hat, redwood", "red", "blue", true, false, "blue hat, Red hat, bluewood"},
        {"red hat, Red hat, redwood", "red", "blue", false, false, "blue hat, blue hat, bluewood"},
        {"red hat, Red hat, redwood", "red", "blue", true, true, "blue hat, Red hat, redwood"},
        {"red hat, Red hat, redwood", "RED", "blue", false, true, "blue hat, blue hat, redwood"},
        {"<b class=\"red\">red</b>", "red", "blue", true, false, "<b class=\"blue\">blue</b>"},
        {"red_hat red-hat", "red", "blue", true, true, "red_hat blue-hat"},
        {"rot grün, grünlich", "grün", "blau", true, true, "rot blau, grünlich"},
        {"a.b axb", "a.b", "$1\\", true, true, "$1\\ axb"},
        {"aaa", "aa", "a", true, false, "aa"},
        {"nothing here", "red", "blue", true, false, "nothing here"},
        {"red", "", "blue", true, false, "red"},
    };
    for (const Case& c : cases) {
        const FindReplaceRule rule{QString::fromUtf8(c.find), QString::fromUtf8(c.replace), c.matchcase, c.wholewords};
        EXPECT_EQ(replaceoccurrences(QString::fromUtf8(c.text), rule), QString::fromUtf8(c.result))
            << c.text << " / " << c.find << " case " << c.matchcase << " words " << c.wholewords;
    }
}

// Four selected items: two listings, one missing, one damaged; a fifth not selected.
class FindReplace : public InventoryTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, as the listings and the inventory below are built on what
        // it prepares.
        InventoryTest::SetUp();
        // Cells are given as row, column and text. Row 0 is the title and row 1 the description,
        // while rows 17 and 18 are the ones the "PIC URL" and "Gallery Image" fields change. The
        // cap's listing has neither of the last two, which is why the test expects them empty
        // there.
        hatFile = writeListing({{0, 1, "red hat"}, {23, 2, "0"}, {1, 1, "<i>red</i> hat, Red trim"},
                                {17, 1, "http://pics/red.jpg"}, {18, 1, "red.jpg"}});
        capFile = writeListing({{0, 1, "Red cap"}, {23, 2, "9"}, {1, 1, "a red cap"}});
        otherFile = writeListing({{0, 1, "red scarf"}, {23, 2, "0"}, {1, 1, "red"}});
        // Named as a listing with this title would be, blanks as underscores, so the item finds
        // the file and then fails to read it. The clock gets no file at all.
        vaseFile = appFile(QStringLiteral("Post/Data/red_vase__0.dat"));
        writeBytes(vaseFile, QByteArray("not a listing"));
        Grid& inv = inventorygrid();
        addItem(inv, {{invcol::Item, "red hat"}, {invcol::Type, "Regular"}, {invcol::PostNumber, "1"}});
        addItem(inv, {{invcol::Item, "red clock"}, {invcol::Type, "Regular"}, {invcol::PostNumber, "2"}});
        addItem(inv, {{invcol::Item, "red vase"}, {invcol::Type, "Regular"}, {invcol::PostNumber, "3"}});
        addItem(inv, {{invcol::Item, "Red cap"}, {invcol::Type, "Fixed Price"}, {invcol::PostNumber, "4"}});
        addItem(inv, {{invcol::Item, "red scarf"}, {invcol::Type, "Regular"}, {invcol::PostNumber, "5"}});
        // Saved because the tests later load the inventory again to see what was really written.
        ASSERT_TRUE(saveinventorygrid());
        windowstate().workarea.show(WorkAreaGrid::Inventory);
        // Row 0 is the heading, so these are the first four items. The scarf in row 5 also
        // contains "red" and serves as the check that unselected items are left alone.
        inv.setSelectedRows({1, 2, 3, 4});
    }
    // Loads the file into a new grid, so a check sees what is on disk and not something still held
    // in memory.
    static std::unique_ptr<Grid> listing(const QString& path)
    {
        auto grid = std::make_unique<Grid>();
        initpostgrid(*grid);
        loadpostfile(*grid, path);
        return grid;
    }
    // Joins a column's cells with commas, heading excluded; blank cells remain countable, so
    // ",,,,5" means four empty ones and then 5.
    static QString column(QStringView key)
    {
        QStringList cells;
        for (int r = 1; r < inventorygrid().Rows(); ++r)
            cells << invcell(inventorygrid(), r, key);
        return cells.join(u',');
    }
    // One replacement through the dialog: the field chosen, the texts typed, the rules set, "Find &
    // Replace" pressed, and the dialog then closed with Cancel.
    static void expectReplacement(ScriptedDialogHost& host, const char* field, const char* find, const char* replace,
                                  bool matchcase, bool wholewords, MsgResult answer)
    {
        // The lambda copies its values because it runs only once the form is shown, after this
        // function has returned. The pointers it copies must still be valid then, which string
        // literals are.
        host.expectDialog(QStringLiteral("findreplaceform"), [=](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Find & Replace"));
            QComboBox* fields = d.findChild<QComboBox*>(QStringLiteral("Combo1"));
            // Title is the field the dialog starts with; a later test relies on this and does not
            // choose one.
            EXPECT_EQ(fields->currentText(), QStringLiteral("Title"));
            fields->setCurrentText(QString::fromUtf8(field));
            d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QString::fromUtf8(find));
            d.findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QString::fromUtf8(replace));
            d.findChild<QCheckBox*>(QStringLiteral("Check1"))->setChecked(matchcase);
            d.findChild<QCheckBox*>(QStringLiteral("Check2"))->setChecked(wholewords);
            d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
            EXPECT_EQ(d.result(), 0) << "the dialog stays open for the next replacement";
            d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
            return d.result();
        });
        // The messages come from the press of Command2, while the dialog is still open.
        host.expectMessage("Confirm Find & Replace", "Find and Replace Text in Selected Items ?", answer);
        // With any other answer nothing is replaced, so there is neither a list of failures nor a
        // closing message to expect.
        if (answer != MsgResult::Yes)
            return;
        // The clock and the vase fail in every confirmed run, whatever the field. An item whose
        // text merely has no match is not a failure, so the count stays at 2 of 4 even when the
        // cap is unchanged.
        host.expectMessage("Error Editing Inventory",
                           test::containing(QStringLiteral("could not be changed:\nred clock: no saved listing\nred vase: ")),
                           MsgResult::Ok);
        host.expectMessage("Find & Replace Complete", "Done!\n\n2 of 4 Selected Items could not be changed", MsgResult::Ok);
    }

    QString hatFile, capFile, otherFile, vaseFile;
};

TEST_F(FindReplace, EachFieldIsReplacedInTheSelectedListingsOnly)
{
    struct Case {
        const char* field;
        int row;
        const char* find;
        const char* replace;
        bool matchcase, wholewords;
        const char* hat; // the hat's cell after
        const char* cap;
    };
    // The rounds work on the same files and their order matters. The first turns only the
    // lower-case "red" blue; the second, ignoring case, finds just the "Red" that was left and
    // makes it green.
    const Case cases[] = {
        {"Description", 1, "red", "blue", true, false, "<i>blue</i> hat, Red trim", "a blue cap"},
        // On what the first replacement left.
        {"Description", 1, "RED", "green", false, true, "<i>blue</i> hat, green trim", "a blue cap"},
        {"PIC URL", 17, "red", "blue", true, false, "http://pics/blue.jpg", ""},
        {"Gallery Image", 18, ".jpg", ".png", true, false, "red.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Selected anew in each round, since the previous one ended by loading the inventory
        // again.
        inventorygrid().setSelectedRows({1, 2, 3, 4});
        const QByteArray other = readBytes(otherFile);
        ScriptedDialogHost host;
        expectReplacement(host, c.field, c.find, c.replace, c.matchcase, c.wholewords, MsgResult::Yes);
        showfindreplaceform();
        EXPECT_EQ(host.pending(), 0);
        EXPECT_EQ(listing(hatFile)->TextMatrix(c.row, 1), QString::fromUtf8(c.hat));
        EXPECT_EQ(listing(capFile)->TextMatrix(c.row, 1), QString::fromUtf8(c.cap));
        EXPECT_EQ(readBytes(otherFile), other) << "not selected";
        EXPECT_EQ(readBytes(vaseFile), QByteArray("not a listing"));
        // A missing listing is reported and must not be created by the attempt to change it.
        EXPECT_FALSE(QFile::exists(appFile(QStringLiteral("Post/Data/red_clock__0.dat"))));
        ASSERT_TRUE(loadinventorygrid());
        // The four selected items lose their number, even the two whose listing could not be
        // changed; the scarf keeps its own. Only the first round sees them cleared, as they stay
        // blank afterwards.
        EXPECT_EQ(column(invcol::PostNumber), QStringLiteral(",,,,5"));
        EXPECT_EQ(column(invcol::Item), QStringLiteral("red hat,red clock,red vase,Red cap,red scarf"));
    }
}

TEST_F(FindReplace, ATitleRenamesTheItemAndItsListingFile)
{
    // Kept for two checks: after No the file must be the same, and after the renaming the old file
    // must still hold these bytes.
    const QByteArray hat = readBytes(hatFile);
    ScriptedDialogHost host;
    // No changes nothing, not even the PostNumbers.
    expectReplacement(host, "Title", "red", "blue", true, false, MsgResult::No);
    showfindreplaceform();
    EXPECT_EQ(column(invcol::PostNumber), QStringLiteral("1,2,3,4,5"));
    EXPECT_EQ(readBytes(hatFile), hat);

    expectReplacement(host, "Title", "red", "blue", true, false, MsgResult::Yes);
    showfindreplaceform();
    EXPECT_EQ(host.pending(), 0);
    ASSERT_TRUE(loadinventorygrid());
    EXPECT_EQ(column(invcol::Item), QStringLiteral("blue hat,red clock,red vase,Red cap,red scarf"))
        << "letter case as typed; the missing and damaged listings keep their items' titles";
    // The file name follows the title, so the renamed item has its listing under a new name.
    const QString blueFile = appFile(QStringLiteral("Post/Data/blue_hat__0.dat"));
    ASSERT_TRUE(QFile::exists(blueFile));
    EXPECT_EQ(listing(blueFile)->TextMatrix(0, 1), QStringLiteral("blue hat"));
    EXPECT_EQ(readBytes(hatFile), hat) << "the old file stays";

    // A title another item of the same format has, or an empty one, is refused; the item keeps its
    // title and its listing.
    inventorygrid().setSelectedRows({4, 5});
    const QByteArray scarf = readBytes(otherFile);
    // Two replacements in one dialog, so the second also shows that a refusal leaves it usable.
    // The first would turn "red scarf" into "blue hat", now the title of row 1; the second would
    // leave "Red cap" empty. Each search text matches one of the two selected titles, hence 1 of 2
    // both times.
    host.expectDialog(QStringLiteral("findreplaceform"), [](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("red scarf"));
        d.findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("blue hat"));
        d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("Red cap"));
        d.findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QString());
        d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        d.reject();
        return d.result();
    });
    // Three messages for each press, in the order they appear: the question, the reason for the
    // refusal, the count.
    host.expectMessage("Confirm Find & Replace", "Find and Replace Text in Selected Items ?", MsgResult::Yes);
    host.expectMessage("Error Editing Inventory", test::containing(QStringLiteral("red scarf: another item has the title blue hat")),
                       MsgResult::Ok);
    host.expectMessage("Find & Replace Complete", "Done!\n\n1 of 2 Selected Items could not be changed", MsgResult::Ok);
    host.expectMessage("Confirm Find & Replace", "Find and Replace Text in Selected Items ?", MsgResult::Yes);
    host.expectMessage("Error Editing Inventory", test::containing(QStringLiteral("Red cap: the title would be empty")),
                       MsgResult::Ok);
    host.expectMessage("Find & Replace Complete", "Done!\n\n1 of 2 Selected Items could not be changed", MsgResult::Ok);
    showfindreplaceform();
    EXPECT_EQ(host.pending(), 0);
    // The refusal has to come before anything is written to the scarf's listing.
    EXPECT_EQ(readBytes(otherFile), scarf);
    ASSERT_TRUE(loadinventorygrid());
    EXPECT_EQ(column(invcol::Item), QStringLiteral("blue hat,red clock,red vase,Red cap,red scarf"));
}

} // namespace bm::findreplace_test
