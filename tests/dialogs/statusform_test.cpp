/*
 * Drives the status folder editor and checks what adding, changing an icon and deleting do to the
 * table in brindgrid(), its saved file, the folder tree and the folder files on disk. A typical
 * window test selects a tree node, queues a script for the editor, queues the answers to the
 * questions that follow, and only then calls editstatusfolders(). The naming rules are also tested
 * directly through newstatusrefusal. The state is global, so the fixture rebuilds the store, the
 * tree and the default table before each test.
 */
#include "dialogs/ui/statusform.h"

#include "core/folderstore.h"
#include "dialogs/recordquestions.h"
#include "core/foldertree.h"
#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/statusmoves.h"
#include "core/statustable.h"
#include "core/storekit.h"
#include "core/windowstate.h"
#include "dialogs/ui/imagelist.h"
#include "platform/grid.h"
#include "platform/savefile.h"
#include "support/controls.h"
#include "support/desktopopener.h"
#include "support/scripteddialoghost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace bm::statusform_test {
namespace {

using test::containing;
using test::control;
using test::ScriptedDialogHost;

// Returns a copy of the whole table, so that a test can compare the rows from before an action
// with those after it; holding on to the grid itself would compare it with itself.
std::vector<QStringList> tableRows(const Grid& table)
{
    std::vector<QStringList> rows;
    for (int r = 0; r < table.Rows(); ++r)
        rows.push_back(table.rowTexts(r));
    return rows;
}

class StatusEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storekit::freshRecordStore();
        QDir().mkpath(g().apppath + QStringLiteral("/Icons"));
        // The icon files are empty, as the tests here go by their names alone. The name without
        // ".ico" is the icon key kept in column 3 of a table row.
        for (const char* icon : {"paid", "address", "shipped"})
            QFile(g().apppath + QStringLiteral("/Icons/") + QLatin1String(icon) + QStringLiteral(".ico"))
                .open(QIODevice::WriteOnly);
        inittreeview();
        initformletters();   // the default table, written to brind.cfg
    }

    static void addRow(const QStringList& row)
    {
        brindgrid().AddItem(row);
        // The tree gets its node for the new status from this reload; without it openEditor would
        // have no such node to select.
        reloadfoldersetup();
    }
    static QStringList savedStatuses()
    {
        Grid saved;
        // Reads the file into a grid of its own, so a change made only in brindgrid() does not
        // show up here.
        saved.LoadGrid(statustablepath());
        QStringList statuses;
        for (int r = 0; r < saved.Rows(); ++r)
            statuses << saved.TextMatrix(r, 1);
        return statuses;
    }
    static QStringList folderKeys() { return windowstate().tree.children(QStringLiteral("Auction Data")); }
    static QString dataFile(const char* name) { return g().apppath + QStringLiteral("/Data/") + QLatin1String(name); }

    // Opens the editor on the selected tree node as the Edit menu does, and lets `action` work it.
    void openEditor(const QString& nodeKey, std::function<void(statusform&)> action, ScriptedDialogHost& host)
    {
        windowstate().tree.select(nodeKey);
        // The script runs only when editstatusfolders() opens the dialog, after openEditor has
        // returned, so `action` is captured by value. A reference to the parameter would be
        // dangling by then.
        host.expectDialog("statusform", [action](QDialog& d) {
            action(dynamic_cast<statusform&>(d));
            return d.result();
        });
    }
    static void click(statusform& form, const char* name) { control<QPushButton>(form, name).click(); }
};

