/*
 * Drives the retrieval of a store's categories against the simulated eBay and checks its outcome
 * in the message boxes, in the bytes of the categories' file and in what the chooser offers
 * afterwards. The tests set up the simulator's list and script the dialog answers before they call
 * the retrieval, since both must be waiting when it asks. The file joins the two halves: a
 * category's number is its line there, counted from 1, so the chooser can give back "Maps|5" for a
 * name on the fifth line. When a retrieval fails, the old file must stand byte for byte.
 */
#include "storecategorykit.h"

#include "listing/listingglobals.h"
#include "listing/ui/postform.h"
#include "listing/storecategories.h"
#include "listing/ui/storecatform.h"

#include "support/unreadablefile.h"

namespace bm::storecategoryretrieval_test {

using test::ScriptedDialogHost;

class StoreCategoryRetrieval : public listing_test::StoreCategoryTest
{
};

TEST_F(StoreCategoryRetrieval, WritesTheStoresCategoriesByNumberWhateverThePageOrder)
{
    categories({{3, QStringLiteral("Vintage Cameras")}, {1, QStringLiteral("Pottery & China")}, {5, QStringLiteral("Maps")},
                {1, QStringLiteral("Later Name")}});
    ScriptedDialogHost host;
    host.expectMessage("Store Categories Required", "Retrieve your eBay Store Categories ?", MsgResult::Yes);
    host.expectMessage("eBay Store Categories", "Store Categories Retrieved", MsgResult::Ok);
    g().dialogcancelled = true; // left over from an earlier dialog: the retrieval starts afresh
    retrievestorecategories();
    EXPECT_EQ(file(), QByteArray("Pottery & China\r\n\r\nVintage Cameras\r\n\r\nMaps\r\n"));
    EXPECT_FALSE(webg().postinginprogress);
    // The session id carries a "+" and a "/": the page answered only because it arrived encoded.
    EXPECT_TRUE(QFile::exists(g().apppath + QStringLiteral("/Troubleshooting/ebaystorecats.htm")));
    // Index 2 is the third filled name, yet the result must say 5: the number comes from the line
    // in the file, not from the position in the combo box, which leaves the two blank lines out.
    ScriptedDialogHost chooser;
    chooser.expectDialog(QStringLiteral("storecatform"), [](QDialog& d) {
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("Combo1"))->count(), 3);
        d.findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(2);
        d.accept();
        return d.result();
    });
    EXPECT_EQ(choosestorecategory(), QStringLiteral("Maps|5"));
}

TEST_F(StoreCategoryRetrieval, TheDemoSellersStoreHasItsOwnCategoriesOnly)
{
    sim->loadScenario(QStringLiteral("demo"));
    // SetUp took the sign-in from the state before the scenario was loaded, so the seller and
    // password are read again from the new one.
    const sim::World w = sim->state();
    settings().ebayuserid = w.sellerid;
    settings().ebaypassword = w.password;
    ScriptedDialogHost host;
    host.expectMessage("Store Categories Required", test::TextMatch(), MsgResult::Yes);
    host.expectMessage("eBay Store Categories", "Store Categories Retrieved", MsgResult::Ok);
    retrievestorecategories();
    // The blank fourth line means this store has no category 4: "Books, Maps & Charts" is number 5
    // and "Other Items" number 6.
    EXPECT_EQ(file(), QByteArray("Pottery & China\r\nMaritime Collectibles\r\nVintage Cameras\r\n\r\nBooks, Maps & "
                                 "Charts\r\nOther Items\r\n"));
}

