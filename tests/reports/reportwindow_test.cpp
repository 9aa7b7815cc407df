/*
 * Works the report window, its find dialog and the chooser of report fields through their controls
 * and handlers, and checks what they show, write to disk and open. A case writes the folders,
 * archive months or settings files it needs, opens the form and then acts on it, reaching the
 * controls by name. Dialogs and messages are answered by a ScriptedDialogHost, whose expectations
 * have to be set before the click that brings them up. A run takes place inside the call of
 * Command1, so a case that wants to act in the middle of one installs a yield probe first and
 * removes it afterwards. The expected dates rest on a today of Mar-15-2024.
 */
#include "reportkit.h"

#include "core/settings.h"
#include "core/shippers.h"
#include "dialogs/ui/calendarform.h"
#include "platform/eventloop.h"
#include "platform/gridview.h"
#include "reports/ui/reportform.h"
#include "reports/ui/reportsearchform.h"
#include "reports/ui/reportsetupform.h"
#include "reports/researchreport.h"
#include "support/controls.h"
#include "support/desktopopener.h"
#include "support/scripteddialoghost.h"
#include "support/valueprinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace bm::reportwindow_test {

using reports_test::ReportTest;
using reports_test::writeFolder;
using reports_test::writeFolderOf;
using reports_test::writeMonth;
using test::containing;
using test::control;
using test::ScriptedDialogHost;

// Puts CR LF after every line, the last one too, and encodes the text as UTF-8. Working in bytes
// keeps the line ends in the comparison, where reading the file as text could hide them.
QByteArray configBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += l.toUtf8() + "\r\n";
    return bytes;
}

class ReportWindow : public ReportTest
{
protected:
    QComboBox& field(reportform& f) { return control<QComboBox>(f, "Combo1"); }
    QComboBox& value(reportform& f) { return control<QComboBox>(f, "Combo2"); }
    QRadioButton& option(reportform& f, int n)
    {
        const std::string name = "Option" + std::to_string(n);
        return control<QRadioButton>(f, name.c_str());
    }
    QString label(reportform& f, const char* name) { return control<QLabel>(f, name).text(); }
    QString text(reportform& f, const char* name) { return control<QLineEdit>(f, name).text(); }
    QPushButton& button(reportform& f, const char* name) { return control<QPushButton>(f, name); }
    // The handler is called here so that nothing depends on whether setting the text starts it. It
    // refills the value list, resets the value and can set the option back, so choose() has to
    // come before the value and the option are set.
    void choose(reportform& f, const QString& name)
    {
        field(f).setCurrentText(name);
        f.Combo1_Click();
    }
    // Starts at row 1 because row 0 holds the headings; a report without results gives an empty
    // list.
    QStringList column(const reportform& f, const char* key)
    {
        QStringList cells;
        for (int r = 1; r < f.grid().Rows(); ++r)
            cells.append(f.grid().text(r, QString::fromUtf8(key)));
        return cells;
    }
    QStringList valueList(reportform& f)
    {
        QStringList items;
        for (int i = 0; i < value(f).count(); ++i)
            items.append(value(f).itemText(i));
        return items;
    }
};

TEST_F(ReportWindow, OpensWithTheDefaultsTheFirstTime)
{
    reportform form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Brindlemark Report Tool"));
    EXPECT_EQ(field(form).currentText(), QStringLiteral("Item #"));
    EXPECT_EQ(field(form).count(), 30);
    EXPECT_EQ(field(form).findText(QStringLiteral("Item Notes")), -1);
    EXPECT_EQ(value(form).currentText(), QString());
    // Options 1 and 4 are checked at the same time, so they belong to separate groups. Checking
    // option 6 in the later cases clears 1 and leaves 4 as it is.
    EXPECT_TRUE(option(form, 1).isChecked());
    EXPECT_TRUE(option(form, 4).isChecked());
    EXPECT_TRUE(control<QGroupBox>(form, "Frame3").isEnabled());
    // From lies 30 days before To: 15 days from Feb-14 to Feb-29, as 2024 is a leap year, and 15
    // more to Mar-15.
    EXPECT_EQ(label(form, "Label2"), QStringLiteral("Feb-14-2024"));
    EXPECT_EQ(label(form, "Label4"), QStringLiteral("Mar-15-2024"));
    EXPECT_EQ(label(form, "StatusBar2"), QStringLiteral("Set Criteria and Period and Click Start"));
    EXPECT_EQ(button(form, "Command1").text(), QStringLiteral("Start"));
    // A fresh grid has its heading row only. Its 33 columns are more than the 30 fields offered
    // above, so the two lists must not be taken as the same.
    EXPECT_EQ(form.grid().Rows(), 1);
    EXPECT_EQ(form.grid().Cols(), 33);
}

