#pragma once

#include "ui_statusconfigform.h"

#include <QDialog>
#include <QString>
#include <QStringList>

namespace bm {

class Grid;

// The folder order as the order dialog lists it: "Current & Recent", each status of the table once
// in the order of its first row (not empty, neither fixed folder; a status of blanks is listed),
// "Completed".
QStringList statusorderlist(const Grid& table);
// Moves the first row of each listed status (entries 1 .. n-2) to the top of the table in list
// order; the other rows follow in their former order. A status is found exactly first, then in
// another letter case, so that twins such as "Paid" and "paid" each keep their own row.
void applystatusorder(Grid& table, const QStringList& list);

// "ReOrder Status Folders": the list moves until Apply writes the order to the status table, saves
// it and rebuilds the folder tree; the first and last entries never move.
class statusconfigform : public QDialog, private Ui::statusconfigform
{
    Q_OBJECT

public:
    explicit statusconfigform(QWidget* parent = nullptr);

    void Form_Load();
    bool notinthelist(const QString& status) const;
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

    QStringList entries() const;
};

void showstatusconfigform();

} // namespace bm
