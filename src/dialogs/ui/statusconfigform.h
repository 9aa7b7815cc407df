#pragma once

#include "dialogs/statusrules.h"

#include "ui_statusconfigform.h"

#include <QDialog>
#include <QString>
#include <QStringList>

namespace bm {

class Grid;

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