TEST_F(ReportWindow, ChoosingAFieldFillsItsValueListAndSetsTheComparisonFrame)
{
    QFile shippers(shippersfilepath());
    ASSERT_TRUE(shippers.open(QIODevice::WriteOnly));
    // The empty line becomes an empty entry of its own, while the line end after the last name
    // adds none.
    shippers.write("UPS\r\n\r\nUSPS & Co\r\n");
    shippers.close();
    reportform form;
    // Option 6 is checked first, so that the return to option 1 below is seen to come from
    // choosing the field.
    option(form, 6).setChecked(true);
    choose(form, QStringLiteral("Status"));
    QStringList statuses = valueList(form);
    ASSERT_GE(statuses.size(), 3);
    EXPECT_EQ(statuses.mid(statuses.size() - 2), (QStringList{"Completed", ">>Blank Status<<"}));
    EXPECT_EQ(statuses.removeDuplicates(), 0);
    EXPECT_EQ(value(form).currentText(), statuses.front());
    EXPECT_TRUE(option(form, 1).isChecked());
    EXPECT_FALSE(control<QGroupBox>(form, "Frame3").isEnabled());

    choose(form, QStringLiteral("Ship Via"));
    EXPECT_EQ(valueList(form), (QStringList{"UPS", "", "USPS & Co"}));
    EXPECT_EQ(value(form).currentText(), QStringLiteral("UPS"));
    EXPECT_FALSE(control<QGroupBox>(form, "Frame3").isEnabled());
    EXPECT_TRUE(option(form, 1).isChecked());

    choose(form, QStringLiteral("Paid Via")); // no PayMethods.cfg: an empty list, typing still possible
    EXPECT_EQ(valueList(form), QStringList{});

    // A field without a fixed list frees the frame again and starts with an empty value, so an
    // entry chosen for the field before cannot stay behind as its criterion.
    choose(form, QStringLiteral("Qty"));
    EXPECT_TRUE(control<QGroupBox>(form, "Frame3").isEnabled());
    EXPECT_EQ(value(form).currentText(), QString());
}

TEST_F(ReportWindow, TheCriteriaOfAStartComeBackAtTheNextOpeningButToIsAlwaysToday)
{
    {
        // This window is destroyed at the end of the inner block, before the next one opens, so
        // what the next one shows has to come from the file.
        reportform form;
        choose(form, QStringLiteral("Description"));
        option(form, 6).setChecked(true);
        value(form).setEditText(QStringLiteral("lamp"));
        control<QLabel>(form, "Label2").setText(QStringLiteral("Jan-02-2024"));
        control<QLabel>(form, "Label4").setText(QStringLiteral("Mar-01-2024"));
        QTest::mouseClick(&button(form, "Command1"), Qt::LeftButton);
        form.closewin_Click();
    }
    // The file holds the field, the six options in order, the value and the From date, then ten
    // empty lines. Options 4 and 6 are checked, hence True on the fourth and sixth option lines.
    // The To date set above, Mar-01-2024, is nowhere in it, so the next opening has only today to
    // show.
    EXPECT_EQ(storekit::fileBytes(reporttoolconfigpath()),
              configBytes({"Description", "False", "False", "False", "True", "False", "True", "lamp", "Jan-02-2024", "",
                           "", "", "", "", "", "", "", "", ""}));
    reportform again;
    EXPECT_EQ(field(again).currentText(), QStringLiteral("Description"));
    EXPECT_TRUE(option(again, 6).isChecked());
    EXPECT_EQ(value(again).currentText(), QStringLiteral("lamp"));
    EXPECT_EQ(label(again, "Label2"), QStringLiteral("Jan-02-2024"));
    EXPECT_EQ(label(again, "Label4"), QStringLiteral("Mar-15-2024"));

    // "Contains" with a number on a field of numbers searches for equality, and is kept so.
    choose(again, QStringLiteral("Invoice #"));
    option(again, 6).setChecked(true);
    value(again).setEditText(QStringLiteral("12"));
    again.Command1_Click();
    EXPECT_TRUE(option(again, 1).isChecked());
    // Splitting at the line feed leaves the CR on each piece. Index 0 is the field, so 1 and 6 are
    // the lines of options 1 and 6, and the comparison saved is the changed one.
    const QList<QByteArray> lines = storekit::fileBytes(reporttoolconfigpath()).split('\n');
    EXPECT_EQ(lines[1], "True\r");
    EXPECT_EQ(lines[6], "False\r");
}

