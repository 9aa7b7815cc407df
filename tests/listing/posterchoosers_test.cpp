/*
 * Drives the lists and dialogs that open from the poster's rows and checks what they write back
 * into the grid. A test sets the row's cells, clicks the row, works the list or dialog through its
 * widgets, and reads the cells again: column 1 has the text shown, column 2 the coded value.
 * Messages and dialogs are scripted on a ScriptedDialogHost before the click that raises them. The
 * test then waits until none is pending, since the cells are only final once the dialog has
 * closed.
 */
#include "posterwindow.h"

#include "listing/storecategories.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace bm::posterchoosers_test {

using test::ScriptedDialogHost;

// The poster with the listing editor's own choosers and dialogs behind its rows, worked with the
// mouse and the keyboard as the seller works them.
class PosterChoosers : public listing_test::PosterWithDialogsTest
{
protected:
    // Chooses by keys, counting from the item that is current when the list opens: `downs` presses
    // of Down, then Return, so 0 takes the preselected item. expectSelected is compared before a
    // key moves the selection.
    void pickWithKeys(int row, int downs, const char* expectSelected = nullptr)
    {
        pickFromList(row, [&](QListWidget& list) {
            if (expectSelected) {
                EXPECT_EQ(list.currentItem()->text(), QLatin1String(expectSelected));
            }
            for (int i = 0; i < downs; ++i)
                QTest::keyClick(&list, Qt::Key_Down);
            QTest::keyClick(&list, Qt::Key_Return);
        });
    }
};

TEST_F(PosterChoosers, TheSalesTaxListOpensOnTheRowsStateAndWritesTheOneChosen)
{
    // The state is matched with regard to case: "tx" is not found and opens on "none", as an empty
    // row does. "none" stands just before AL, so one Down from it gives "AL", and one Down from TX
    // gives "UT".
    const struct {
        const char* value;
        const char* selected;
        int downs;
        const char* after;
    } cases[] = {{"TX", "TX", 1, "UT"}, {"tx", "none", 0, "none"}, {"", "none", 1, "AL"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        postgrid().setTextMatrix(postrow::SalesTaxOption, 1, QLatin1String(c.value));
        pickWithKeys(postrow::SalesTaxOption, c.downs, c.selected);
        EXPECT_EQ(cell(postrow::SalesTaxOption), QLatin1String(c.after));
    }
}

TEST_F(PosterChoosers, TheStoreCategoryListOffersTheNamedLinesWithTheirNumbers)
{
    {
        // This host lives only for the message; the block ends it before the list is worked below.
        ScriptedDialogHost host;
        host.expectMessage("Store Categories Missing", "You need to download Store Categories", MsgResult::Ok);
        // Filled first, so that the emptying can be seen.
        postgrid().setTextMatrix(postrow::StoreCategory, 1, QStringLiteral("Old"));
        clickCell(postrow::StoreCategory);
        ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0; }, 5000));
        EXPECT_EQ(cell(postrow::StoreCategory), QString()) << "nothing to choose empties the row";
    }
    // The blank line is a category number without a name: it is not offered but still counts. One
    // Down from Pottery, number 1, lands on Cameras, which is second in the list but has number 3.
    ASSERT_TRUE(writestorecategories({QStringLiteral("Pottery"), QString(), QStringLiteral("Cameras")}));
    // A value that is no category makes the list open on Pottery, the first line.
    postgrid().setTextMatrix(postrow::StoreCategory2, 1, QStringLiteral("Not a category"));
    pickWithKeys(postrow::StoreCategory2, 1, "Pottery");
    EXPECT_EQ(cell(postrow::StoreCategory2), QStringLiteral("Cameras"));
    EXPECT_EQ(cell(postrow::StoreCategory2, 2), QStringLiteral("3")) << "its number, not its place in the list";
}

