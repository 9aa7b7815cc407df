#pragma once

#include <QDate>

namespace bm {

// The days of a month as the calendar lays them out: one week per row from Sunday, row 1 holding
// the 1st; `at(row, col)` is the day in rows 1..6, columns 0..6, or 0.
struct MonthLayout {
    int days[7][7] = {};
    int at(int row, int col) const { return days[row][col]; }
};
MonthLayout monthLayout(int year, int month);
// The number of days of the month of `date` (28 to 31).
int lastday(const QDate& date);

} // namespace bm