TEST_F(StoreCategoryRetrieval, APageItCannotTakeLeavesTheOldFileAndSaysSo)
{
    // A known old file makes a stray write visible: had a failing retrieval emptied or replaced
    // it, the bytes would no longer read "Kept".
    writestorecategories({QStringLiteral("Kept")});
    struct Case {
        const char* name;
        std::vector<std::pair<int, QString>> list;
        const char* message;
    };
    // Numbers 1 to 31 go one past the limit of 30. The next case has just two categories but one
    // numbered 45, so the number is checked apart from the count, and the message names it.
    std::vector<std::pair<int, QString>> many;
    for (int i = 1; i <= 31; ++i)
        many.push_back({i, QStringLiteral("Category %1").arg(i)});
    const Case cases[] = {
        {"more than 30", many, "more than 30"},
        {"a number beyond 30", {{1, QStringLiteral("A")}, {45, QStringLiteral("B")}}, "store category 45"},
        {"no categories", {}, "Could not retrieve Store Categories"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        categories(c.list);
        ScriptedDialogHost host;
        host.expectMessage("Store Categories Required", test::TextMatch(), MsgResult::Yes);
        host.expectMessage("eBay Store Categories", test::containing(QLatin1String(c.message)), MsgResult::Ok);
        retrievestorecategories();
        EXPECT_EQ(file(), QByteArray("Kept\r\n"));
    }
    for (const webtest::BrokenPage& broken : webtest::kBrokenPages) {
        SCOPED_TRACE(broken.name);
        // The list itself is good here, so a failure can come from the broken page alone.
        // Afterwards the posting flag must be down and the poster's grid enabled again, or the
        // seller could not go on working after the message.
        categories({{1, QStringLiteral("A")}});
        sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/storecategories"), broken.mode);
        ScriptedDialogHost host;
        host.expectMessage("Store Categories Required", test::TextMatch(), MsgResult::Yes);
        host.expectMessage("eBay Store Categories", test::containing(QStringLiteral("Could not retrieve Store Categories")),
                           MsgResult::Ok);
        retrievestorecategories();
        EXPECT_EQ(file(), QByteArray("Kept\r\n"));
        EXPECT_FALSE(webg().postinginprogress);
        ASSERT_NE(postformloaded(), nullptr);
        EXPECT_TRUE(postformloaded()->findChild<QWidget*>(QStringLiteral("postgrid"))->isEnabled());
    }
    // The page works again before the answer is No, so a retrieval that went ahead regardless
    // would succeed, add a request and put "A" in place of "Kept".
    sim->setFailure(sim::Site::Ebay, QStringLiteral("/ws/storecategories"), sim::PageMode::Normal);
    const int requests = static_cast<int>(sim->requests().size());
    ScriptedDialogHost host;
    host.expectMessage("Store Categories Required", test::TextMatch(), MsgResult::No);
    retrievestorecategories();
    EXPECT_EQ(static_cast<int>(sim->requests().size()), requests) << "No asks eBay nothing";
    EXPECT_EQ(file(), QByteArray("Kept\r\n"));
}

TEST_F(StoreCategoryRetrieval, NamesKeepTheirOddCharactersAndNumbersBeyondNineFindTheirOwnLines)
{
    // eBay numbers a store's categories 1 to 30: 10, 11 and 12 are not 1, and a name is what the page
    // shows, entities read, blanks and all.
    categories({{12, QStringLiteral("Twelve")},
                {1, QStringLiteral("Tom & Jerry's <Toys>")},
                {10, QStringLiteral("Caf\u00e9 Cr\u00e8me \u263a")},
                {11, QStringLiteral("Quote \" and >arrow")},
                {2, QStringLiteral("  Spaced  out  ")}});
    ScriptedDialogHost host;
    host.expectMessage("Store Categories Required", test::TextMatch(), MsgResult::Yes);
    host.expectMessage("eBay Store Categories", "Store Categories Retrieved", MsgResult::Ok);
    retrievestorecategories();
    const std::optional<QStringList> lines = readstorecategories();
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 12);
    EXPECT_EQ(lines->at(0), QStringLiteral("Tom & Jerry's <Toys>"));
    // Blanks are collapsed before comparing, so this line settles the words and their order but
    // not how many blanks the page's reader keeps.
    EXPECT_EQ(lines->at(1).simplified(), QStringLiteral("Spaced out"));
    for (int n = 3; n <= 9; ++n)
        EXPECT_EQ(lines->at(n - 1), QString()) << n;
    EXPECT_EQ(lines->at(9), QStringLiteral("Caf\u00e9 Cr\u00e8me \u263a"));
    EXPECT_EQ(lines->at(10), QStringLiteral("Quote \" and >arrow"));
    EXPECT_EQ(lines->at(11), QStringLiteral("Twelve"));
    ScriptedDialogHost chooser;
    chooser.expectDialog(QStringLiteral("storecatform"), [](QDialog& d) {
        auto* combo = d.findChild<QComboBox*>(QStringLiteral("Combo1"));
        EXPECT_EQ(combo->count(), 5) << "the empty lines are not offered";
        // Index 3 is the fourth filled name, after numbers 1, 2 and 10, so the choice must come
        // back as 11.
        combo->setCurrentIndex(3);
        d.accept();
        return d.result();
    });
    EXPECT_EQ(choosestorecategory(), QStringLiteral("Quote \" and >arrow|11"));
}

// A list that cannot be read is no list to the choosers, which send the seller to Download; the
// download is eBay's whole list, nothing of the old file goes into it, so it takes the old file's
// place rather than refusing the one way out the seller was given.
TEST_F(StoreCategoryRetrieval, AListThatCannotBeReadIsReplacedByTheDownloadTheChoosersAskFor)
{
    ASSERT_TRUE(writestorecategories({QStringLiteral("Old")}));
    categories({{1, QStringLiteral("Pottery")}});
    {
        test::UnreadableFile unreadable(storecatsfile());
        ScriptedDialogHost host;
        host.expectMessage("Store Categories Missing", "You need to Download your eBay Store Categories First!",
                           MsgResult::Ok);
        EXPECT_EQ(choosestorecategory(), QString());
        host.expectMessage("Store Categories Required", test::TextMatch(), MsgResult::Yes);
        host.expectMessage("eBay Store Categories", "Store Categories Retrieved", MsgResult::Ok);
        retrievestorecategories();
        EXPECT_EQ(host.pending(), 0);
    }
    EXPECT_EQ(file(), QByteArray("Pottery\r\n"));
}

} // namespace bm::storecategoryretrieval_test