TEST_F(StatusEditor, AddsAStatusFolderWithTheChosenIconToTableFileAndTree)
{
    ScriptedDialogHost host;
    openEditor(QStringLiteral("ST-Payment Received"), [](statusform& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Status Folder Editor"));
        EXPECT_EQ(control<QComboBox>(f, "Combo1").currentText(), QStringLiteral("Payment Received"));
        EXPECT_FALSE(control<QCheckBox>(f, "Check1").isChecked());
        // The name box, the confirmation, the icon choice and "Apply Changes ?" all run inside
        // this one click, answered by the expectations queued below. That is why the result is
        // already Accepted on the next line.
        click(f, "Command2");
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }, host);
    host.expectDialog("inputform", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Add Status Folder"));
        control<QLineEdit>(d, "Text1").setText(QStringLiteral("Paid Out"));
        control<QPushButton>(d, "Command1").click();
        return d.result();
    });
    host.expectMessage("Confirm Add New Status Folder", "Add \"Paid Out\" Status Folder?", MsgResult::Yes);
    // The path says "Shipped.ico" while the file made by the fixture is "shipped.ico"; the key
    // that reaches the row and the tree is in lower case.
    host.expectOpenFile(g().apppath + QStringLiteral("/Icons/Shipped.ico"), "Choose Icon for this Status Folder");
    host.expectMessage("Confirm Apply Changes", "Apply Changes ?", MsgResult::Yes);
    editstatusfolders();

    const Grid& table = brindgrid();
    EXPECT_EQ(table.rowTexts(table.Rows() - 1), (QStringList{"", "Paid Out", "", "shipped"}));
    EXPECT_TRUE(savedStatuses().contains(QStringLiteral("Paid Out")));
    EXPECT_TRUE(folderKeys().contains(QStringLiteral("ST-Paid Out")));
    EXPECT_EQ(windowstate().tree.iconKey(QStringLiteral("ST-Paid Out")), QStringLiteral("shipped"));
    // The new row is the last in the table, yet its folder comes before "Completed", which keeps
    // the end of the tree.
    EXPECT_EQ(folderKeys().back(), QStringLiteral("ST-Completed"));
}

TEST_F(StatusEditor, AnIconFromAnotherFolderIsRefusedAndTheNewStatusGetsNone)
{
    ScriptedDialogHost host;
    openEditor(QStringLiteral("ST-Item Shipped"), [](statusform& f) {
        click(f, "Command2");
        // The ticked Check1 stands for "no icon". iconkey() still answers "address" then, but the
        // new row gets an empty icon cell, as the last line of this test shows.
        EXPECT_TRUE(control<QCheckBox>(f, "Check1").isChecked());
        EXPECT_EQ(f.iconkey(), QStringLiteral("address"));
    }, host);
    host.expectDialog("inputform", [](QDialog& d) {
        control<QLineEdit>(d, "Text1").setText(QStringLiteral("Returned"));
        control<QPushButton>(d, "Command1").click();
        return d.result();
    });
    host.expectMessage("Confirm Add New Status Folder", containing("Returned"), MsgResult::Yes);
    // The file has the name of a known icon, so only its folder can be the reason for the refusal.
    host.expectOpenFile(test::dataHome() + QStringLiteral("/elsewhere/paid.ico"));
    host.expectMessage("Improper Icon Folder", "You must Choose Icons in Icon Folder Only", MsgResult::Ok);
    host.expectMessage("Confirm Apply Changes", "Apply Changes ?", MsgResult::Yes);
    editstatusfolders();
    EXPECT_EQ(brindgrid().rowTexts(brindgrid().Rows() - 1), (QStringList{"", "Returned", "", ""}));
}

TEST_F(StatusEditor, NamesTheStoreRefusesOrThatExistAreRefusedWithTheEditorsMessage)
{
    const QString exists = QStringLiteral("Status Folder Already Exists");
    const QString system = QStringLiteral("You cannot use this name as it is a BM System File");
    // Names are compared without letter case and with "_" equal to a space, so "Item_Shipped"
    // meets "Item Shipped" and "Current_&_Recent" meets the fixed folder. This fits the folder
    // files, where "Paid Out" is stored as Paid_Out.dat. The other names are reserved and get the
    // second message.
    const struct {
        const char* name;
        QString message;
    } cases[] = {
        {"current & RECENT", exists}, {"COMPLETED", exists},       {"payment received", exists},
        {"Item_Shipped", exists},     {"Current_&_Recent", exists}, {"Ended", system},
        {"storewin", system},         {"index", system},            {"_inventory", system},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Refusal> refused = newstatusrefusal(QString::fromUtf8(c.name), brindgrid());
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->text, c.message);
        EXPECT_EQ(refused->title, QStringLiteral("Add Status Folder Aborted"));
    }
    EXPECT_FALSE(newstatusrefusal(QStringLiteral("Paid Out"), brindgrid()));
    EXPECT_FALSE(newstatusrefusal(QStringLiteral("   "), brindgrid())) << "left to Apply, which adds nothing";

    // In the window: the message, and nothing changes.
    const auto before = tableRows(brindgrid());
    ScriptedDialogHost host;
    openEditor(QStringLiteral("ST-Item Shipped"), [](statusform& f) {
        click(f, "Command2");
        EXPECT_EQ(f.result(), 0) << "the editor stays open";
        // A refused name leaves the editor open with result 0, so the script has to close it
        // itself before it can hand back a result.
        click(f, "Command4");
    }, host);
    host.expectDialog("inputform", [](QDialog& d) {
        control<QLineEdit>(d, "Text1").setText(QStringLiteral("ENDED"));
        control<QPushButton>(d, "Command1").click();
        return d.result();
    });
    host.expectMessage("Add Status Folder Aborted", system, MsgResult::Ok);
    editstatusfolders();
    EXPECT_EQ(tableRows(brindgrid()), before);
}

