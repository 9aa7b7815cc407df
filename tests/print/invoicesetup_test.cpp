/*
 * Opens the invoice setup window over settings(), works its controls by name, and compares what it
 * shows with what Apply and Cancel leave in settings() and in Config/config.cfg. The constructor
 * reads the settings and the printer's fonts, so both have to be prepared before a form is made.
 * Command1_Click applies and Command2_Click cancels. Colour and file choices are answered by a
 * ScriptedDialogHost that must exist before the mouse click. The rule for typed copy counts is
 * tested without a window.
 */
#include "printkit.h"

#include "core/configfile.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "print/ui/invoicesetupform.h"
#include "support/controls.h"
#include "support/scripteddialoghost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace bm::invoicesetup_test {
namespace {

using test::control;
using test::ScriptedDialogHost;

class InvoiceSetup : public printkit::PrintTest
{
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        // Eight names of which four may be listed: "Wingdings" and "Standard Symbols PS" are
        // symbol fonts, one name is blank, and "Arial" comes twice.
        backend.setFontNames({"Times New Roman", "Wingdings", "Arial", "Standard Symbols PS", "  ", "Arial", "Zapf Dingbats",
                              "Nimbus Roman"});
    }
    template <typename Control>
    static Control& ctl(invoicesetupform& form, const char* name)
    {
        return control<Control>(form, name);
    }
    // Takes line numbers from 1, as in configLine(22). A line past the end gives an empty string,
    // while a file that cannot be opened gives "<no file>", so the two cases look different in a
    // failed check.
    static QString configLine(int line)
    {
        QFile file(g().apppath + QStringLiteral("/Config/config.cfg"));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<no file>");
        return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n")).value(line - 1);
    }
};

TEST_F(InvoiceSetup, OpeningShowsTheSettingsAndListsThePrintersNamedFontsOnce)
{
    Settings& s = settings();
    s.printquality = -4;
    s.invoicecopies = 2;
    s.sellerphone = QStringLiteral("555-0100");
    s.selleremail = QStringLiteral("jo@example.com");
    s.queueinvoices = 1;
    s.condensedinvoice = 1;
    s.invoiceinventoryfield = 2;
    s.invoicefont = QStringLiteral("Font Of Another Printer");
    // Green is the middle byte, so it reads the same in the stored order and in RGB.
    s.footercolor = 0x00FF00;
    invoicesetupform form;
    EXPECT_EQ(ctl<QComboBox>(form, "Combo1").currentText(), QStringLiteral("High Resolution"));
    EXPECT_EQ(ctl<QComboBox>(form, "Combo2").currentText(), QStringLiteral("2"));
    EXPECT_EQ(ctl<QLineEdit>(form, "Text1").text(), QStringLiteral("555-0100"));
    // Compared with the setting itself, since this test does not choose a footer.
    EXPECT_EQ(ctl<QPlainTextEdit>(form, "Text3").toPlainText(), s.invoicefooter);
    EXPECT_EQ(ctl<QPlainTextEdit>(form, "Text3").palette().color(QPalette::Text), QColor(0, 255, 0));
    EXPECT_TRUE(ctl<QCheckBox>(form, "Check1").isChecked());
    EXPECT_FALSE(ctl<QCheckBox>(form, "Check2").isChecked());
    EXPECT_TRUE(ctl<QCheckBox>(form, "Check3").isChecked());
    EXPECT_TRUE(ctl<QRadioButton>(form, "Option2").isChecked());
    auto& fonts = ctl<QComboBox>(form, "Combo3");
    QStringList listed;
    for (int i = 0; i < fonts.count(); ++i)
        listed << fonts.itemText(i);
    // "dings" and "Symbol" mark the symbol fonts; "Dingbats" holds neither.
    EXPECT_EQ(listed, (QStringList{"Times New Roman", "Arial", "Zapf Dingbats", "Nimbus Roman"}));
    EXPECT_EQ(fonts.currentText(), QStringLiteral("Font Of Another Printer")) << "kept though this printer lacks it";
    EXPECT_EQ(windowstate().status.text(), QString());
}

