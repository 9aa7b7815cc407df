/*
 * Menu commands that destroy data are triggered in a loaded main window while a scripted host
 * answers their questions, and the data must outlast the final No. A case table supplies the
 * setup, the menu item, the questions in order and a check of what remains. One loop runs the
 * cases against the same window, so what a case leaves behind is still there for the next one. The
 * host's log then shows whether an unlisted box appeared and which button Enter would have
 * pressed.
 */
#include "mainwindow/windowkit.h"
#include "archive/archivekit.h"

#include "core/globals.h"
#include "core/recordgrids.h"
#include "core/statustable.h"
#include "core/storekit.h"
#include "core/windowstate.h"
#include "mainwindow/commandsbinder.h"
#include "platform/grid.h"
#include "support/controls.h"

#include <QAction>
#include <QFile>
#include <QPushButton>

#include <functional>

namespace bm::questions_test {
namespace {

using test::LoadedWindow;
using test::ScriptedDialogHost;

// The questions whose Yes loses something, asked through the menu item a seller chooses.
class DestructiveQuestions : public LoadedWindow
{
protected:
    void choose(const char* menuItem) { window->commandsBinder().menuAction(QLatin1String(menuItem))->trigger(); }
};

TEST_F(DestructiveQuestions, AnswerNoWhenEnterIsPressedAndKeepTheirTexts)
{
    // prepare and openWindow may be empty and are tested before use; unchanged is called for each
    // case and must be set.
    const struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* menuItem;
        // Each question as the seller reads it: title, text, and the answer given.
        std::vector<std::tuple<const char*, const char*, MsgResult>> questions;
        std::function<void(ScriptedDialogHost&)> openWindow; // a window the questions come from
        std::function<bool()> unchanged;
    } cases[] = {
        {"delete records",
         [] {
             // Rows counts the key row too, so the 2 checked below means this one record is still
             // there.
             storekit::addRecord(fromgrid(), {{"Item #", "111"}});
             fromgrid().setSelectedRows({1});
             windowstate().tree.select(QStringLiteral("ST-Current & Recent"));
         },
         "delitems",
         {{"Confirm Delete Selected Database Records", "Delete Selected Records ?", MsgResult::No}},
         {},
         [] { return fromgrid().Rows() == 2; }},
        {"delete a bookmark",
         [] { windowstate().tree.select(windowstate().tree.children(QStringLiteral("Bookmarks")).value(0)); },
         "delitems",
         {{"Confirm Bookmark Delete", nullptr, MsgResult::No}},
         {},
         [] { return windowstate().tree.children(QStringLiteral("Bookmarks")).size() == 6; }},
        {"undo the last refresh",
         {},
         "undoit",
         {{"Confirm Undo Refresh", "Restore Data to Prior to last Refresh?", MsgResult::No}},
         {},
         [] { return true; }},
        {"delete a status with records",
         [] {
             brindgrid().AddItem({QString(), QStringLiteral("Paid Out"), QString(), QString()});
             reloadfoldersetup();
             // Opening for writing creates an empty file, and its mere existence is enough to
             // bring up the second question.
             QFile(g().apppath + QStringLiteral("/Data/Paid_Out.dat")).open(QIODevice::WriteOnly);
             windowstate().tree.select(QStringLiteral("ST-Paid Out"));
         },
         "editstatus",
         {{"Confirm Delete Status", "Delete \"Paid Out\" Status ?", MsgResult::Yes},
          {"Confirm Delete Status", "Data Exists for Status \"Paid Out\"\r\n          Delete this Status anyway ?",
           MsgResult::No}},
         [](ScriptedDialogHost& host) {
             // The click raises both questions inside the dialog, so the scripted Yes and No are
             // used up before its result is returned.
             host.expectDialog("statusform", [](QDialog& d) {
                 test::control<QPushButton>(d, "Command3").click();
                 return d.result();
             });
         },
         [] { return QFile::exists(g().apppath + QStringLiteral("/Data/Paid_Out.dat")); }},
        // Last: the month stays shown in the record grid's place.
        {"delete archive rows",
         [] {
             FolderTreeModel& tree = windowstate().tree;
             tree.addNode(QStringLiteral("Archives"), QStringLiteral("ARC-2024"), QStringLiteral("2024"),
                          QStringLiteral("archive"));
             tree.addNode(QStringLiteral("ARC-2024"), QStringLiteral("ARC-2024|Jan_Archive.dat"), QStringLiteral("Jan"),
                          QStringLiteral("archive"));
             tree.select(QStringLiteral("ARC-2024|Jan_Archive.dat"));
             // The month is written before it is opened, so grid rows 1 and 2 stand for the keys 1
             // and 2 in the file.
             archive_test::writeMonth(archive_test::monthFile("2024", "Jan"),
                                      {{"1", "Jan-02-2024"}, {"2", "Jan-03-2024"}});
             openarchive(QStringLiteral("2024"), QStringLiteral("ARC-2024|Jan_Archive.dat"));
             archivegrid().setSelectedRows({1, 2});
         },
         "delitems",
         {{"Confirm Delete Records", "Delete Selected Archive Records ?", MsgResult::No}},
         {},
         [] {
             // Both sides are checked: the key row plus two rows in the grid, and both keys in the
             // file.
             return archivegrid().Rows() == 3
                    && archive_test::keysIn(archive_test::monthFile("2024", "Jan")) == QStringList{"1", "2"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare)
            c.prepare();
        // A host for each case, made after the setup, keeps the log down to the boxes this menu
        // item caused.
        ScriptedDialogHost host;
        if (c.openWindow)
            c.openWindow(host);
        // The answers are queued before the trigger because the boxes run inside it.
        for (const auto& [title, text, answer] : c.questions)
            host.expectMessage(title, text ? test::TextMatch(text) : test::TextMatch(), answer);
        choose(c.menuItem);
        EXPECT_EQ(host.pending(), 0);
        int asked = 0;
        // The log can also hold dialogs, such as the status form, which have no place in the count
        // of questions.
        for (const test::ShownPrompt& prompt : host.log()) {
            if (prompt.kind != test::PromptKind::Message)
                continue;
            ++asked;
            EXPECT_EQ(prompt.defaultButton, 2) << "Enter answers No, the second button: " << prompt.text.toStdString();
        }
        EXPECT_EQ(asked, static_cast<int>(c.questions.size()));
        EXPECT_TRUE(c.unchanged());
    }
}

} // namespace
} // namespace bm::questions_test