TEST_F(StatusEditor, ANameWhoseFolderFilesTheDiskCannotNameIsRefusedAndTheLongestAllowedTakesRecords)
{
    // A folder file is \Data\<name>.dat, and a change writes it first as <name>.dat.txn-new: with
    // file names of at most 255 bytes, 243 bytes of name is the most a folder can hold records with.
    const QString longest(243, QLatin1Char('x'));
    // The limit counts bytes, not characters. QChar(0xE9) takes two bytes in UTF-8, so 122 of them
    // make 244 bytes and are refused, while 121 make 242 and pass. The suffix ".dat.txn-new" is 12
    // bytes long, and 243 + 12 = 255.
    const struct {
        QString name;
        bool refused;
    } cases[] = {{longest, false}, {QString(244, QLatin1Char('x')), true}, {QString(122, QChar(0xE9)), true},
                 {QString(121, QChar(0xE9)), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.size());
        const std::optional<Refusal> refused = newstatusrefusal(c.name, brindgrid());
        EXPECT_EQ(refused.has_value(), c.refused);
        if (refused) {
            EXPECT_EQ(refused->text, QStringLiteral("This name is too long for a status folder"));
            EXPECT_EQ(refused->title, QStringLiteral("Add Status Folder Aborted"));
        }
    }

    // The longest name allowed makes a folder that records move into.
    addRow({"", longest, "", ""});
    // The record needs a shown folder to move out of, and that folder is saved first so that the
    // move starts from a state the disk knows.
    g().currentfolderkey = QStringLiteral("ST-Current & Recent");
    storekit::addRecord(fromgrid(), {{"Item #", "111"}});
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    // Row 0 of the record grid is its heading, so the one record is row 1, and a row count of 1
    // after the move means that no record is left.
    fromgrid().setSelectedRows({1});
    ScriptedDialogHost host;
    host.expectMessage("Confirm Status Update", containing(longest), MsgResult::Yes);
    // The call answers false here although the record does move: the source grid is down to its
    // heading and the target's file exists.
    EXPECT_FALSE(updateselectedstatus(QStringLiteral("ST-") + longest, askStatusUpdate));
    EXPECT_EQ(fromgrid().Rows(), 1);
    EXPECT_TRUE(QFile::exists(folderfilepath(QStringLiteral("ST-") + longest)));
}

TEST_F(StatusEditor, ANewStatusBeyondWhatTheTreeShowsIsRefusedSoCompletedStaysReachable)
{
    // The tree shows the first 100 distinct statuses and, only then, "Completed": a 101st would
    // show neither itself nor "Completed", whose records could then be reached no more.
    QStringList distinct;
    for (int r = 0; r < brindgrid().Rows(); ++r)
        if (!distinct.contains(brindgrid().TextMatrix(r, 1)))
            distinct << brindgrid().TextMatrix(r, 1);
    // Fills the table up to 99 distinct statuses, whatever number the default table begins with.
    // "The hundredth" then takes the last place and "One too many" finds none.
    for (int i = 0; distinct.size() < 99; ++i) {
        distinct << QStringLiteral("Status %1").arg(i);
        brindgrid().AddItem({QString(), distinct.back(), QString(), QString()});
    }
    reloadfoldersetup();
    // Asked before the row is added, since afterwards the same name would be refused as already
    // existing.
    ASSERT_FALSE(newstatusrefusal(QStringLiteral("The hundredth"), brindgrid())) << "room for one more";
    addRow({"", "The hundredth", "", ""});
    ASSERT_TRUE(folderKeys().contains(QStringLiteral("ST-The hundredth")));
    ASSERT_TRUE(folderKeys().contains(QStringLiteral("ST-Completed")));
    const std::optional<Refusal> refused = newstatusrefusal(QStringLiteral("One too many"), brindgrid());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text, QStringLiteral("The folder tree holds no more status folders"));
    EXPECT_EQ(refused->title, QStringLiteral("Add Status Folder Aborted"));
}

