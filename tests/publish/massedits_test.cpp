/*
 * Runs the mass edits of saved listings (template, return policy, advanced shipping) against real
 * files and inventory records. The fixture writes both anew and takes a snapshot of the files; a
 * test then queues the dialogs and messages it expects, starts the edit, and compares the result
 * with that snapshot. Files that should change are checked byte for byte against the same change
 * made through the program's own load and save functions. Four items are selected and two of them
 * cannot be changed, so each completed edit must also report its failures and give the matching
 * counts.
 */
#include "inventory/inventorykit.h"
#include "postingkit.h"

#include "core/hooks.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "inventory/massedit.h"
#include "inventory/ui/inventoryeditform.h"
#include "listing/advancedshipping.h"
#include "listing/postertable.h"
#include "platform/dialogs.h"
#include "publish/massedits.h"
#include "publish/ui/masseditcommands.h"
#include "support/scripteddialoghost.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>

namespace bm::massedits_test {

using namespace inventory_test;
using test::ScriptedDialogHost;

// The saved listings of five inventory items, four of them selected: a pre-posted regular auction,
// one whose listing file is missing, a store item whose file is damaged, a fixed-price item; the
// fifth, not selected, must stay as it is.
class SavedListings : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        makeFixture();
    }
    // The files and records anew, for each case of a table.
    void makeFixture()
    {
        // Each entry is row, column, text. The lamp has old values in the cells the edits write
        // to: 35 and 36 for the flat charges, 52 for the policy, 69 for the template. The "keep"
        // in row 36, column 2 is there to show that clearing column 1 leaves its neighbour alone.
        lampFile = writeListing({{0, 1, "Lamp"}, {23, 2, "0"}, {4, 1, "1"}, {6, 1, "5.00"}, {35, 1, "4.00"},
                                 {35, 2, "calc"}, {36, 1, "1.00"}, {36, 2, "keep"}, {52, 1, "Old policy"},
                                 {69, 1, "C:/old.htm"}});
        // Has no template and no flat charges, so the edits are also tried on a listing where
        // those cells start out empty.
        deskFile = writeListing({{0, 1, "Desk"}, {23, 2, "9"}, {4, 1, "2"}, {8, 1, "80.00"}, {52, 1, "Desk policy"}});
        shelfFile = writeListing({{0, 1, "Shelf"}, {23, 2, "0"}, {4, 1, "1"}});
        // The 7 in the file name is the post number given to the Vase record below, which ties the
        // damaged file to that item.
        vaseFile = appFile(QStringLiteral("Post/Data/Vase__7.dat"));
        writeBytes(vaseFile, QByteArray("not a listing"));
        Grid& inv = inventorygrid();
        setupinventorygrid(inv);
        // The order of these calls fixes the row numbers, Lamp being 1 and Shelf 5. The selection
        // below and the expected lists of post numbers both rely on it.
        addItem(inv, {{invcol::Item, "Lamp"}, {invcol::Type, "Regular"}, {invcol::PostNumber, "123"}});
        addItem(inv, {{invcol::Item, "Clock"}, {invcol::Type, "Regular"}, {invcol::PostNumber, "-1"}});
        addItem(inv, {{invcol::Item, "Vase"}, {invcol::Type, "Store"}, {invcol::PostNumber, "7"}});
        addItem(inv, {{invcol::Item, "Desk"}, {invcol::Type, "Fixed Price"}});
        addItem(inv, {{invcol::Item, "Shelf"}, {invcol::Type, "Regular"}, {invcol::PostNumber, "9"}});
        // Saved as well as held in memory, so that a test can reload the records and see what the
        // edit left on disk. A failed ASSERT leaves just this function, not the test that called
        // it.
        ASSERT_TRUE(saveinventorygrid());
        windowstate().workarea.show(WorkAreaGrid::Inventory);
        // Lamp, Clock, Vase and Desk. Shelf in row 5 stays out, and serves as proof that an edit
        // keeps to the selection.
        inv.setSelectedRows({1, 2, 3, 4});
        // Comes last, when the files are complete; taken earlier, it would make the fixture's own
        // writing look like a change.
        before = snapshot();
    }

    struct Files {
        QByteArray lamp, desk, shelf, vase;
        bool clockExists = false;
    };
    // The clock has no listing file, so there are no bytes to compare; what matters is whether an
    // edit creates one.
    Files snapshot() const
    {
        return {readBytes(lampFile), readBytes(deskFile), readBytes(shelfFile), readBytes(vaseFile),
                QFile::exists(appFile(QStringLiteral("Post/Data/Clock__0.dat")))};
    }
    // Puts the column into one string, row 1 to the last, with empty numbers kept as empty places.
    // The fixture starts as "123,-1,7,,9", where the gap is the Desk.
    static QString postNumbers()
    {
        QStringList numbers;
        for (int r = 1; r < inventorygrid().Rows(); ++r)
            numbers << invcell(inventorygrid(), r, invcol::PostNumber);
        return numbers.join(u',');
    }
    // The file a listing would be saved as after `change`: the same listing changed and written by
    // the program's own writer, to compare with what the mass edit saved.
    static QByteArray expectedFile(const QByteArray& original, const std::function<void(Grid&)>& change)
    {
        // A scratch file in the temp folder, overwritten on each call and removed at the end, so
        // the listing under test is not touched while the expected bytes are worked out.
        const QString path = QDir::temp().filePath(QStringLiteral("bm-massedits-expected.dat"));
        writeBytes(path, original);
        Grid listing;
        // The grid is set up before loading, and the unchanged original goes through the same load
        // and save as the edited file. Any difference the writer itself makes is therefore on both
        // sides of the comparison, and only the change counts.
        initpostgrid(listing);
        loadpostfile(listing, path);
        change(listing);
        savepostfile(listing, path);
        const QByteArray bytes = readBytes(path);
        QFile::remove(path);
        return bytes;
    }
    // The selected listings that load were saved changed as `change` says, and nothing else was.
    void expectRewritten(const std::function<void(Grid&)>& change)
    {
        const Files after = snapshot();
        EXPECT_EQ(after.lamp, expectedFile(before.lamp, change));
        EXPECT_EQ(after.desk, expectedFile(before.desk, change));
        // Guards against a check that proves nothing: if the change had no effect on the listing,
        // the two comparisons above would also pass for an edit that did nothing.
        EXPECT_NE(after.lamp, before.lamp);
        EXPECT_EQ(after.shelf, before.shelf) << "not selected";
        EXPECT_EQ(after.vase, before.vase) << "the damaged file is left as it was";
        EXPECT_FALSE(after.clockExists) << "a missing listing is not made up";
        // The four selected records lose their post number, Clock and Vase included, although
        // their files could not be changed. Shelf keeps its 9.
        EXPECT_EQ(postNumbers(), QStringLiteral(",,,,9"));
    }
    // For a cancelled or declined edit. The post numbers are compared too, since they live in the
    // records and could be cleared without any file changing.
    void expectUntouched()
    {
        const Files after = snapshot();
        EXPECT_EQ(after.lamp, before.lamp);
        EXPECT_EQ(after.desk, before.desk);
        EXPECT_EQ(after.vase, before.vase);
        EXPECT_EQ(postNumbers(), QStringLiteral("123,-1,7,,9"));
    }
    // Clock has no file and Vase has one that does not load, and they are listed in row order. The
    // match stops after "Vase: ", leaving the wording of the load error open. Callers queue this
    // between the confirmation and the closing message.
    static void expectFailures(ScriptedDialogHost& host)
    {
        host.expectMessage("Error Editing Inventory",
                           test::containing(QStringLiteral("could not be changed:\nClock: no saved listing\nVase: ")),
                           MsgResult::Ok);
    }

    QString lampFile, deskFile, shelfFile, vaseFile;
    Files before;
};

