/*
 * Tests the description editor with real key and mouse events. One fixture shows the form by
 * itself and checks the tags typed by Enter and by the buttons, and the paste from the clipboard.
 * The other reaches it as a dialog, by a click on a row of the poster's table, and checks which
 * text goes into the editor and what comes back to postgrid(). The last test does the same for the
 * template file row.
 */
#include "listing/posterwindow.h"
#include "support/controls.h"
#include "support/scripteddialoghost.h"

#include "editors/ui/biginputform.h"
#include "listing/listingglobals.h"
#include "listing/postertable.h"
#include "platform/desktop.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace bm::biginputform_test {

using test::ScriptedDialogHost;

class DescriptionEditor : public listing_test::ListingTest
{
protected:
    void SetUp() override
    {
        // The base fixture's setup has to run first, then the table is made, and only then the
        // form. The form is shown and waited for because the tests send it real input and check
        // its focus.
        ListingTest::SetUp();
        initpostgrid();
        form = std::make_unique<biginputform>();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    QPlainTextEdit& text() { return test::control<QPlainTextEdit>(*form, "Text1"); }
    QPushButton& button(const char* name) { return test::control<QPushButton>(*form, name); }
    void click(const char* name) { QTest::mouseClick(&button(name), Qt::LeftButton); }

    std::unique_ptr<biginputform> form;
};

TEST_F(DescriptionEditor, EnterTypesItsTagBeforeTheLineBreakByItsModifiers)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // A null `expected` marks a key press that must type no tag. For those the loop checks
        // only that no "<" appears and that the text still begins with "word"; what becomes of the
        // line break is left open.
        QString expected;
    };
    const std::vector<Case> cases = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, QStringLiteral("word<BR>\nother")},
        {"the keypad's Enter", Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("word<BR>\nother")},
        {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("word<P>\nother")},
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, QString()},
        {"Alt+Enter", Qt::Key_Return, Qt::AltModifier, QString()},
        {"Ctrl+Shift+Enter", Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        text().clear();
        text().setFocus();
        QTest::keyClicks(&text(), QStringLiteral("word"));
        QTest::keyClick(&text(), c.key, c.modifiers);
        QTest::keyClicks(&text(), QStringLiteral("other"));
        if (!c.expected.isNull()) {
            EXPECT_EQ(text().toPlainText(), c.expected);
        } else {
            EXPECT_FALSE(text().toPlainText().contains(QLatin1Char('<'))) << text().toPlainText().toStdString();
            EXPECT_TRUE(text().toPlainText().startsWith(QStringLiteral("word")));
        }
    }
}

TEST_F(DescriptionEditor, PasteReplacesTheTextWithTheClipboardsAndEmptiesIt)
{
    struct Case {
        const char* name;
        QString clipboard;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"a description", QStringLiteral("<B>New</B> lamp"), QStringLiteral("<B>New</B> lamp")},
        {"Windows line ends", QStringLiteral("one\r\ntwo"), QStringLiteral("one\ntwo")},
        {"an empty clipboard", QString(), QStringLiteral("kept text")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from the same text, so "kept text" can remain only where the paste did
        // nothing, which is the case of the empty clipboard.
        text().setPlainText(QStringLiteral("kept text"));
        setClipboardText(c.clipboard);
        click("Command6");
        EXPECT_EQ(text().toPlainText(), c.expected);
        // The clipboard is empty after every paste, so a second click on Command6 would leave the
        // text as it is.
        EXPECT_EQ(clipboardText(), QString());
    }
}

TEST_F(DescriptionEditor, TagButtonsTypeAtTheCaretReplacingASelection)
{
    const std::vector<std::pair<const char*, QString>> tags = {
        {"Command5", QStringLiteral("<P>")},       {"Command7", QStringLiteral("<CENTER>")},
        {"Command8", QStringLiteral("</CENTER>")}, {"Command9", QStringLiteral("<B>")},
        {"Command10", QStringLiteral("</B>")},     {"Command11", QStringLiteral("<HR>")},
    };
    for (const auto& [name, tag] : tags) {
        SCOPED_TRACE(name);
        text().setPlainText(QStringLiteral("brass lamp"));
        QTextCursor cursor = text().textCursor();
        // Position 6 is just behind "brass ", so the tag has to appear between the two words.
        cursor.setPosition(6);
        text().setTextCursor(cursor);
        click(name);
        EXPECT_EQ(text().toPlainText(), QStringLiteral("brass ") + tag + QStringLiteral("lamp"));
        // The mouse click went to the button, but the text box must have the focus, so that the
        // seller can go on typing behind the tag.
        EXPECT_TRUE(text().hasFocus());
    }
    // A selection is replaced, as typing would replace it.
    text().setPlainText(QStringLiteral("brass lamp"));
    QTextCursor cursor = text().textCursor();
    cursor.setPosition(0);
    // KeepAnchor selects characters 0 to 5, the word "brass" without its space, which gives "<HR>
    // lamp".
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    text().setTextCursor(cursor);
    click("Command11");
    EXPECT_EQ(text().toPlainText(), QStringLiteral("<HR> lamp"));
}