TEST_F(StatusEditor, NoToApplyChangesOrABlankNameAddsNothing)
{
    const auto before = tableRows(brindgrid());
    {
        // The block ends this host and its queue before the second half sets up another one, so no
        // answer can be carried over.
        ScriptedDialogHost host;
        openEditor(QStringLiteral("ST-Item Shipped"), [](statusform& f) {
            click(f, "Command2");
            // Answering No to "Apply Changes ?" rejects the whole dialog, whereas the blank name
            // in the second half leaves it open.
            EXPECT_EQ(f.result(), QDialog::Rejected) << "No closes the editor";
        }, host);
        host.expectDialog("inputform", [](QDialog& d) {
            control<QLineEdit>(d, "Text1").setText(QStringLiteral("Paid Out"));
            control<QPushButton>(d, "Command1").click();
            return d.result();
        });
        host.expectMessage("Confirm Add New Status Folder", containing("Paid Out"), MsgResult::Yes);
        // An empty path stands for a cancelled file dialog: the status is added without an icon,
        // and the questions go on.
        host.expectOpenFile(QString());
        host.expectMessage("Confirm Apply Changes", "Apply Changes ?", MsgResult::No);
        editstatusfolders();
    }
    EXPECT_EQ(tableRows(brindgrid()), before);
    {
        ScriptedDialogHost host;
        openEditor(QStringLiteral("ST-Item Shipped"), [](statusform& f) {
            click(f, "Command2");
            // The first status is shown again, Add is back, and the editor is still open.
            EXPECT_EQ(control<QComboBox>(f, "Combo1").currentText(), QStringLiteral("Address Requested"));
            EXPECT_TRUE(control<QPushButton>(f, "Command2").isEnabled());
            EXPECT_FALSE(f.newstatus());
            EXPECT_EQ(f.result(), 0);
            click(f, "Command4");
        }, host);
        // A name of three spaces is not stopped at the input box or at the confirmation. It runs
        // through the same questions as a real name, and only applying it adds nothing.
        host.expectDialog("inputform", [](QDialog& d) {
            control<QLineEdit>(d, "Text1").setText(QStringLiteral("   "));
            control<QPushButton>(d, "Command1").click();
            return d.result();
        });
        host.expectMessage("Confirm Add New Status Folder", containing("   "), MsgResult::Yes);
        host.expectOpenFile(QString());
        host.expectMessage("Confirm Apply Changes", "Apply Changes ?", MsgResult::Yes);
        editstatusfolders();
    }
    EXPECT_EQ(tableRows(brindgrid()), before);
}

TEST_F(StatusEditor, AnIconIsFoundInTheApplicationsIconFolderAlsoUnderAFolderNamedIcons)
{
    // The application folder lies under a folder named "Icons" itself: its first "/Icons/" is not
    // the icon folder's.
    g().apppath = test::dataHome() + QStringLiteral("/Icons/app");
    QDir().mkpath(g().apppath + QStringLiteral("/Icons"));
    QFile(g().apppath + QStringLiteral("/Icons/shipped.ico")).open(QIODevice::WriteOnly);
    // Both icon files exist, so the refusal further down comes from where the file lies and not
    // from its being absent.
    QFile(test::dataHome() + QStringLiteral("/Icons/paid.ico")).open(QIODevice::WriteOnly);
    statusform form;
    ScriptedDialogHost host;
    host.expectOpenFile(g().apppath + QStringLiteral("/Icons/Shipped.ico"));
    // An accepted choice returns the file's key and clears Check1. A refused one returns "address"
    // and ticks Check1, as the end of this test shows.
    EXPECT_EQ(form.geticon(), QStringLiteral("shipped"));
    EXPECT_FALSE(control<QCheckBox>(form, "Check1").isChecked());
    // The folder above, named "Icons" too, is not the application's.
    host.expectOpenFile(test::dataHome() + QStringLiteral("/Icons/paid.ico"));
    host.expectMessage("Improper Icon Folder", "You must Choose Icons in Icon Folder Only", MsgResult::Ok);
    EXPECT_EQ(form.geticon(), QStringLiteral("address"));
    EXPECT_TRUE(control<QCheckBox>(form, "Check1").isChecked());
}