TEST_F(InvoiceSetup, OddStoredValuesShowAsTheirDefaults)
{
    // None of these four is a value the window can show as it stands. They appear as medium
    // resolution, one copy, a default font and the third option.
    settings().printquality = 7;
    settings().invoicecopies = 0;
    settings().invoicefont.clear();
    settings().invoiceinventoryfield = 5;
    {
        invoicesetupform form;
        EXPECT_EQ(ctl<QComboBox>(form, "Combo1").currentText(), QStringLiteral("Medium Resolution"));
        EXPECT_EQ(ctl<QComboBox>(form, "Combo2").currentText(), QStringLiteral("1"));
        EXPECT_TRUE(ctl<QRadioButton>(form, "Option3").isChecked());
        form.Command2_Click();
    }
    // Cancel stores nothing, but the opening itself corrected these two.
    EXPECT_EQ(settings().invoicecopies, 1);
    EXPECT_EQ(settings().invoicefont, QStringLiteral("Times New Roman"));
    // The odd quality is shown as medium but not corrected by opening, so after Cancel the 7 is
    // still stored.
    EXPECT_EQ(settings().printquality, 7);
    EXPECT_FALSE(QFile::exists(g().apppath + QStringLiteral("/Config/config.cfg")));
}

TEST_F(InvoiceSetup, ApplyStoresEveryValueAndWritesConfigCfg)
{
    invoicesetupform form;
    // The first entry of the list is stored as -2, so the setting holds a quality code and not the
    // index.
    ctl<QComboBox>(form, "Combo1").setCurrentIndex(0);
    ctl<QComboBox>(form, "Combo2").setEditText(QStringLiteral("3"));
    ctl<QLineEdit>(form, "Text1").setText(QStringLiteral("  555-0199 "));
    ctl<QLineEdit>(form, "Text2").setText(QStringLiteral(" sales@example.com"));
    // The line break comes out as a space and the ends are trimmed. This keeps the footer on one
    // line of config.cfg, where the checks below find values by line number: the footer on 26, the
    // font on 52.
    ctl<QPlainTextEdit>(form, "Text3").setPlainText(QStringLiteral(" Thanks for buying\nfrom us! "));
    ctl<QCheckBox>(form, "Check1").setChecked(true);
    ctl<QCheckBox>(form, "Check2").setChecked(true);
    ctl<QCheckBox>(form, "Check4").setChecked(true);
    ctl<QRadioButton>(form, "Option1").setChecked(true);
    ctl<QComboBox>(form, "Combo3").setEditText(QStringLiteral("Arial"));
    form.Command1_Click();
    const Settings& s = settings();
    EXPECT_EQ(s.printquality, -2);
    EXPECT_EQ(s.invoicecopies, 3);
    EXPECT_EQ(s.sellerphone, QStringLiteral("555-0199"));
    EXPECT_EQ(s.selleremail, QStringLiteral("sales@example.com"));
    EXPECT_EQ(s.invoicefooter, QStringLiteral("Thanks for buying from us!"));
    EXPECT_EQ(s.queueinvoices, 1);
    EXPECT_EQ(s.nopromptnonebay, 1);
    EXPECT_EQ(s.inventoryasitemno, 1);
    EXPECT_EQ(s.invoiceinventoryfield, 1);
    EXPECT_EQ(s.invoicefont, QStringLiteral("Arial"));
    EXPECT_EQ(configLine(22), QStringLiteral("-2"));
    EXPECT_EQ(configLine(26), QStringLiteral("Thanks for buying from us!"));
    EXPECT_EQ(configLine(52), QStringLiteral("Arial"));
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST(InvoiceSetupRules, TheCopiesTypedAreTheirLeadingWholeNumberAndBelowOneCountsAsOne)
{
    // Halves go to the even neighbour, so "2.5" gives 2 but "3.5" gives 4. Text after the number
    // is ignored, and text without a number counts as one. "40000" is above 32767, the most an
    // int16 holds, and gives no value instead of a wrong one.
    const struct {
        const char* typed;
        std::optional<std::int16_t> copies;
    } cases[] = {{"7", 7}, {"0", 1}, {"", 1}, {"abc", 1}, {"-3", 1}, {"2.5", 2}, {"3.5", 4}, {" 4 copies", 4},
                 {"40000", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(invoicecopiesoftext(QString::fromUtf8(c.typed)), c.copies);
    }
}

TEST_F(InvoiceSetup, TheFooterTakesAtMost360CharactersTyped)
{
    invoicesetupform form;
    auto& footer = ctl<QPlainTextEdit>(form, "Text3");
    // One below the limit, so of the two keys typed the "y" still fits and the "z" is dropped. The
    // cursor is moved to the end because setPlainText leaves it at the start.
    footer.setPlainText(QString(359, QLatin1Char('x')));
    footer.moveCursor(QTextCursor::End);
    QTest::keyClicks(&footer, QStringLiteral("yz"));
    EXPECT_EQ(footer.toPlainText().size(), 360);
}

TEST_F(InvoiceSetup, TheRightButtonOnTheFooterChoosesItsColourButNeverWhite)
{
    // Red is stored as 0x0000FF, with its byte lowest. Choosing white and cancelling the dialog
    // both leave the 0 set before the window opened.
    const struct {
        const char* name;
        std::optional<QColor> chosen;
        std::int32_t stored;
    } cases[] = {{"red", QColor(255, 0, 0), 0x0000FF},
                 {"white is ignored", QColor(255, 255, 255), 0},
                 {"cancelled", std::nullopt, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings().footercolor = 0;
        invoicesetupform form;
        ScriptedDialogHost host;
        host.expectColor(c.chosen);
        auto& footer = ctl<QPlainTextEdit>(form, "Text3");
        // Sent to the viewport, the child widget that receives the mouse in a scrolling text box.
        QTest::mouseClick(footer.viewport(), Qt::RightButton, {}, QPoint(10, 10));
        form.Command1_Click();
        EXPECT_EQ(settings().footercolor, c.stored);
    }
}

TEST_F(InvoiceSetup, ALogoThatDoesNotLoadIsRefusedAndACancelledChoiceMeansNoLogo)
{
    settings().invoicelogo = printkit::writeLogo();
    // The file exists and has a picture's extension but holds plain text, so it is the loading
    // that fails and not the finding. It is closed before use so that its content is written out.
    const QString bad = g().apppath + QStringLiteral("/notapicture.jpg");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no picture");
    f.close();
    {
        invoicesetupform form;
        auto& image = ctl<QLabel>(form, "Image1");
        EXPECT_FALSE(image.pixmap().isNull());
        ScriptedDialogHost host;
        host.expectOpenFile(bad);
        host.expectMessage("Invalid Pix", "Invalid Icon File", MsgResult::Ok);
        QTest::mouseClick(&image, Qt::LeftButton);
        EXPECT_FALSE(image.pixmap().isNull()) << "the picture shown before stays";
        form.Command1_Click();
        EXPECT_TRUE(settings().invoicelogo.isEmpty()) << "but no logo is stored";
    }
    // Set again because the Apply above has emptied it; the second half needs a logo to lose. The
    // first form and its host are gone by now.
    settings().invoicelogo = printkit::writeLogo();
    invoicesetupform form;
    ScriptedDialogHost host;
    // An empty file name stands for a cancelled choice. Here it also takes away the picture shown,
    // unlike a file that does not load.
    host.expectOpenFile(QString());
    QTest::mouseClick(&ctl<QLabel>(form, "Image1"), Qt::LeftButton);
    EXPECT_TRUE(ctl<QLabel>(form, "Image1").pixmap().isNull());
    form.Command1_Click();
    EXPECT_TRUE(settings().invoicelogo.isEmpty());
}

TEST_F(InvoiceSetup, AChosenLogoIsStoredByApply)
{
    // The stored logo starts out not set by this test, so the path found after Apply is the one
    // chosen in the dialog, kept unchanged.
    const QString logo = printkit::writeLogo();
    invoicesetupform form;
    ScriptedDialogHost host;
    host.expectOpenFile(logo, test::TextMatch());
    QTest::mouseClick(&ctl<QLabel>(form, "Image1"), Qt::LeftButton);
    form.Command1_Click();
    EXPECT_EQ(settings().invoicelogo, logo);
}

} // namespace
} // namespace bm::invoicesetup_test