TEST_F(SavedListings, TheTemplateOfEverySelectedListingIsChangedOrCleared)
{
    const QString chosen = appFile(QStringLiteral("Post/Templates/plain.htm"));
    struct Case {
        const char* name;
        QString answer;     // the file dialog's; "" cancels it
        const char* title;
        const char* question;
    };
    // Cancelling the file dialog does not end the edit. It becomes an offer to clear the template,
    // with a title and question of its own, and it still needs a Yes.
    const Case cases[] = {
        {"chosen", chosen, "Confirm Change Template File", "Change Template File for Selected Items?"},
        {"cancelled", QString(), "Confirm Clear Template File", "Clear Template File for Selected Items?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before has rewritten the files and cleared the post numbers, so each case needs
        // them fresh.
        makeFixture();
        ScriptedDialogHost host;
        host.expectOpenFile(c.answer, QStringLiteral("Choose Template File"));
        // First round: the same answer to the file dialog, but No to the question, which must
        // leave files and records as they were.
        host.expectMessage(c.title, c.question, MsgResult::No);
        changetemplateselected();
        expectUntouched();

        host.expectOpenFile(c.answer, QStringLiteral("Choose Template File"));
        host.expectMessage(c.title, c.question, MsgResult::Yes);
        expectFailures(host);
        // This message counts successes: 4 selected less Clock and Vase leaves Lamp and Desk. The
        // return policy and shipping messages count the failures instead, which here also makes 2.
        host.expectMessage("Inventory Changes Applied", "Changed Template for 2 of 4 Selected Items", MsgResult::Ok);
        changetemplateselected();
        EXPECT_EQ(host.pending(), 0);
        // Template path in row 69, column 1. In the cancelled case the answer is empty, so the
        // same line describes the clearing.
        expectRewritten([&](Grid& l) { l.setTextMatrix(69, 1, c.answer); });
        EXPECT_EQ(windowstate().status.text(), QStringLiteral("Done"));
        // Reads the records back from disk, so the check that follows does not see values that
        // were changed in memory alone.
        ASSERT_TRUE(loadinventorygrid());
        EXPECT_EQ(postNumbers(), QStringLiteral(",,,,9")) << "the records were saved";
    }
}

TEST_F(SavedListings, TheReturnPolicyIsAppliedOrRemovedAndCancelChangesNothing)
{
    struct Case {
        const char* name;
        const char* site;
        std::function<void(QDialog&)> steps;
        QString text, policy;
    };
    // Returns the steps as a function to be run later, when the dialog is open. The capture by
    // value matters, as the parameters are gone by then; the pointers themselves lead to string
    // literals, which last.
    const auto choose = [](const char* period, const char* refund, const char* text) {
        return [=](QDialog& d) {
            d.findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentText(QString::fromUtf8(period));
            // The UK site only knows money back: its refund list cannot be changed.
            QComboBox* refunds = d.findChild<QComboBox*>(QStringLiteral("Combo2"));
            if (refunds->isEnabled())
                refunds->setCurrentText(QString::fromUtf8(refund));
            d.findChild<QPlainTextEdit*>(QStringLiteral("Text1"))->setPlainText(QString::fromUtf8(text));
            d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        };
    };
    const auto press = [](const char* button) {
        return [=](QDialog& d) { d.findChild<QPushButton*>(QString::fromUtf8(button))->click(); };
    };
    // %1 takes the period and %2 the refund. "14 Days" with "Exchange" gives 32035 and 32038, "30
    // Days" on the UK site 32036 and 32037.
    const QString fragment = QStringLiteral("&attr2135_3803=32040&attr2135_3804=%1&attr2135_3805=%2");
    // The blanks and the comma in " 14 days, " are expected back as typed, so the text is not
    // trimmed. The UK case also asks for "Exchange", yet expects 32037, because that list is
    // locked there. "No returns" empties both the text and the policy.
    const Case cases[] = {
        {"apply", "US", choose("14 Days", "Exchange", " 14 days, "), QStringLiteral(" 14 days, "),
         fragment.arg(QStringLiteral("32035"), QStringLiteral("32038"))},
        {"uk site", "UK", choose("30 Days", "Exchange", "UK"), QStringLiteral("UK"),
         fragment.arg(QStringLiteral("32036"), QStringLiteral("32037"))},
        {"no returns", "US", press("Command2"), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeFixture();
        // Set before the dialog opens, because the periods and refunds it offers depend on the
        // site.
        settings().postsite = QString::fromUtf8(c.site);
        initpostgrid(postgrid());
        // The dialog starts with the text of the open poster, not with that of a selected listing;
        // the first round checks this and then cancels.
        postgrid().setTextMatrix(52, 1, QStringLiteral("From the poster"));
        ScriptedDialogHost host;
        host.expectDialog(QStringLiteral("returnpolicyform"), [](QDialog& d) {
            EXPECT_EQ(d.findChild<QPlainTextEdit*>(QStringLiteral("Text1"))->toPlainText(),
                      QStringLiteral("From the poster"));
            d.findChild<QPushButton*>(QStringLiteral("Command3"))->click();
            return d.result();
        });
        masseditreturnpolicy();
        expectUntouched();

        host.expectDialog(QStringLiteral("returnpolicyform"), [&](QDialog& d) {
            const QComboBox* periods = d.findChild<QComboBox*>(QStringLiteral("Combo1"));
            // Both sides are true or false together: "3 Days" is missing from the list exactly
            // when the site is UK.
            EXPECT_EQ(periods->findText(QStringLiteral("3 Days")) < 0, settings().postsite == QLatin1String("UK"));
            c.steps(d);
            return d.result();
        });
        expectFailures(host);
        host.expectMessage("Mass Edit Return Policy", "Done!\n\n2 of 4 Selected Items could not be changed", MsgResult::Ok);
        masseditreturnpolicy();
        EXPECT_EQ(host.pending(), 0);
        // Both cells are written in each case, so for "no returns" the lamp's "Old policy" has to
        // disappear and not merely lose its policy codes.
        expectRewritten([&](Grid& l) {
            l.setTextMatrix(52, 1, c.text);
            l.setTextMatrix(52, 2, c.policy);
        });
    }
}

TEST_F(SavedListings, AdvancedShippingReplacesTheFlatChargesAfterAsking)
{
    const auto fill = [](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("4.50"));
        d.findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("1"));
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        return d.result();
    };
    ScriptedDialogHost host;
    // Cancelling the dialog ends the edit at once. No confirmation is queued here, since none
    // should appear.
    host.expectDialog(QStringLiteral("advancedshippingform"), [](QDialog& d) {
        d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        return d.result();
    });
    masseditadvshipping();
    // Second way out: the dialog is filled in and accepted, but the question after it is answered
    // No. The files are checked once for both attempts.
    host.expectDialog(QStringLiteral("advancedshippingform"), fill);
    host.expectMessage("Confirm Mass Edit Advanced Shipping", "Apply Advanced Shipping Options to Selected Item(s)?",
                       MsgResult::No);
    masseditadvshipping();
    EXPECT_EQ(host.pending(), 0);
    expectUntouched();

    // Leaves the additional charge out at first. The accept button must then bring up the
    // "Shipping Charge Missing" message and keep the dialog open, after which fill() completes it.
    // The message is queued behind the dialog but comes up while these steps are running.
    host.expectDialog(QStringLiteral("advancedshippingform"), [&](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("4.50"));
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        EXPECT_FALSE(d.isHidden() && d.result() == QDialog::Accepted) << "two items: the additional charge is asked for";
        return fill(d);
    });
    host.expectMessage("Shipping Charge Missing", test::TextMatch(), MsgResult::Ok);
    host.expectMessage("Confirm Mass Edit Advanced Shipping", "Apply Advanced Shipping Options to Selected Item(s)?",
                       MsgResult::Yes);
    expectFailures(host);
    host.expectMessage("Mass Edit Advanced Shipping", "Done!\n\n2 of 4 Selected Items could not be changed", MsgResult::Ok);
    masseditadvshipping();
    EXPECT_EQ(host.pending(), 0);
    // Starts from the dialog's defaults, since the steps change nothing but the two charges. The
    // additional charge is typed as "1" and expected as "1.00", so amounts are brought to two
    // decimals.
    AdvancedShippingValues values = advshipdefaults();
    values.first = QStringLiteral("4.50");
    values.additional = QStringLiteral("1.00");
    const QString fragment = buildadvshipstring(values);
    // The advanced options go to row 34, column 2, and the flat charges are emptied. Row 36,
    // column 2 is missing here on purpose: it has to keep its value.
    expectRewritten([&](Grid& l) {
        l.setTextMatrix(34, 2, fragment);
        l.setTextMatrix(35, 1, QString());
        l.setTextMatrix(35, 2, QString());
        l.setTextMatrix(36, 1, QString());
    });
    const auto lamp = std::make_unique<Grid>();
    initpostgrid(*lamp);
    loadpostfile(*lamp, lampFile);
    // Looks at the saved lamp directly, without relying on the comparison with the expected file.
    EXPECT_EQ(lamp->TextMatrix(36, 2), QStringLiteral("keep"));
    // The expected fragment comes from the program's own builder, so a fault there would be on
    // both sides of the comparison. This checks one known piece of it independently.
    EXPECT_TRUE(fragment.contains(QStringLiteral("ShippingAndHandling1=4.50"))) << fragment.toStdString();
}