TEST_F(StatusEditor, ApplyOnAnExistingStatusChangesOnlyItsIconAndCancellingTheIconDialogKeepsIt)
{
    // The tree's picture list as the main window loads it, listed out of their keys' order.
    for (const char* key : {"shipped", "paid", "address"}) {
        QPixmap picture(16, 16);
        // Only "paid" is green, so the colour in the middle of the button tells whether the
        // picture belonging to the status was found.
        picture.fill(QLatin1String(key) == QLatin1String("paid") ? Qt::green : Qt::red);
        pictureLists().ImageList1.add(QLatin1String(key), picture);
    }
    // The picture list is global. The guard empties it on every way out of the test, so later
    // tests do not find these pictures.
    const auto emptied = qScopeGuard([] { pictureLists().ImageList1.clear(); });
    ScriptedDialogHost host;
    openEditor(QStringLiteral("ST-Payment Received"), [](statusform& f) {
        // The index counts from 1 in the order of the icon names: "address" is 1 and "paid" is 2.
        // It does not follow the order in which the pictures were added above.
        EXPECT_EQ(f.iconindex(), 2) << "the place of \"paid\" in the icon list";
        EXPECT_EQ(control<QToolButton>(f, "Image1").icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::green));
        control<QToolButton>(f, "Image1").click();   // cancelled: "paid" stays
        EXPECT_EQ(f.iconkey(), QStringLiteral("paid"));
        control<QToolButton>(f, "Image1").click();   // "address"
        EXPECT_EQ(f.iconindex(), 1);
        click(f, "Command1");
    }, host);
    // The two file answers are used in the order of the two clicks on Image1: first the cancelled
    // dialog, then the one that picks "address".
    host.expectOpenFile(QString());
    host.expectOpenFile(g().apppath + QStringLiteral("/Icons/address.ico"));
    host.expectMessage("Confirm Apply Changes", "Apply Changes ?", MsgResult::Yes);
    editstatusfolders();
    // The letter's name, the status and the text in column 2 are as before; only the icon cell in
    // column 3 has changed.
    EXPECT_EQ(brindgrid().rowTexts(2),
              (QStringList{"Payment Received", "Payment Received", "Payment Received for My eBay Item(s)- REF#<INVOICENUMBER>",
                           "address"}));
    EXPECT_EQ(windowstate().tree.iconKey(QStringLiteral("ST-Payment Received")), QStringLiteral("address"));
}

TEST_F(StatusEditor, BuiltInStatusesCannotBeDeletedAndCompletedNotEvenChosen)
{
    addRow({"", "Completed", "", ""});
    const auto before = tableRows(brindgrid());
    ScriptedDialogHost host;
    openEditor(QStringLiteral("ST-Check Deposited"), [](statusform& f) {
        // A built-in status can be chosen and its Delete pressed; the click then only brings the
        // message queued below. For "Completed" the button itself is disabled, so no message is
        // expected in the second part.
        click(f, "Command3");
        EXPECT_EQ(f.result(), 0);
        click(f, "Command4");
    }, host);
    host.expectMessage("Attempt to Delete Built-in Status", "You can only Delete Custom Statuses that you have Added",
                       MsgResult::Ok);
    editstatusfolders();
    EXPECT_EQ(tableRows(brindgrid()), before);

    statusform form;
    // initialize takes a table row. addRow put "Completed" at the end, so it is the last row.
    form.initialize(brindgrid().Rows() - 1);
    EXPECT_EQ(control<QComboBox>(form, "Combo1").currentText(), QStringLiteral("Completed"));
    EXPECT_FALSE(control<QPushButton>(form, "Command3").isEnabled());
}