TEST_F(PosterChoosers, TheReturnPolicyAndAdvancedShippingRowsOpenTheirDialogs)
{
    postgrid().setTextMatrix(postrow::Quantity, 1, QStringLiteral("1"));
    postgrid().setTextMatrix(postrow::ShippingFirst, 1, QStringLiteral("5.00"));
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("advancedshippingform"), [](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("4.5"));
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        // The button click has already closed the dialog, so its own result is handed on as if a
        // user had ended it.
        return d.result();
    });
    clickCell(postrow::AdvancedShipping);
    ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0; }, 5000));
    // The typed 4.5 is written with two decimals, and the additional charge, which the script
    // leaves alone, comes out as .00.
    EXPECT_EQ(cell(postrow::AdvancedShipping, 2), QStringLiteral("&ShippingCostsSpecified=1&ShippingMethod1=7"
                                                                "&ShippingAndHandling1=4.50&AdditionalShippingAndHandl=.00"));
    EXPECT_EQ(cell(postrow::ShippingFirst), QString()) << "the flat charge gives way";
    host.expectDialog(QStringLiteral("returnpolicyform"), [](QDialog& d) {
        d.findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentText(QStringLiteral("30 Days"));
        d.findChild<QPlainTextEdit*>(QStringLiteral("Text1"))->setPlainText(QStringLiteral("Unused items only"));
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        return d.result();
    });
    clickCell(postrow::ReturnPolicy);
    ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0; }, 5000));
    EXPECT_EQ(cell(postrow::ReturnPolicy, 2), QStringLiteral("&attr2135_3803=32040&attr2135_3804=32036&attr2135_3805=32037"));
    EXPECT_EQ(cell(postrow::ReturnPolicy), QStringLiteral("Unused items only"));
}

TEST_F(PosterChoosers, TheRightButtonOnTheCategoryOpensItsItemSpecifics)
{
    // The file is found by the last part of the category path set below. A choice row gives a
    // label, an attribute name and then pairs of text and code, here Leica with 10 and Nikon with
    // 20; the Serial row gives a text field.
    listing_test::writeTable(appFile(QStringLiteral("Post/Item Specifics/Film Cameras.dat")),
                             {{"head"},
                              {"Maker", "attr_maker", "", "Leica", "10", "Nikon", "20", ""},
                              {},
                              {},
                              {},
                              {},
                              {},
                              {},
                              {},
                              {"Serial", "attr_t_serial"}});
    postgrid().setTextMatrix(postrow::Category, 1, QStringLiteral("Cameras & Photo\\Film Cameras"));
    postgrid().setTextMatrix(postrow::ItemSpecifics, 2, QStringLiteral("&attr_maker=20"));
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("ItemSpecificsForm"), [](QDialog& d) {
        auto* maker = d.findChild<QComboBox*>(QStringLiteral("Combo1_0"));
        EXPECT_EQ(maker->currentText(), QStringLiteral("Nikon")) << "the stored choice shows";
        maker->setCurrentIndex(1);
        // Qt emits activated only when a user chooses, not on setCurrentIndex, so the signal is
        // sent by hand. Index 1 is Leica, hence attr_maker=10 afterwards.
        Q_EMIT maker->activated(1);
        d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("A123"));
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        return d.result();
    });
    // The click is aimed by visualRect in viewport coordinates, so the cell has to be scrolled
    // into view first.
    grid().scrollTo(postgrid().index(postrow::Category, 1));
    QTest::mouseClick(grid().viewport(), Qt::RightButton, {}, grid().visualRect(postgrid().index(postrow::Category, 1)).center());
    ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0; }, 5000));
    EXPECT_EQ(cell(postrow::ItemSpecifics, 2), QStringLiteral("&attr_maker=10&attr_t_serial=A123"));
    postgrid().setTextMatrix(postrow::Category, 1, QStringLiteral("Books"));
    host.expectMessage("No Item Specifics Found", "Item Specifics Not Available for this Category", MsgResult::Ok);
    QTest::mouseClick(grid().viewport(), Qt::RightButton, {}, grid().visualRect(postgrid().index(postrow::Category, 1)).center());
    ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0; }, 5000));
    // A category without specifics only brings the message; what was stored before stays.
    EXPECT_EQ(cell(postrow::ItemSpecifics, 2), QStringLiteral("&attr_maker=10&attr_t_serial=A123"));
}

} // namespace bm::posterchoosers_test