// The "Mass Edit Inventory" dialog's buttons hand over to these edits: the dialog closes as
// cancelled, nothing typed in it is applied, and no question of its own follows.
TEST_F(SavedListings, TheMassEditDialogsButtonsHandOverToTheEdits)
{
    ScriptedDialogHost host;
    host.expectDialog(QStringLiteral("inventoryeditform"), [](QDialog& d) {
        // A value that must get lost: the file comparison below allows for the template change
        // alone, so an applied "5" would show up as a difference.
        d.findChild<QLineEdit*>(QStringLiteral("Text8"))->setText(QStringLiteral("5"));
        QPushButton* button = d.findChild<QPushButton*>(QStringLiteral("Command4"));
        EXPECT_TRUE(button->isEnabled());
        button->click();
        return d.result();
    });
    // The file dialog belongs to the template edit, which shows that the button led there. The
    // empty answer turns the edit into a clearing.
    host.expectOpenFile(QString(), QStringLiteral("Choose Template File"));
    host.expectMessage("Confirm Clear Template File", "Clear Template File for Selected Items?", MsgResult::Yes);
    expectFailures(host);
    host.expectMessage("Inventory Changes Applied", "Changed Template for 2 of 4 Selected Items", MsgResult::Ok);
    massedititems();
    EXPECT_EQ(host.pending(), 0);
    expectRewritten([](Grid& l) { l.setTextMatrix(69, 1, QString()); });

    // The other three buttons are checked just for the dialog they lead to. Each of those is
    // dismissed, so no edit takes place and the fixture need not be rebuilt between them.
    for (const char* button : {"Command3", "Command10", "Command8"}) {
        SCOPED_TRACE(button);
        host.expectDialog(QStringLiteral("inventoryeditform"), [button](QDialog& d) {
            d.findChild<QPushButton*>(QString::fromUtf8(button))->click();
            return d.result();
        });
        const QString next = QString::fromUtf8(button) == QLatin1String("Command3")    ? QStringLiteral("returnpolicyform")
                             : QString::fromUtf8(button) == QLatin1String("Command10") ? QStringLiteral("advancedshippingform")
                                                                                       : QStringLiteral("findreplaceform");
        // Dismissed straight away. An extra question or failure list after it would come without a
        // scripted answer, and a dialog that never opened would still be pending below.
        host.expectDialog(next, [](QDialog& d) {
            d.reject();
            return d.result();
        });
        massedititems();
        EXPECT_EQ(host.pending(), 0);
    }
}

} // namespace bm::massedits_test