TEST_F(StatusEditor, DeletingAStatusWithRecordsAsksTwiceAndNoKeepsEverything)
{
    addRow({"", "Paid Out", "", ""});
    // An empty file is enough to bring up the "Data Exists" question, so it is the file's presence
    // that counts and not its records.
    QFile(dataFile("Paid_Out.dat")).open(QIODevice::WriteOnly);
    const auto before = tableRows(brindgrid());
    // No comes first because it must leave everything in place, which gives the Yes round the same
    // status and file to work on.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        ScriptedDialogHost host;
        openEditor(QStringLiteral("ST-Paid Out"), [](statusform& f) { click(f, "Command3"); }, host);
        host.expectMessage("Confirm Delete Status", "Delete \"Paid Out\" Status ?", MsgResult::Yes);
        host.expectMessage("Confirm Delete Status",
                           "Data Exists for Status \"Paid Out\"\r\n          Delete this Status anyway ?",
                           yes ? MsgResult::Yes : MsgResult::No);
        editstatusfolders();
        EXPECT_EQ(QFile::exists(dataFile("Paid_Out.dat")), !yes);
        EXPECT_EQ(folderKeys().contains(QStringLiteral("ST-Paid Out")), !yes);
        EXPECT_EQ(savedStatuses().contains(QStringLiteral("Paid Out")), !yes);
        if (!yes) {
            EXPECT_EQ(tableRows(brindgrid()), before);
        }
    }
    // This row held no form letter, so deleting its status takes the whole row away. A row with a
    // letter stays and loses only its status.
    EXPECT_EQ(brindgrid().Rows(), static_cast<int>(before.size()) - 1);
}

TEST_F(StatusEditor, DeletingALettersStatusKeepsTheLetterWithoutAStatus)
{
    // The row has a letter name in column 0, so only the status cell is cleared, and text and icon
    // remain. No Thanked.dat was made, so there is just one question to answer.
    addRow({"Thanks", "Thanked", "Thank you", "paid"});
    ScriptedDialogHost host;
    openEditor(QStringLiteral("ST-Thanked"), [](statusform& f) { click(f, "Command3"); }, host);
    host.expectMessage("Confirm Delete Status", containing("Thanked"), MsgResult::Yes);
    editstatusfolders();
    EXPECT_EQ(brindgrid().rowTexts(brindgrid().Rows() - 1), (QStringList{"Thanks", "", "Thank you", "paid"}));
    EXPECT_FALSE(folderKeys().contains(QStringLiteral("ST-Thanked")));
    EXPECT_TRUE(windowstate().tree.children(QStringLiteral("Form Letters")).contains(QStringLiteral("FL-Thanks")));
}

TEST_F(StatusEditor, DeletingOneOfTwoStatusesSharingAFileKeepsTheFileAndTheOthersRow)
{
    ScriptedDialogHost quiet;   // the shared file is told about once
    quiet.expectMessage("Statuses Share a Folder File", containing("paid"), MsgResult::Ok);
    // Added without a reload, so that the reload in addRow sees both twins at once and the message
    // about the shared file comes a single time.
    brindgrid().AddItem({"", "Paid", "", ""});
    addRow({"", "paid", "", ""});
    QFile(dataFile("Paid.dat")).open(QIODevice::WriteOnly);
    ScriptedDialogHost host;
    openEditor(QStringLiteral("ST-paid"), [](statusform& f) { click(f, "Command3"); }, host);
    host.expectMessage("Confirm Delete Status", "Delete \"paid\" Status ?", MsgResult::Yes);
    // The question comes because Paid.dat exists, though "Paid" uses that file too. Yes then
    // removes the row of "paid" but not the file.
    host.expectMessage("Confirm Delete Status", containing("Data Exists"), MsgResult::Yes);
    editstatusfolders();
    EXPECT_TRUE(QFile::exists(dataFile("Paid.dat"))) << "\"Paid\" keeps its records in it";
    EXPECT_TRUE(savedStatuses().contains(QStringLiteral("Paid")));
    EXPECT_FALSE(savedStatuses().contains(QStringLiteral("paid")));
}

