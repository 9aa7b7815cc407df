/*
 * Opens the Report Tool and the HTML table report from the assembled main window, on sales written
 * to disk beforehand. The fixture saves a Completed folder and a January archive under the
 * application folder, then lets the base fixture set up the window. Each test scripts its dialog
 * before sending the key or click that opens it. The results come back through a captured list or
 * through the page file on disk.
 */
#include "windowkit.h"

#include "archive/archivegrid.h"
#include "core/folderstore.h"
#include "core/recordgrids.h"
#include "core/recordmodel.h"
#include "core/storekit.h"
#include "mainwindow/commandsbinder.h"
#include "mainwindow/folderswitch.h"
#include "platform/clock.h"
#include "platform/tablefile.h"
#include "reports/ui/reportsetupform.h"
#include "reports/researchreport.h"
#include "support/desktopopener.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace bm::reportcommands_test {
namespace {

using test::control;
using test::ScriptedDialogHost;

// The assembled window with "Completed" holding two sales of March 2024 and January's archive one
// of the same buyer; the clock at Mar-15-2024.
class ReportCommands : public test::LoadedWindow
{
protected:
    // The clock, the path and both data files are in place before LoadedWindow::SetUp runs, so
    // whatever it reads from them is already there.
    void SetUp() override
    {
        clock().setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        g().apppath = applicationfolder();
        QDir().mkpath(g().apppath + QStringLiteral("/Data"));
        Grid completed;
        writeDefaultKeyRow(completed);
        storekit::addRecord(completed, {{"Key", "1"}, {"Item #", "101"}, {"UserID", "ann"}, {"ES", "3"},
                                        {"Total Charges", "12.50"}, {"Auction End", "Mar-01-2024 09:00:00"}});
        storekit::addRecord(completed, {{"Key", "2"}, {"Item #", "102"}, {"UserID", "bob"}, {"ES", "3"},
                                        {"Total Charges", "7.00"}, {"Auction End", "Mar-02-2024 09:00:00"}});
        saveTableFile(g().apppath + QStringLiteral("/Data/Completed.dat"), completed);
        Grid month;
        initarchivegrid(month);
        Grid one;
        writeDefaultKeyRow(one);
        storekit::addRecord(one, {{"Key", "3"}, {"Item #", "100"}, {"UserID", "ann"}, {"ES", "3"},
                                  {"Total Charges", "5.00"}, {"Auction End", "Jan-20-2024 09:00:00"}});
        // Row 1 of the scratch grid is its only sale, as row 0 holds the column keys. The copy
        // moves it into the archive's own column layout before saving.
        ArchiveRowCopy(one, month).copy(1);
        QDir().mkpath(g().apppath + QStringLiteral("/Archive/2024"));
        saveTableFile(g().apppath + QStringLiteral("/Archive/2024/Jan_Archive.dat"), month);
        test::LoadedWindow::SetUp();
        window->resize(1280, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
};

// Two matches are ann's item 101 in Completed and her item 100 in the January archive. Bob's item
// 102 must not count.
TEST_F(ReportCommands, F9OpensTheReportToolWhichFindsABuyersSalesInFoldersAndArchives)
{
    ScriptedDialogHost host;
    QStringList found;
    host.expectDialog("reportform", [&](QDialog& d) {
        auto& field = control<QComboBox>(d, "Combo1");
        field.setCurrentText(QStringLiteral("UserID"));
        control<QComboBox>(d, "Combo2").setEditText(QStringLiteral("ann"));
        // The range starts before Jan-20-2024, the end date of the archived sale, so that sale
        // falls inside it.
        auto& from = control<QLabel>(d, "Label2");
        from.setText(QStringLiteral("Jan-01-2024"));
        QTest::mouseClick(&control<QPushButton>(d, "Command1"), Qt::LeftButton);
        // Read while the dialog is still open. If it never opens, the list stays empty and the
        // comparison below fails.
        found.append(control<QLineEdit>(d, "Text2").text());
        d.reject();
        return d.result();
    });
    QTest::keyClick(window.get(), Qt::Key_F9);
    EXPECT_EQ(found, QStringList{"2 Matches found"});
}

TEST_F(ReportCommands, TheHtmlTableMenuItemWritesTheSelectedRecordsAndOpensThePage)
{
    // Rows are chosen after the switch because row 2 means item 102 only in the Completed folder.
    fromgrid().setSelectedRows({});
    showfolder(QStringLiteral("ST-Completed"));
    fromgrid().setSelectedRows({2});
    ScriptedDialogHost host;
    host.expectDialog("reportsetupform", [](QDialog& d) {
        control<QPushButton>(d, "Command5").click();
        return d.result();
    });
    QMenu* reports = window->commandsBinder().menuAction(QStringLiteral("reportsmain"))->menu();
    // popup() returns at once, where exec() would block before the test could click.
    reports->popup(window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(reports));
    QAction* item = window->commandsBinder().menuAction(QStringLiteral("htmlreport"));
    ASSERT_TRUE(item->isEnabled());
    QTest::mouseClick(reports, Qt::LeftButton, {}, reports->actionGeometry(item).center());
    ASSERT_TRUE(test::waitFor([] { return QFileInfo::exists(researchpagepath()); }, 5000));
    const QString page = QString::fromUtf8(storekit::fileBytes(researchpagepath()));
    // Only row 2 was selected. The characters around each number tie the match to the text of a
    // whole cell.
    EXPECT_TRUE(page.contains(QStringLiteral(">102&nbsp<")));
    EXPECT_FALSE(page.contains(QStringLiteral(">101&nbsp<")));
    // back() needs a list that is not empty, so this must stop the test first.
    ASSERT_FALSE(test::openedUrls().empty());
    EXPECT_EQ(test::openedUrls().back().toLocalFile(), researchpagepath());
}

} // namespace
} // namespace bm::reportcommands_test