TEST_F(DescriptionEditor, ItemSpecificsIsEnabledOnlyWithTheCategorysFile)
{
    // The listing has no category, so no item-specifics file.
    EXPECT_FALSE(button("Command4").isEnabled());
    EXPECT_TRUE(listingg().itemspecsfile.isEmpty());
}

// The description editor as the seller reaches it: a click on the poster's Description row.
class DescriptionFromPoster : public listing_test::PosterWindowTest
{
protected:
    // Opens the editor with a click on the row; `act` works it as the seller would.
    void openEditor(ScriptedDialogHost& host, const std::function<void(biginputform&)>& act)
    {
        bool opened = false;
        // The script runs while this function is still waiting below, so it may capture `opened`
        // and `act` by reference.
        host.expectDialog(QStringLiteral("biginputform"), [&](QDialog& dialog) {
            opened = true;
            auto& form = static_cast<biginputform&>(dialog);
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Enter/Edit Description"));
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            act(form);
            return dialog.result();
        });
        clickCell(postrow::Description);
        // Waits for both the script to have begun and the queue to be empty, because the dialog
        // need not have opened by the time clickCell returns.
        ASSERT_TRUE(test::waitFor([&] { return opened && host.pending() == 0; }, 5000));
    }
};

TEST_F(DescriptionFromPoster, SaveChangesWritesTheTrimmedTextAndCancelLeavesTheRow)
{
    postgrid().setTextMatrix(postrow::Description, 1, QStringLiteral("  An old lamp.  "));
    {
        ScriptedDialogHost host;
        openEditor(host, [](biginputform& form) {
            auto& box = test::control<QPlainTextEdit>(form, "Text1");
            // The spaces around the row's text are already gone when the editor shows it.
            EXPECT_EQ(box.toPlainText(), QStringLiteral("An old lamp."));
            box.moveCursor(QTextCursor::End);
            box.setFocus();
            // From "An old lamp." the keys add "<BR>" and a break, "Brass.", "<P>" and a break,
            // then "<BR>" and a break. Saving trims only the last break, as it is the only white
            // space at the end.
            QTest::keyClick(&box, Qt::Key_Return);
            QTest::keyClicks(&box, QStringLiteral("Brass."));
            QTest::keyClick(&box, Qt::Key_Return, Qt::ShiftModifier);
            QTest::keyClick(&box, Qt::Key_Return);
            QTest::mouseClick(&test::control<QPushButton>(form, "Command1"), Qt::LeftButton);
        });
    }
    // The trailing Enter's "<BR>" stays; its line break goes.
    EXPECT_EQ(cell(postrow::Description), QStringLiteral("An old lamp.<BR>\nBrass.<P>\n<BR>"));

    {
        ScriptedDialogHost host;
        openEditor(host, [](biginputform& form) {
            auto& box = test::control<QPlainTextEdit>(form, "Text1");
            box.setPlainText(QStringLiteral("thrown away"));
            QTest::mouseClick(&test::control<QPushButton>(form, "Command2"), Qt::LeftButton);
        });
    }
    // The row still holds the text saved by the first round, so Command2 dropped the replaced
    // text.
    EXPECT_EQ(cell(postrow::Description), QStringLiteral("An old lamp.<BR>\nBrass.<P>\n<BR>"));
}

TEST_F(DescriptionFromPoster, TheTemplateChoiceIsWrittenToItsRowAndCancelKeepsIt)
{
    const QString chosen = appFile(QStringLiteral("Post/Templates/gallery.htm"));
    postgrid().setTextMatrix(postrow::TemplateFile, 1, QStringLiteral("/old/plain.htm"));
    {
        ScriptedDialogHost host;
        host.expectOpenFile(QString(), "Choose Template File");
        clickCell(postrow::TemplateFile);
        // A cancelled choice changes no cell that could be waited for, so the wait is for the
        // answer to be used up. The second round can wait for the cell itself.
        ASSERT_TRUE(test::waitFor([&] { return host.pending() == 0; }, 5000));
        // The logged text is the folder in which the file dialog starts: the application's
        // template folder, even though the row names a file in /old.
        EXPECT_EQ(host.log().back().text, appFile(QStringLiteral("Post/Templates")));
    }
    EXPECT_EQ(cell(postrow::TemplateFile), QStringLiteral("/old/plain.htm"));
    {
        ScriptedDialogHost host;
        host.expectOpenFile(chosen, "Choose Template File");
        clickCell(postrow::TemplateFile);
        ASSERT_TRUE(test::waitFor([&] { return cell(postrow::TemplateFile) == chosen; }, 5000));
    }
}

} // namespace bm::biginputform_test