TEST_F(StatusEditor, DeletingTheShownTwinWhoseFileCannotBeSavedKeepsItsUnsavedRecordsShown)
{
    // "paid" is shown and shares Paid.dat with "Paid", which stays: its records, changed but not yet
    // saved, belong to "Paid" and must not be read over when the disk refuses their save.
    {
        ScriptedDialogHost quiet;
        quiet.expectMessage("Statuses Share a Folder File", containing("paid"), MsgResult::Ok);
        brindgrid().AddItem({"", "Paid", "", ""});
        addRow({"", "paid", "", ""});
    }
    g().currentfolderkey = QStringLiteral("ST-paid");
    storekit::addRecord(fromgrid(), {{"Item #", "111"}, {"Status", "Paid"}});
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    // Made after the save, so this text exists only in the grid. Reading the folder again from
    // disk would lose it.
    fromgrid().setText(1, QStringLiteral("Description"), QStringLiteral("changed, not saved"));
    int saves = 0;
    // Only the first Write step fails. `saves` goes up at Write steps alone, because the
    // comparison before it cuts the expression short for the others. Later writes succeed, so the
    // table can still be saved without "paid".
    setSaveStepFailureForTests([&saves](SaveStep step) { return step == SaveStep::Write && saves++ == 0 ? 28 : 0; });
    ScriptedDialogHost host;
    openEditor(QStringLiteral("ST-paid"), [](statusform& f) { click(f, "Command3"); }, host);
    host.expectMessage("Confirm Delete Status", "Delete \"paid\" Status ?", MsgResult::Yes);
    host.expectMessage("Confirm Delete Status", containing("Data Exists"), MsgResult::Yes);
    host.expectMessage("Error Saving Data", containing(QString()), MsgResult::Ok);
    editstatusfolders();
    // The hook holds a reference to the local `saves`, so it has to be taken out before the test
    // ends. The save further down also needs a disk that works.
    setSaveStepFailureForTests({});
    EXPECT_FALSE(savedStatuses().contains(QStringLiteral("paid"))) << "the status went";
    EXPECT_TRUE(QFile::exists(folderfilepath(QStringLiteral("ST-Paid"))));
    // Two rows are the heading and the one record. This is an ASSERT because the next line reads
    // row 1.
    ASSERT_EQ(fromgrid().Rows(), 2);
    EXPECT_EQ(fromgrid().text(1, QStringLiteral("Description")), QStringLiteral("changed, not saved"));
    // Saved later, the records reach the file "Paid" reads.
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    g().currentfolderkey = QStringLiteral("ST-Paid");
    // Loading under the other twin's key replaces the grid from disk, so finding the changed text
    // shows that it reached the shared file.
    ASSERT_TRUE(loadfolder(g().currentfolderkey));
    EXPECT_EQ(fromgrid().text(1, QStringLiteral("Description")), QStringLiteral("changed, not saved"));
}

TEST_F(StatusEditor, DeletingTheShownFolderShowsCurrentAndRecentInsteadOfItsRecords)
{
    addRow({"", "Paid Out", "", ""});
    // The folder to be deleted is made the shown one and saved, so that its file exists and its
    // record is in the grid when the delete runs.
    g().currentfolderkey = QStringLiteral("ST-Paid Out");
    storekit::addRecord(fromgrid(), {{"Item #", "111"}, {"Status", "Paid Out"}});
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    ScriptedDialogHost host;
    openEditor(QStringLiteral("ST-Paid Out"), [](statusform& f) { click(f, "Command3"); }, host);
    host.expectMessage("Confirm Delete Status", containing("Paid Out"), MsgResult::Yes);
    host.expectMessage("Confirm Delete Status", containing("Data Exists"), MsgResult::Yes);
    editstatusfolders();
    EXPECT_EQ(g().currentfolderkey, QStringLiteral("ST-Current & Recent"));
    // Only the heading is left: the deleted folder's record must not stay in the grid, or the next
    // save would write it into "Current & Recent".
    EXPECT_EQ(fromgrid().Rows(), 1);
    EXPECT_FALSE(QFile::exists(dataFile("Paid_Out.dat")));
    // Saving the shown folder now brings nothing of the deleted one back.
    ASSERT_TRUE(savefolder(g().currentfolderkey));
    EXPECT_FALSE(QFile::exists(dataFile("Paid_Out.dat")));
}

TEST_F(StatusEditor, CloseChangesNothingAndHelpOpensTheEditorsPage)
{
    const auto before = tableRows(brindgrid());
    ScriptedDialogHost host;
    openEditor(QStringLiteral("ST-Item Shipped"), [](statusform& f) {
        // Help leaves the editor open, so Close still has to be pressed, and the result it gives
        // is Rejected.
        click(f, "Command5");
        click(f, "Command4");
        EXPECT_EQ(f.result(), QDialog::Rejected);
    }, host);
    editstatusfolders();
    EXPECT_EQ(tableRows(brindgrid()), before);
    // An ASSERT, since calling back() on an empty list is undefined behaviour.
    ASSERT_FALSE(test::openedUrls().empty());
    EXPECT_TRUE(test::openedUrls().back().toString().endsWith(QStringLiteral("/Help/statuseditor.htm")));
}

} // namespace
} // namespace bm::statusform_test
