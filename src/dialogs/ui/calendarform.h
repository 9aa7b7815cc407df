#pragma once

#include "dialogs/monthlayout.h"
#include "platform/grid.h"
#include "ui_calendarform.h"

#include <QDate>
#include <QDialog>
#include <QString>

namespace bm {

// The date picker. A caller clears dialogcancelled, calls initialize with a start date
// "mmm-dd-yyyy", shows it (dialogs().exec), and when dialogcancelled is still false reads the
// picked date from g().calendardate. "&Apply " only ends the window; Cancel, the close box and the
// window going set dialogcancelled.
class calendarform : public QDialog, private Ui::calendarform
{
    Q_OBJECT

public:
    explicit calendarform(QWidget* parent = nullptr);
    ~calendarform() override;

    void initialize(const QString& startdate);
    void fillcombos();
    void fillcalendar();
    void showcurrentdate();

    void calendargrid_Click();
    void Combo1_Click();
    void Combo2_Click();
    void Command1_Click();
    void Command2_Click();
    void reject() override;

    // What the window shows: the date marked as picked, and the grid of days.
    QDate currentDate() const { return m_current; }
    QString pickedDay() const { return m_pickedDay; }
    const Grid& days() const { return m_days; }
    Grid& days() { return m_days; }

private:
    void layOutGrid();

    Grid m_days;
    QDate m_current;
    QString m_shownMonth;
    QString m_shownYear;
    QString m_pickedDay;
};

// Picks a new Status Date for record `row` of fromgrid with the calendar (today when the cell is
// empty) and gives the line of the record's current status in its history that date. Cancel leaves
// the record as it was; a row outside the records does nothing.
void editstatusdate(int row);

} // namespace bm
