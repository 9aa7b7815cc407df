/*
 * Checks the month arithmetic on its own and then the calendar window through its controls. The
 * fixture fixes the clock, puts a start date in the globals and initializes a form with it. The
 * tests then click cells, pick from the lists and press Command1 to apply or Command2 to cancel.
 * What the window decides comes back through g().calendardate and g().dialogcancelled. Those
 * globals outlive a test, so each test relies on SetUp or on its own first lines to set them.
 */
#include "dialogs/ui/calendarform.h"

#include "core/globals.h"
#include "platform/clock.h"
#include "platform/gridview.h"
#include "support/controls.h"
#include "support/scripteddialoghost.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace bm::calendarform_test {
namespace {

using test::control;

// The rows 1..6 of a month as text: each week its days, blank for an empty cell.
QStringList weeks(const MonthLayout& layout)
{
    // Starts at row 1 because layout rows are numbered as in the grid, where row 0 is the header.
    // An empty cell is 0 in the layout and is written as a dot, so every row has seven entries.
    QStringList rows;
    for (int r = 1; r < 7; ++r) {
        QStringList cells;
        for (int c = 0; c < 7; ++c)
            cells << (layout.at(r, c) ? QString::number(layout.at(r, c)) : QStringLiteral("."));
        rows << cells.join(QLatin1Char(' '));
    }
    return rows;
}

TEST(MonthLayout, WeeksStartOnSundayFromTheWeekdayOfTheFirst)
{
    // January 2005 starts on a Saturday and has 31 days: its 30th and 31st are in row 6.
    EXPECT_EQ(weeks(monthLayout(2005, 1)),
              (QStringList{". . . . . . 1", "2 3 4 5 6 7 8", "9 10 11 12 13 14 15", "16 17 18 19 20 21 22",
                           "23 24 25 26 27 28 29", "30 31 . . . . ."}));
    // February 2015 starts on a Sunday and has 28 days: rows 1 to 4 exactly.
    EXPECT_EQ(weeks(monthLayout(2015, 2)),
              (QStringList{"1 2 3 4 5 6 7", "8 9 10 11 12 13 14", "15 16 17 18 19 20 21", "22 23 24 25 26 27 28",
                           ". . . . . . .", ". . . . . . ."}));
}

TEST(MonthLayout, LastDayKnowsMonthLengthsAndLeapYears)
{
    // The day within the date must not matter: Feb-10-2004 and Feb-29-2024 both give 29. 1900 and
    // 2000 cover the century rule, since a year divisible by 100 is a leap year only if 400
    // divides it too.
    const struct {
        QDate date;
        int days;
    } cases[] = {
        {QDate(2005, 1, 5), 31},  {QDate(2005, 4, 30), 30}, {QDate(2005, 2, 1), 28},  {QDate(2004, 2, 10), 29},
        {QDate(1900, 2, 1), 28},  {QDate(2000, 2, 1), 29},  {QDate(2024, 2, 29), 29}, {QDate(2005, 12, 31), 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(lastday(c.date), c.days);
    }
}

class Calendar : public ::testing::Test
{
protected:
    // The form member is constructed before SetUp runs, so only initialize and later calls are
    // sure to see this clock; the year list is checked against it. The flag is cleared because a
    // form destroyed earlier leaves it set.
    void SetUp() override
    {
        clock().setNow(QDateTime(QDate(2005, 6, 15), QTime(10, 0)));
        g().calendardate = QStringLiteral("Jan-05-2005");
        g().dialogcancelled = false;
        form.initialize(g().calendardate);
    }

    // The seller clicks a cell of the grid (row 0 is the header row).
    void clickCell(int row, int col)
    {
        // Header cells are not part of the model and have no index, so row 0 is clicked on the
        // header's own viewport, 5 pixels inside the section.
        GridView& view = control<GridView>(form, "calendargrid");
        if (row == 0) {
            QTest::mouseClick(view.horizontalHeader()->viewport(), Qt::LeftButton, {},
                              QPoint(view.horizontalHeader()->sectionViewportPosition(col) + 5, 5));
            return;
        }
        // Model rows begin below the header, hence row - 1: grid row 2 is model row 1. visualRect
        // answers in viewport coordinates, so the click goes to the viewport and not to the view.
        const QRect cell = view.visualRect(form.days().index(row - 1, col));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.center());
    }
    // An invalid colour means the cell has none of its own, which the tests read as "not marked".
    QColor back(int row, int col) const { return form.days().CellBackColor(row, col); }
    QComboBox& months() { return control<QComboBox>(form, "Combo1"); }
    QComboBox& years() { return control<QComboBox>(form, "Combo2"); }
    void apply() { control<QPushButton>(form, "Command1").click(); }

    calendarform form;
};

TEST_F(Calendar, ShowsTheStartMonthWithItsDayMarkedAndTheListsSet)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Calendar"));
    EXPECT_EQ(form.days().TextMatrix(0, 0), QStringLiteral("Sun"));
    EXPECT_EQ(form.days().ColKey(6), QStringLiteral("Sat"));
    EXPECT_EQ(form.days().ColWidth(3), Twips(450));
    // The 1st is alone in row 1 under Saturday, so row 2 starts with the 2nd and its column 3
    // holds the 5th.
    EXPECT_EQ(form.days().TextMatrix(2, 3), QStringLiteral("5"));
    EXPECT_EQ(back(2, 3), QColor(0, 255, 255));
    EXPECT_FALSE(back(2, 4).isValid());
    EXPECT_EQ(months().currentText(), QStringLiteral("Jan"));
    EXPECT_EQ(months().count(), 12);
    // This year is 2005: 1998 to 2006.
    EXPECT_EQ(years().count(), 9);
    // Entry i is the year 1998 + i; the tests below pick years by this index.
    EXPECT_EQ(years().itemText(0), QStringLiteral("1998"));
    EXPECT_EQ(years().itemText(8), QStringLiteral("2006"));
    EXPECT_EQ(years().currentText(), QStringLiteral("2005"));
}

