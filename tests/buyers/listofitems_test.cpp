/*
 * Checks how the template line and description width for the list of items are edited, kept in the
 * globals and written to Config/_listofitems.cfg. The width rule is tested as a plain function;
 * the rest drives the dialog through a ScriptedDialogHost, which must be told of the dialog and
 * its message boxes before showlistofitemsform() runs. Typed text goes from the boxes into the
 * globals and, once confirmed, into the file. SetUp gives the globals known values and removes the
 * file.
 */
#include "buyerskit.h"

#include "buyers/ui/listofitemsform.h"
#include "core/appfolders.h"
#include "core/globals.h"
#include "support/scripteddialoghost.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace bm {
namespace {

using test::ScriptedDialogHost;

TEST(ListOfItemsWidth, TheTypedWidthIsRoundedToEvenAndKeptWithinThirtyToFiftyFive)
{
    // Halves go to the even neighbour: 40.5 gives 40 and 41.5 gives 42. A leading number is
    // enough, so " 33 chars" gives 33, while text without one ends at 30. A number far too big for
    // an int must still end at 55.
    const struct {
        const char* typed;
        int width;
    } cases[] = {{"45", 45}, {"10", 30}, {"80", 55}, {"abc", 30}, {"", 30}, {"40.5", 40}, {"41.5", 42},
                 {" 33 chars", 33}, {"-40", 30}, {"99999999999999999999999", 55}};
    for (const auto& c : cases)
        EXPECT_EQ(typedlistofitemsdesclen(QString::fromUtf8(c.typed)), c.width) << c.typed;
}

class ListOfItemsDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buyerskit::freshBuyerFolders();
        g().listofitemsline = QStringLiteral("<QTY> <DESCRIPTION>");
        g().listofitemsdesclen = 40;
        path = g().apppath + QStringLiteral("/Config/_listofitems.cfg");
        QFile::remove(path);
    }
    // The dialog as the seller sees it; `seller` types and clicks.
    static void expectDialog(ScriptedDialogHost& host, std::function<void(QDialog&)> seller)
    {
        // The lambda holds its own copy of `seller`, as it runs only after this helper has
        // returned.
        host.expectDialog(QStringLiteral("listofitemsform"), [seller](QDialog& d) {
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            seller(d);
            return d.result();
        });
    }
    static void type(QDialog& d, const char* box, const QString& text)
    {
        // The old text is deleted first; keyClicks alone would leave it standing when `text` is
        // empty.
        QLineEdit* edit = d.findChild<QLineEdit*>(QString::fromLatin1(box));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    static void click(QDialog& d, const char* button)
    {
        QTest::mouseClick(d.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    }
    QString path;
};

TEST_F(ListOfItemsDialog, AConfirmedApplyStoresTheTrimmedTemplateAndTheKeptWidth)
{
    ScriptedDialogHost host;
    expectDialog(host, [](QDialog& d) {
        type(d, "Text1", QStringLiteral("  <ITEMNUMBER> - <DESCRIPTION> & \"more\"  "));
        type(d, "Text2", QStringLiteral("80"));
        click(d, "Command2");
    });
    host.expectMessage(QStringLiteral("Confirm Apply Changes"), QStringLiteral("Save <LISTOFITEMS> Configuration?"),
                       MsgResult::Yes);
    showlistofitemsform();
    EXPECT_EQ(g().listofitemsline, QStringLiteral("<ITEMNUMBER> - <DESCRIPTION> & \"more\""));
    EXPECT_EQ(g().listofitemsdesclen, 55);
    // Both lines end in CR LF. The template has lost its outer blanks but keeps its quotes as
    // typed, and the width is the 80 held down to 55.
    EXPECT_EQ(buyerskit::fileAt("Config/_listofitems.cfg"), QByteArray("<ITEMNUMBER> - <DESCRIPTION> & \"more\"\r\n55\r\n"));
}

TEST_F(ListOfItemsDialog, AnEmptyTemplateOrANoStoresNothingThoughTheWidthTakesEffect)
{
    ScriptedDialogHost host;
    expectDialog(host, [](QDialog& d) {
        // Blanks alone count as an empty template: no confirm box is scripted for this click, and
        // the dialog stays open until Command3.
        type(d, "Text1", QStringLiteral("   "));
        type(d, "Text2", QStringLiteral("10"));
        click(d, "Command2");
        EXPECT_TRUE(d.isVisible());
        click(d, "Command3");
    });
    showlistofitemsform();
    EXPECT_EQ(g().listofitemsdesclen, 30);
    EXPECT_EQ(g().listofitemsline, QStringLiteral("<QTY> <DESCRIPTION>"));
    EXPECT_FALSE(QFile::exists(path));

    expectDialog(host, [](QDialog& d) {
        type(d, "Text1", QStringLiteral("<LINK>"));
        type(d, "Text2", QStringLiteral("50"));
        click(d, "Command2");
        EXPECT_TRUE(d.isVisible());
        click(d, "Command3");
    });
    // Answering No leaves the dialog open too, yet the width of 50 still replaces the 30 from the
    // first round.
    host.expectMessage(QStringLiteral("Confirm Apply Changes"), test::TextMatch(), MsgResult::No);
    showlistofitemsform();
    EXPECT_EQ(g().listofitemsdesclen, 50);
    EXPECT_EQ(g().listofitemsline, QStringLiteral("<QTY> <DESCRIPTION>"));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ListOfItemsDialog, RestoreDefaultsThenCancelChangesNothing)
{
    ScriptedDialogHost host;
    expectDialog(host, [](QDialog& d) {
        // This only fills the two boxes. The globals keep their values because Command3 closes
        // without applying.
        click(d, "Command1");
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("Text1"))->text(),
                  QStringLiteral("<QTY> <ITEMNUMBER> <DESCRIPTION> <SUBTOTAL> <LINK>"));
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("Text2"))->text(), QStringLiteral("45"));
        click(d, "Command3");
    });
    showlistofitemsform();
    EXPECT_EQ(g().listofitemsline, QStringLiteral("<QTY> <DESCRIPTION>"));
    EXPECT_EQ(g().listofitemsdesclen, 40);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ListOfItemsDialog, AReadOnlySettingsFileIsReplaced)
{
    // The 45 in this old file does not come back: Text2 is left alone, so the 40 that SetUp put in
    // the globals is written.
    storekit::writeBytes(path, "old\r\n45\r\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    ScriptedDialogHost host;
    expectDialog(host, [](QDialog& d) {
        type(d, "Text1", QStringLiteral("<QTY>"));
        click(d, "Command2");
    });
    host.expectMessage(QStringLiteral("Confirm Apply Changes"), test::TextMatch(), MsgResult::Yes);
    showlistofitemsform();
    EXPECT_EQ(buyerskit::fileAt("Config/_listofitems.cfg"), QByteArray("<QTY>\r\n40\r\n"));
}

} // namespace
} // namespace bm