TEST_F(ReportWindow, AsLongAValueAsTheValueBoxTakesComesBackAtTheNextOpening)
{
    // The longest text the box takes, in letters of three bytes each.
    QString longest;
    {
        reportform form;
        choose(form, QStringLiteral("Description"));
        option(form, 6).setChecked(true);
        // The seven marks at the end are ones that markup, quoting or addresses treat specially.
        // The text has exactly maxLength characters but far more bytes, so a limit counted in
        // bytes on the way to or from the file would show here.
        longest = QString(value(form).lineEdit()->maxLength() - 7, QChar(0x4E2D)) + QStringLiteral("&<\"'%#?");
        value(form).setEditText(longest);
        // Ends the case if the box shortened or changed the text, since the comparison after
        // reopening would then be with a value that was never entered.
        ASSERT_EQ(value(form).currentText(), longest);
        control<QLabel>(form, "Label2").setText(QStringLiteral("Jan-02-2024"));
        QTest::mouseClick(&button(form, "Command1"), Qt::LeftButton);
        form.closewin_Click();
    }
    reportform again;
    // A criteria file that cannot be read is deleted at the opening, so finding it here shows that
    // it was accepted.
    EXPECT_TRUE(QFile::exists(reporttoolconfigpath()));
    EXPECT_EQ(field(again).currentText(), QStringLiteral("Description"));
    EXPECT_EQ(value(again).currentText(), longest);
    EXPECT_EQ(label(again, "Label2"), QStringLiteral("Jan-02-2024"));
}

TEST_F(ReportWindow, ACriteriaFileThatCannotBeReadIsDeletedAndWhatCameBeforeTheFaultStays)
{
    struct Case {
        QStringList lines;
        const char* field;
    };
    // The first file fails at its field name, so the default field stays. The second has a good
    // field but Yes in place of True: UserID is kept, the value and date after it are not. The
    // third has only three lines and is refused before its field is used, so Item # shows again.
    const Case cases[] = {
        {{"Nothing Such", "True", "False", "False", "True", "False", "False", "x", "Jan-01-2024"}, "Item #"},
        {{"UserID", "Yes", "False", "False", "True", "False", "False", "x", "Jan-01-2024"}, "UserID"},
        {{"UserID", "True", "False"}, "Item #"},
    };
    for (const Case& c : cases) {
        storekit::writeBytes(reporttoolconfigpath(), configBytes(c.lines));
        reportform form;
        EXPECT_FALSE(QFile::exists(reporttoolconfigpath())) << c.lines.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(field(form).currentText(), QString::fromUtf8(c.field));
        EXPECT_EQ(value(form).currentText(), QString());
        EXPECT_EQ(label(form, "Label2"), QStringLiteral("Feb-14-2024"));
    }
}

TEST_F(ReportWindow, StartOrStopWithoutAValueAsksForOne)
{
    reportform form;
    ScriptedDialogHost host;
    // The message is answered inside the click, so it has to be expected beforehand. Without a
    // value nothing starts and nothing is saved: there is no criteria file and the status line
    // keeps its text.
    host.expectMessage("Insufficient Criteria", "No Criteria Entered", MsgResult::Ok);
    QTest::mouseClick(&button(form, "Command1"), Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(reporttoolconfigpath()));
    EXPECT_EQ(label(form, "StatusBar2"), QStringLiteral("Set Criteria and Period and Click Start"));
}

