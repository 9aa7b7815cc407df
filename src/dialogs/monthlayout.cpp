#include "dialogs/monthlayout.h"

namespace bm {

int lastday(const QDate& date)
{
    // Counted from the 27th on, a day at a time, until the month changes.
    QDate day(date.year(), date.month(), 27);
    int last = 27;
    while (day.addDays(1).month() == date.month()) {
        day = day.addDays(1);
        ++last;
    }
    return last;
}

MonthLayout monthLayout(int year, int month)
{
    MonthLayout layout;
    const QDate first(year, month, 1);
    if (!first.isValid())
        return layout;
    int row = 1;
    int col = first.dayOfWeek() % 7;   // Qt counts Monday as 1 and Sunday as 7; the grid starts on Sunday
    const int days = lastday(first);
    for (int d = 1; d <= days; ++d) {
        layout.days[row][col] = d;
        if (++col > 6) {
            col = 0;
            ++row;
        }
    }
    return layout;
}

} // namespace bm