TEST_F(Calendar, ApplyingWithoutAClickReturnsTheStartDate)
{
    apply();
    EXPECT_EQ(g().calendardate, QStringLiteral("Jan-05-2005"));
    EXPECT_FALSE(g().dialogcancelled);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(Calendar, AClickedDayIsMarkedAndReturnedWithTwoDigits)
{
    clickCell(2, 0);   // the 2nd
    // The picked day is held without padding; the leading zero appears only in the date that
    // applying writes.
    EXPECT_EQ(form.pickedDay(), QStringLiteral("2"));
    EXPECT_EQ(back(2, 0), QColor(0, 255, 255));
    EXPECT_FALSE(back(2, 3).isValid()) << "the day picked before is no longer marked";
    apply();
    EXPECT_EQ(g().calendardate, QStringLiteral("Jan-02-2005"));
}

TEST_F(Calendar, AnEmptyCellOrTheHeaderLeavesThePreviousDayMarked)
{
    clickCell(1, 0);   // empty: January 2005 starts on Saturday
    EXPECT_EQ(back(2, 3), QColor(0, 255, 255));
    clickCell(0, 2);   // the header row
    EXPECT_EQ(back(2, 3), QColor(0, 255, 255));
    EXPECT_EQ(form.days().TextMatrix(0, 2), QStringLiteral("Tue")) << "a header click sorts nothing";
    apply();
    EXPECT_EQ(g().calendardate, QStringLiteral("Jan-05-2005"));
}

TEST_F(Calendar, PickingAMonthPicksItsFirstAndPickingAYearKeepsTheDay)
{
    clickCell(3, 3);   // the 12th
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is emitted by hand.
    months().setCurrentIndex(2);
    Q_EMIT months().activated(2);
    EXPECT_EQ(form.pickedDay(), QStringLiteral("1"));
    EXPECT_EQ(form.days().TextMatrix(1, 2), QStringLiteral("1")) << "March 2005 starts on a Tuesday";
    // Row 1 ends with the 5th and row 2 with the 12th, so row 3 runs from 13 to 19 and column 3 is
    // the 16th. A day other than 1 is needed to show that the year change keeps it.
    clickCell(3, 3);   // the 16th of March
    years().setCurrentIndex(4);   // 2002
    Q_EMIT years().activated(4);
    EXPECT_EQ(form.pickedDay(), QStringLiteral("16"));
    EXPECT_EQ(form.days().TextMatrix(1, 5), QStringLiteral("1")) << "March 2002 starts on a Friday";
    apply();
    EXPECT_EQ(g().calendardate, QStringLiteral("Mar-16-2002"));
}

TEST_F(Calendar, TheTwentyNinthOfFebruaryInAYearWithoutItBecomesTheTwentyEighth)
{
    form.initialize(QStringLiteral("Feb-29-2004"));
    EXPECT_EQ(form.pickedDay(), QStringLiteral("29"));
    // Entry 7 is 1998 + 7 = 2005, which has no 29th of February.
    years().setCurrentIndex(7);   // 2005
    Q_EMIT years().activated(7);
    apply();
    EXPECT_EQ(g().calendardate, QStringLiteral("Feb-28-2005"));
}

TEST(CalendarWindow, AStartYearOutsideTheListIsShownAsTheListsText)
{
    clock().setNow(QDateTime(QDate(2005, 6, 15), QTime(10, 0)));
    calendarform form;
    form.initialize(QStringLiteral("Jul-04-1976"));
    EXPECT_EQ(control<QComboBox>(form, "Combo2").currentText(), QStringLiteral("1976"));
    // The count is still 9, so 1976 is displayed without being added to the entries 1998 to 2006.
    EXPECT_EQ(control<QComboBox>(form, "Combo2").count(), 9);
    EXPECT_EQ(control<QComboBox>(form, "Combo1").currentText(), QStringLiteral("Jul"));
    EXPECT_EQ(form.days().TextMatrix(1, 4), QStringLiteral("1")) << "July 1976 starts on a Thursday";
    control<QPushButton>(form, "Command1").click();
    EXPECT_EQ(g().calendardate, QStringLiteral("Jul-04-1976"));
}

TEST_F(Calendar, CancelAndTheCloseBoxSetTheFlagAndLeaveTheDate)
{
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        // Both rounds share one form and the first leaves the flag true, so without this the
        // second would pass unearned.
        g().dialogcancelled = false;
        // Picks the 20th, so a date written before applying would show up as Jan-20-2005.
        clickCell(4, 4);
        if (closeBox) {
            // QDialog turns a close into a rejection only while it is visible, so it is shown
            // first.
            form.show();
            form.close();
        } else {
            control<QPushButton>(form, "Command2").click();
        }
        EXPECT_TRUE(g().dialogcancelled);
        EXPECT_EQ(g().calendardate, QStringLiteral("Jan-05-2005"));
    }
}

TEST(CalendarWindow, AStartDateItCannotReadGivesNoDate)
{
    calendarform form;
    form.initialize(QStringLiteral("31/12/2005"));
    // initialize takes its date as an argument, so the global is set separately; it must come
    // through Command1 unchanged.
    g().calendardate = QStringLiteral("31/12/2005");
    control<QPushButton>(form, "Command1").click();
    EXPECT_EQ(g().calendardate, QStringLiteral("31/12/2005")) << "never an empty date";
}

TEST(CalendarWindow, GoingAwaySetsTheCancelFlag)
{
    g().dialogcancelled = false;
    {
        // No button is pressed: the flag is set by the time the block has destroyed the form.
        calendarform form;
        form.initialize(QStringLiteral("Jan-05-2005"));
    }
    EXPECT_TRUE(g().dialogcancelled);
}

} // namespace
} // namespace bm::calendarform_test