TEST_F(ReportWindow, StartListsTheMatchesOfFoldersAndArchivesSortedWithCountsAndTotals)
{
    // Three records of bob lie in two folders and an archive month. The one of amy is searched but
    // does not match, which gives 4 items and 3 matches.
    writeFolder("Completed", {{{"Item #", "30"}, {"UserID", "bob"}, {"ES", "3"}, {"SubTotal", "20.00"}, {"Qty", "1"},
                               {"Auction End", "Mar-01-2024 10:00:00"}}});
    writeFolder("Current & Recent", {{{"Item #", "5"}, {"UserID", "bob"}, {"ES", "3"}, {"SubTotal", "0.05"}, {"Qty", "2"},
                                      {"Auction End", "Mar-02-2024 10:00:00"}},
                                     {{"Item #", "7"}, {"UserID", "amy"}, {"ES", "3"}, {"SubTotal", "1.00"},
                                      {"Auction End", "Mar-02-2024 10:00:00"}}});
    writeMonth("2023", "Dec", {{{"Key", "9"}, {"Item #", "100"}, {"UserID", "bob"}, {"ES", "3"}, {"SubTotal", "1000.00"},
                                {"Qty", "3"}, {"Auction End", "Dec-20-2023 10:00:00"}}});
    buildarchivetree();
    reportform form;
    choose(form, QStringLiteral("UserID"));
    value(form).setEditText(QStringLiteral("bob"));
    // The default From of Feb-14-2024 would leave out the archive record of Dec-20-2023.
    control<QLabel>(form, "Label2").setText(QStringLiteral("Dec-01-2023"));
    QTest::mouseClick(&button(form, "Command1"), Qt::LeftButton);

    // Sorted on the field searched, then (the grid's stable sort) in the order found.
    EXPECT_EQ(column(form, "UserID"), (QStringList{"bob", "bob", "bob"}));
    QStringList items = column(form, "Item #");
    items.sort();
    EXPECT_EQ(items, (QStringList{"100", "30", "5"}));
    EXPECT_EQ(text(form, "Text1"), QStringLiteral("4 Items searched"));
    EXPECT_EQ(text(form, "Text2"), QStringLiteral("3 Matches found"));
    // Sold adds up the quantities 1, 2 and 3, not the records. The subtotals 20.00, 0.05 and
    // 1,000.00 make 1,020.05, and that divided by 6 is 170.008, shown as 170.01.
    EXPECT_EQ(label(form, "StatusBar2"),
              QStringLiteral("Entries=3  Sold=6  UnSold=0  SubTotal=1,020.05  Avg Sale=170.01"));
    EXPECT_EQ(button(form, "Command1").text(), QStringLiteral("Start"));
    EXPECT_TRUE(form.gridView().isEnabled());

    // A new run drops what the last one found.
    value(form).setEditText(QStringLiteral("amy"));
    form.Command1_Click();
    EXPECT_EQ(column(form, "Item #"), QStringList{"7"});
    EXPECT_EQ(text(form, "Text2"), QStringLiteral("1 Matches found"));
}

TEST_F(ReportWindow, StopEndsTheRunWithTheMatchesSoFarAndTheNextStartSearchesEverything)
{
    writeFolderOf("Current & Recent", 700, [](Grid& grid, int i) {
        const std::string item = std::to_string(1000 + i);
        storekit::addRecord(grid, {{"Item #", item.c_str()}, {"Description", "lamp"}, {"Auction End", "Mar-01-2024"}});
    });
    reportform form;
    choose(form, QStringLiteral("Description"));
    value(form).setEditText(QStringLiteral("lamp"));
    int yields = 0;
    // The probe is called from inside the outer Command1_Click(). The check of running() keeps it
    // to a real run, and waiting for the fourth yield lets some matches arrive first. The button
    // then means Stop, so the same handler called here ends the run and does not start another.
    setYieldProbe([&] {
        if (++yields == 4 && form.running()) {
            EXPECT_EQ(button(form, "Command1").text(), QStringLiteral("Stop"));
            EXPECT_FALSE(form.gridView().isEnabled());
            form.Command1_Click();
        }
    });
    form.Command1_Click();
    // The probe refers to locals of this case, so it has to come off before they go out of scope.
    setYieldProbe({});
    const int found = form.grid().Rows() - 1;
    // Only limits are checked, since the number found depends on how often a run yields. The
    // status line must then agree with the rows really kept.
    EXPECT_GT(found, 0);
    EXPECT_LT(found, 700);
    EXPECT_EQ(button(form, "Command1").text(), QStringLiteral("Start"));
    EXPECT_TRUE(button(form, "Command1").isEnabled());
    EXPECT_TRUE(label(form, "StatusBar2").startsWith(QStringLiteral("Entries=") + QString::number(found) + "  "));

    form.Command1_Click();
    EXPECT_EQ(form.grid().Rows() - 1, 700);
}

