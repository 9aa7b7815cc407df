#include "inventory/inventorykit.h"
#include "core/windowstate.h"
#include "postingkit.h"

#include "platform/dialogs.h"
#include "publish/findreplace.h"
#include "support/scripteddialoghost.h"
#include "publish/ui/findreplaceform.h"

#include <QFile>

#include <memory>

// Find and replace at the edges: text ends, punctuation, characters that mean something to a
// pattern, a replacement holding what it replaces, letters beyond ASCII, and titles whose new file
// name another item's title already makes.
namespace bm::findreplaceedges_test {

using namespace inventory_test;
using test::ScriptedDialogHost;

TEST(FindReplaceEdges, EveryRuleHoldsAtTextEndsPunctuationAndPatternCharacters)
{
    struct Case {
        const char* text;
        const char* find;
        const char* replace;
        bool matchcase;
        bool wholewords;
        const char* result;
    };
    const Case cases[] = {
        // Text ends and punctuation around a whole word.
        {"red", "red", "blue", true, true, "blue"},
        {"red.", "red", "blue", true, true, "blue."},
        {"(red),red;red!", "red", "blue", true, true, "(blue),blue;blue!"},
        {"red's <b>red</b>", "red", "blue", true, true, "blue's <b>blue</b>"},
        {"redred red", "red", "blue", true, true, "redred blue"},
        {"15 5 5th 5", "5", "five", true, true, "15 five 5th five"},
        // Characters a pattern would read are found as they are, in both rules.
        {"cost $5.00 or $5x00", "$5.00", "5 dollars", true, false, "cost 5 dollars or $5x00"},
        {"cost $5.00 or $5x00", "$5.00", "5 dollars", true, true, "cost 5 dollars or $5x00"},
        {"a*b a.b (a) [a] \\d", "(a)", "\\1$0", true, false, "a*b a.b \\1$0 [a] \\d"},
        {"a*b a.b (a) [a] \\d", "\\d", "$&", true, true, "a*b a.b (a) [a] $&"},
        {"x^y|z", "^y|", "-", true, false, "x-z"},
        {"?+{2}", "+{2}", ".*", false, true, "?.*"},
        // A replacement that holds the text found is not found again.
        {"aaa", "a", "aa", true, false, "aaaaaa"},
        {"red hat", "red", "red red", true, true, "red red hat"},
        {"Red hat", "red", "RED red", false, false, "RED red hat"},
        // Letters beyond ASCII, their case ignored or kept.
        {"ЗЕЛЁНЫЙ зелёный", "зелёный", "синий", false, true, "синий синий"},
        {"ЗЕЛЁНЫЙ зелёный", "зелёный", "синий", true, true, "ЗЕЛЁНЫЙ синий"},
        {"Äpfel äpfel Äpfelmus", "äpfel", "Birnen", false, true, "Birnen Birnen Äpfelmus"},
        {"花瓶と花瓶", "花瓶", "壺", true, false, "壺と壺"},
        {"🙂red🙂", "red", "blue", true, true, "🙂blue🙂"},
        // Blanks are part of the text to find; an empty one finds nothing in any rule.
        {"a red  hat", " red ", "-", true, false, "a- hat"},
        {"red", "", "blue", false, true, "red"},
        // Line breaks and markup in a description.
        {"<p class=\"red\">\r\nred\r\n</p>", "\r\n", "<br>", true, false, "<p class=\"red\"><br>red<br></p>"},
        {"<p class=\"red\">red</p>", "red", "blue", true, true, "<p class=\"blue\">blue</p>"},
    };
    for (const Case& c : cases) {
        const FindReplaceRule rule{QString::fromUtf8(c.find), QString::fromUtf8(c.replace), c.matchcase, c.wholewords};
        EXPECT_EQ(replaceoccurrences(QString::fromUtf8(c.text), rule), QString::fromUtf8(c.result))
            << c.text << " / " << c.find << " case " << c.matchcase << " words " << c.wholewords;
    }
}

class FindReplaceTitles : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        windowstate().workarea.show(WorkAreaGrid::Inventory);
    }
    static QString items()
    {
        QStringList cells;
        for (int r = 1; r < inventorygrid().Rows(); ++r)
            cells << invcell(inventorygrid(), r, invcol::Item);
        return cells.join(u',');
    }
    static void replaceTitles(const char* find, const char* replace, const QString& failures)
    {
        ScriptedDialogHost host;
        host.expectMessage("Confirm Find & Replace", "Find and Replace Text in Selected Items ?", MsgResult::Yes);
        if (!failures.isEmpty())
            host.expectMessage("Error Editing Inventory", test::containing(failures), MsgResult::Ok);
        host.expectMessage("Find & Replace Complete",
                           failures.isEmpty() ? test::TextMatch("Done!")
                                              : test::containing(QStringLiteral("Done!\n\n1 of ")),
                           MsgResult::Ok);
        findreplaceselected(QStringLiteral("Title"),
                            {QString::fromUtf8(find), QString::fromUtf8(replace), false, false});
        EXPECT_EQ(host.pending(), 0);
    }
};

