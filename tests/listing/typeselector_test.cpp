/*
 * Checks the auction type dialog as its caller meets it: preset() ticks a choice, chosentype()
 * reads it back, and the global cancel flag tells whether the dialog was dismissed. Ok leaves the
 * form hidden but alive with the flag untouched, so a caller has to read the choice before the
 * form is destroyed, which raises the flag as well.
 */
#include "posterwindow.h"

#include "core/globals.h"
#include "listing/ui/auctiontypeselectorform.h"

#include <QGroupBox>

namespace bm::typeselector_test {

TEST(TypeSelector, ShowsItsThreeChoicesAndOpensOnTheCurrentType)
{
    auctiontypeselectorform selector;
    EXPECT_EQ(selector.windowTitle(), QStringLiteral("Auction Type"));
    EXPECT_EQ(test::control<QGroupBox>(selector, "Frame1").title(), QStringLiteral("Select Auction Type"));
    EXPECT_EQ(test::control<QRadioButton>(selector, "Option1").text(), QStringLiteral("Regular Auction"));
    EXPECT_EQ(test::control<QRadioButton>(selector, "Option2").text(), QStringLiteral("eBay Store Item"));
    EXPECT_EQ(test::control<QRadioButton>(selector, "Option3").text(), QStringLiteral("Fixed Price Item"));
    EXPECT_EQ(test::control<QPushButton>(selector, "Command1").text(), QStringLiteral("&Ok"));
    EXPECT_EQ(test::control<QPushButton>(selector, "Command2").text(), QStringLiteral("&Cancel"));
    // An empty type and an unknown one such as "Dutch" fall back to the first choice, and
    // chosentype() then answers "Regular" rather than the text that was given.
    const struct {
        const char* current;
        const char* ticked;
        const char* chosen;
    } cases[] = {
        {"Store", "Option2", "Store"},
        {"Fixed Price", "Option3", "Fixed Price"},
        {"Regular", "Option1", "Regular"},
        {"", "Option1", "Regular"},
        {"Dutch", "Option1", "Regular"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        selector.preset(QString::fromUtf8(c.current));
        EXPECT_TRUE(test::control<QRadioButton>(selector, c.ticked).isChecked());
        EXPECT_EQ(selector.chosentype(), QString::fromUtf8(c.chosen));
    }
}

TEST(TypeSelector, OkHidesItCancelAndTheCloseBoxUnloadItAndEveryUnloadingSetsTheCancelFlag)
{
    {
        // The inner block sets the moment of destruction, so the flag can be seen down after Ok
        // and up once the selector is gone.
        auctiontypeselectorform selector;
        selector.show();
        g().dialogcancelled = false;
        QTest::mouseClick(&test::control<QPushButton>(selector, "Command1"), Qt::LeftButton);
        EXPECT_FALSE(selector.isVisible());
        EXPECT_EQ(selector.result(), QDialog::Accepted);
        EXPECT_FALSE(g().dialogcancelled) << "the caller reads the choice now";
    }
    EXPECT_TRUE(g().dialogcancelled) << "and its unloading sets the flag";
    for (const bool closeBox : {false, true}) {
        auctiontypeselectorform selector;
        selector.show();
        // The flag is still up from the form unloaded before, so it is lowered first; otherwise
        // the check after closing would prove nothing.
        g().dialogcancelled = false;
        if (closeBox)
            selector.close();
        else
            QTest::mouseClick(&test::control<QPushButton>(selector, "Command2"), Qt::LeftButton);
        EXPECT_TRUE(g().dialogcancelled) << closeBox;
        EXPECT_EQ(selector.result(), QDialog::Rejected);
    }
}

TEST(TypeSelector, TheTabOrderGoesDownTheChoicesToTheButtons)
{
    auctiontypeselectorform selector;
    QWidget* at = &test::control<QRadioButton>(selector, "Option1");
    // The chain visits Option3 before Option2, so the order follows neither the names' numbers nor
    // the order of the cases above.
    for (const char* next : {"Option3", "Option2", "Command1", "Command2"}) {
        at = at->nextInFocusChain();
        EXPECT_EQ(at->objectName(), QString::fromLatin1(next));
    }
}

} // namespace bm::typeselector_test