TEST_F(ReportWindow, ClosingTheWindowDuringARunEndsTheRunFirstAndDropsTheResults)
{
    writeFolderOf("Current & Recent", 700, [](Grid& grid, int i) {
        const std::string item = std::to_string(i);
        storekit::addRecord(grid, {{"Item #", item.c_str()}, {"Description", "lamp"}, {"Auction End", "Mar-01-2024"}});
    });
    reportform form;
    // A window never shown is not visible anyway, so without this the checks of isVisible() around
    // the closing could not tell anything.
    form.show();
    choose(form, QStringLiteral("Description"));
    value(form).setEditText(QStringLiteral("lamp"));
    int yields = 0;
    bool visibleAfterClose = true;
    setYieldProbe([&] {
        if (++yields == 4 && form.running()) {
            form.closewin_Click();
            visibleAfterClose = form.isVisible();
        }
    });
    form.Command1_Click();
    setYieldProbe({});
    EXPECT_TRUE(visibleAfterClose); // the run was still going
    EXPECT_FALSE(form.running());
    EXPECT_FALSE(form.isVisible());
    // Closing differs from Stop here: the matches found before it are dropped and only the heading
    // row is left.
    EXPECT_EQ(form.grid().Rows(), 1);
}

TEST_F(ReportWindow, PickedDatesKeepThePeriodInOrderAndCancelKeepsTheDate)
{
    reportform form;
    ScriptedDialogHost host;
    // Makes an answer for the calendar dialog: start it on the given date, then confirm with
    // Command1. The cast to a reference throws if another kind of dialog comes up. The date is
    // kept as a pointer, which suits the literals passed here.
    const auto pick = [](const char* date) {
        return [date](QDialog& d) {
            auto& cal = dynamic_cast<calendarform&>(d);
            cal.initialize(QString::fromUtf8(date));
            cal.Command1_Click();
            return d.result();
        };
    };
    // Mar-17 lies after the To date. After the message From becomes Mar-15, the To date, and does
    // not go back to Feb-14.
    host.expectDialog("calendarform", pick("Mar-17-2024"));
    host.expectMessage("Invalid Period", "From Date must be earlier or equal to To Date", MsgResult::Ok);
    QTest::mouseClick(&control<QLabel>(form, "Label2"), Qt::LeftButton);
    EXPECT_EQ(label(form, "Label2"), QStringLiteral("Mar-15-2024"));

    // From may equal To, a period of one day, so no message is expected this time.
    host.expectDialog("calendarform", pick("Mar-15-2024"));
    form.Label2_Click();
    EXPECT_EQ(label(form, "Label2"), QStringLiteral("Mar-15-2024"));

    // The mirror case: Mar-01 lies before From, which is now Mar-15, so To stays on the From date.
    host.expectDialog("calendarform", pick("Mar-01-2024"));
    host.expectMessage("Invalid Period", "To Date must be later or equal to From Date", MsgResult::Ok);
    form.Label4_Click();
    EXPECT_EQ(label(form, "Label4"), QStringLiteral("Mar-15-2024"));

    host.expectDialog("calendarform", [](QDialog& d) {
        dynamic_cast<calendarform&>(d).Command2_Click();
        return d.result();
    });
    form.Label4_Click();
    EXPECT_EQ(label(form, "Label4"), QStringLiteral("Mar-15-2024"));
    // The cancelled calendar must leave no mark: the shared flag is false again once the handler
    // has returned.
    EXPECT_FALSE(g().dialogcancelled);
}