// A new title whose file is another item's (the same name but for letter case or a character the
// safe-file-name rule replaces) is refused, that file left whole; a title changed only in its letter
// case stays one item with one file; two selected items that would meet in one title: the second is
// refused.
TEST_F(FindReplaceTitles, ANewTitleNeverTakesAnotherItemsFile)
{
    const QString slash = writeListing({{0, 1, "blue/hat"}, {23, 2, "0"}, {1, 1, "the blue one"}});
    const QString red = writeListing({{0, 1, "red_hat"}, {23, 2, "0"}, {1, 1, "the red one"}});
    const QString cap = writeListing({{0, 1, "Cap"}, {23, 2, "0"}, {1, 1, "a cap"}});
    const QString capx = writeListing({{0, 1, "Capx"}, {23, 2, "0"}, {1, 1, "a capx"}});
    const QByteArray slashBytes = readBytes(slash);
    const QByteArray capBytes = readBytes(cap);
    Grid& inv = inventorygrid();
    addItem(inv, {{invcol::Item, "blue/hat"}, {invcol::Type, "Regular"}});
    addItem(inv, {{invcol::Item, "red_hat"}, {invcol::Type, "Dutch"}});
    addItem(inv, {{invcol::Item, "Cap"}, {invcol::Type, "Regular"}});
    addItem(inv, {{invcol::Item, "Capx"}, {invcol::Type, "Regular"}});
    ASSERT_TRUE(saveinventorygrid());

    // "red_hat" would be "blue_hat", the file of "blue/hat" (a Regular: the same code as a Dutch).
    inv.setSelectedRows({2});
    replaceTitles("red", "blue", QStringLiteral("red_hat: another item has the title blue_hat"));
    EXPECT_EQ(readBytes(slash), slashBytes);
    EXPECT_TRUE(QFile::exists(red));

    // "Capx" would be "Cap"; "Cap" stays "Cap" but for its letter case.
    inv.setSelectedRows({3, 4});
    replaceTitles("x", "", QStringLiteral("Capx: another item has the title Cap"));
    EXPECT_EQ(readBytes(cap), capBytes);
    replaceTitles("cap", "CAP", QString());
    ASSERT_TRUE(loadinventorygrid());
    EXPECT_EQ(items(), QStringLiteral("blue/hat,red_hat,CAP,CAPx"));
    Grid capped;
    initpostgrid(capped);
    loadpostfile(capped, inventorylistingpath(QStringLiteral("CAP"), QStringLiteral("Regular")));
    EXPECT_EQ(capped.TextMatrix(0, 1), QStringLiteral("CAP"));
    EXPECT_EQ(capped.TextMatrix(1, 1), QStringLiteral("a cap"));
    loadpostfile(capped, inventorylistingpath(QStringLiteral("CAPx"), QStringLiteral("Regular")));
    EXPECT_EQ(capped.TextMatrix(1, 1), QStringLiteral("a capx"));
    Q_UNUSED(capx);
}

} // namespace bm::findreplaceedges_test