// A window holding the result rows given by their cells (by key).
void fillResults(reportform& form, const std::vector<storekit::Cells>& rows)
{
    for (const storekit::Cells& r : rows)
        storekit::addRecord(form.grid(), r);
}

TEST_F(ReportWindow, FindSelectsTheRowsHoldingEveryWordAndBringsThemToTheTop)
{
    reportform form;
    // The words may stand in any order and case and inside longer words. The search for box red
    // fits Red box and BOXES, red, while green box lacks red.
    fillResults(form, {{{"Item #", "1"}, {"Description", "Red box"}, {"SubTotal", "1.00"}},
                       {{"Item #", "2"}, {"Description", "green box"}, {"SubTotal", "2.00"}},
                       {{"Item #", "3"}, {"Description", "BOXES, red"}, {"SubTotal", "4.00"}}});
    ScriptedDialogHost host;
    host.expectDialog("reportsearchform", [](QDialog& d) {
        EXPECT_EQ(control<QComboBox>(d, "Combo1").currentText(), QStringLiteral("Description"));
        control<QLineEdit>(d, "Text1").setText(QStringLiteral("box red"));
        QTest::mouseClick(&control<QPushButton>(d, "Command1"), Qt::LeftButton);
        return d.result();
    });
    form.srch_Click();
    // The later match ends above the earlier one, so 3 comes before 1, and rows 1 and 2 are the
    // selection. The status line then covers the selected rows alone: 1.00 and 4.00 make 5.00.
    // With nothing sold the average shows .00.
    EXPECT_EQ(column(form, "Item #"), (QStringList{"3", "1", "2"}));
    EXPECT_EQ(form.grid().selectedRowsTopDown(), (std::vector<int>{1, 2}));
    EXPECT_EQ(label(form, "StatusBar2"), QStringLiteral("Entries=2  Sold=0  UnSold=0  SubTotal=5.00  Avg Sale=.00"));

    // Cancel changes nothing; the dialog then opens on the field of the last confirmed find.
    host.expectDialog("reportsearchform", [](QDialog& d) {
        control<QLineEdit>(d, "Text1").setText(QStringLiteral("green"));
        control<QPushButton>(d, "Command2").click();
        return d.result();
    });
    form.srch_Click();
    EXPECT_EQ(column(form, "Item #"), (QStringList{"3", "1", "2"}));
    EXPECT_EQ(reportsearchfield(), QStringLiteral("Description"));
}

TEST_F(ReportWindow, DeleteRemovesTheSelectedRowsAfterAskingAndASelectedRangeSortsAlone)
{
    reportform form;
    form.show();
    fillResults(form, {{{"Item #", "4"}}, {{"Item #", "3"}}, {{"Item #", "2"}}, {{"Item #", "1"}}});
    form.grid().setSelectedRows({2, 3});
    // The sort direction is shared state, so it gets a known start. Rows 2 and 3 hold the items 3
    // and 2; sorted alone they become 2 and 3 between 4 and 1. Cancel comes back true so that the
    // grid does not sort the whole list as well. The same signal sent again turns the two rows
    // round.
    g().sortorder = 2;
    bool cancel = false;
    int order = static_cast<int>(SortOrder::GenericAscending);
    Q_EMIT form.gridView().BeforeSort(0, order, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(column(form, "Item #"), (QStringList{"4", "2", "3", "1"}));
    Q_EMIT form.gridView().BeforeSort(0, order, cancel);
    EXPECT_EQ(column(form, "Item #"), (QStringList{"4", "3", "2", "1"}));

    ScriptedDialogHost host;
    host.expectMessage("Confirm Remove Items", "Remove Selected Items from Report?", MsgResult::No);
    QTest::keyClick(&form.gridView(), Qt::Key_Delete);
    // Five rows with the headings: No removes nothing, and the selection is still there for the
    // second try.
    EXPECT_EQ(form.grid().Rows(), 5);
    host.expectMessage("Confirm Remove Items", "Remove Selected Items from Report?", MsgResult::Yes);
    QTest::keyClick(&form.gridView(), Qt::Key_Delete);
    EXPECT_EQ(column(form, "Item #"), (QStringList{"4", "1"}));
}

TEST_F(ReportWindow, CreateReportWritesTheSelectedResultsAndOpensThePage)
{
    reportform form;
    ScriptedDialogHost host;
    form.Command3_Click(); // no results: nothing at all
    fillResults(form, {{{"Item #", "1"}, {"Total Charges", "10"}}, {{"Item #", "2"}, {"Total Charges", "2.5"}}});
    choose(form, QStringLiteral("Item #"));
    value(form).setEditText(QStringLiteral("1"));
    host.expectDialog("reportsetupform", [&](QDialog& d) {
        // The case selects no row itself, yet both are selected by the time the chooser opens, so
        // the report covers all results.
        EXPECT_EQ(form.grid().SelectedRows(), 2);
        auto& chooser = dynamic_cast<reportsetupform&>(d);
        EXPECT_EQ(chooser.chosenFields(), defaultresearchfields());
        // Command5 writes while the chooser is still open, so the status line can be read from
        // here. Command6 then ends the chooser as a cancel, which takes back nothing already
        // written.
        QTest::mouseClick(&control<QPushButton>(d, "Command5"), Qt::LeftButton);
        EXPECT_EQ(label(form, "StatusBar2"), QStringLiteral("Done"));
        control<QPushButton>(d, "Command6").click();
        return d.result();
    });
    form.Command3_Click();
    const QString page = QString::fromUtf8(storekit::fileBytes(researchpagepath()));
    // The title is put together from the field, the comparison and the value, with the quotes
    // written as entities. The charges 10 and 2.5 add up to the 12.50 looked for below.
    EXPECT_TRUE(page.contains(QStringLiteral("<TITLE>Items where Item # equals &quot;1&quot;</TITLE>")));
    EXPECT_TRUE(page.contains(QStringLiteral("12.50&nbsp</TD>")));
    EXPECT_TRUE(QFile::exists(researchcsvpath()));
    EXPECT_TRUE(QFile::exists(researchlayoutpath(1)));
    ASSERT_EQ(test::openedUrls().size(), 1u);
    EXPECT_EQ(test::openedUrls()[0].toLocalFile(), researchpagepath());
    EXPECT_TRUE(g().dialogcancelled); // Cancel of the chooser
}

class LayoutChooser : public ReportTest
{
protected:
    QListWidget& list(reportsetupform& f, const char* name) { return control<QListWidget>(f, name); }
    static QStringList headings()
    {
        Grid grid;
        initializereportgrid(grid);
        return grid.rowTexts(0);
    }
};

TEST_F(LayoutChooser, EachLayoutIsKeptWhenLeftAndAMissingOneShowsTheDefaults)
{
    reportsetupform chooser(headings());
    chooser.show();
    EXPECT_EQ(chooser.chosenFields(), defaultresearchfields());
    // The 33 grid headings less the 7 default fields, plus Buyer's Address, which is offered in
    // addition and stands last, make 27.
    EXPECT_EQ(chooser.availableFields().size(), 33 - 7 + 1);
    EXPECT_EQ(chooser.availableFields().last(), QStringLiteral("Buyer's Address"));
    EXPECT_EQ(control<QComboBox>(chooser, "Combo1").count(), 5);

    // Layout Two: fields moved, then Three: Two is written before Three is read.
    QTest::mouseClick(&control<QRadioButton>(chooser, "Option2"), Qt::LeftButton);
    list(chooser, "List1").setCurrentRow(chooser.availableFields().indexOf(QStringLiteral("Buyer's Address")));
    // Command1 puts the field marked in List1 at the end of the chosen ones. Command2 below sends
    // a chosen field back to the end of the available ones, which is why Item # is last there
    // afterwards.
    chooser.Command1_Click();
    list(chooser, "List2").setCurrentRow(0);
    chooser.Command2_Click();
    list(chooser, "List2").setCurrentRow(0);
    chooser.Command3_Click(); // Move Up on the first: nothing
    // Moves the field down. The mark goes along with it, from row 0 to row 1, so a further click
    // would move the same field on.
    chooser.Command4_Click();
    EXPECT_EQ(list(chooser, "List2").currentRow(), 1);
    const QStringList two = chooser.chosenFields();
    EXPECT_EQ(two.last(), QStringLiteral("Buyer's Address"));
    EXPECT_EQ(chooser.availableFields().last(), QStringLiteral("Item #"));
    QTest::mouseClick(&control<QRadioButton>(chooser, "Option3"), Qt::LeftButton);
    EXPECT_EQ(chooser.chosenFields(), defaultresearchfields());
    EXPECT_EQ(storekit::fileBytes(researchlayoutpath(2)), configBytes(two));

    // An emptied layout is not written: coming back shows its old fields.
    while (!chooser.chosenFields().isEmpty()) {
        // Command2 works on the marked row, so the first row is marked anew on each pass until
        // none is left.
        list(chooser, "List2").setCurrentRow(0);
        chooser.Command2_Click();
    }
    chooser.Option_Click(2);
    EXPECT_FALSE(QFile::exists(researchlayoutpath(3)));
    EXPECT_EQ(chooser.chosenFields(), two);
}

TEST_F(LayoutChooser, ALayoutFileIsReadLineByLineWhateverItNames)
{
    storekit::writeBytes(researchlayoutpath(1), configBytes({"Qty", "Qty", "No Such Field", "UserID"}));
    reportsetupform chooser(headings());
    EXPECT_EQ(chooser.chosenFields(), (QStringList{"Qty", "Qty", "No Such Field", "UserID"}));
    EXPECT_FALSE(chooser.availableFields().contains(QStringLiteral("Qty")));
    EXPECT_FALSE(chooser.availableFields().contains(QStringLiteral("UserID")));
    // A repeated name and an unknown one are kept among the chosen fields. Of the 34 fields that
    // can be offered only Qty and UserID are used up, Qty once despite its two lines, so 32
    // remain.
    EXPECT_EQ(chooser.availableFields().size(), 34 - 2);
}

TEST_F(LayoutChooser, WriteReportChecksFieldsAndSelectionAndCancelTellsTheCaller)
{
    ScriptedDialogHost host;
    reportsetupform chooser(headings());
    bool selected = false;
    int written = 0;
    // The chooser asks and tells its caller through these two callbacks: whether rows are
    // selected, and that the report is to be written. Counting the calls shows which clicks got
    // past its checks.
    chooser.hasselection = [&] { return selected; };
    chooser.writereport = [&] { ++written; };
    host.expectMessage("No Items Selected", "No Items Selected for Report", MsgResult::Ok);
    chooser.Command5_Click();
    selected = true;
    control<QComboBox>(chooser, "Combo1").setCurrentText(QStringLiteral("4"));
    chooser.Command5_Click();
    chooser.Command5_Click();
    EXPECT_EQ(written, 2);
    EXPECT_EQ(settings().reportfontsize, 4);
    while (!chooser.chosenFields().isEmpty()) {
        list(chooser, "List2").setCurrentRow(0);
        chooser.Command2_Click();
    }
    host.expectMessage("No Fields Selected", "Select Field for Report", MsgResult::Ok);
    chooser.Command5_Click();
    EXPECT_EQ(written, 2);
    // Cleared first, so that the true below can only come from Command6.
    g().dialogcancelled = false;
    chooser.Command6_Click();
    EXPECT_TRUE(g().dialogcancelled);

    // As a pure chooser an empty list ends the window without a word and writes no file.
    QFile::remove(researchlayoutpath(1));
    reportsetupform pure(headings());
    pure.layoutonly = true;
    while (!pure.chosenFields().isEmpty()) {
        list(pure, "List2").setCurrentRow(0);
        pure.Command2_Click();
    }
    // The result is Accepted even with no fields chosen, so a caller has to look at the list as
    // well as at the result.
    pure.Command5_Click();
    EXPECT_EQ(pure.result(), QDialog::Accepted);
    EXPECT_FALSE(QFile::exists(researchlayoutpath(1)));
}

} // namespace bm::reportwindow_test
