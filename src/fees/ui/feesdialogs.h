#pragma once

#include "ui_ebayfeesperiodform.h"
#include "ui_reportperiodform.h"
#include "ui_statusfolderselectform.h"

#include <QDialog>
#include <QString>
#include <QStringList>

namespace bm {

// "Download eBay Fees": how many days of fees to read, 1 to 120 (the setting `feesdays`).
class ebayfeesperiodform : public QDialog, private Ui::ebayfeesperiodform
{
    Q_OBJECT

public:
    explicit ebayfeesperiodform(QWidget* parent = nullptr);
    void Command1_Click();
    int days() const { return m_days; }

private:
    int m_days = 0;
};
// The days chosen; 0 when the seller cancelled.
int askfeedays();

// The month and year of a report: the month names and the last three years to choose from, any
// text typed. The caller gives the caption.
class reportperiodform : public QDialog, private Ui::reportperiodform
{
    Q_OBJECT

public:
    explicit reportperiodform(QWidget* parent = nullptr);
    void initialize();
    void Command1_Click();
};
// Opens the period dialog on the current period; afterwards reportperiod() holds the choice.
void getreportperiod(const QString& caption);

// "Status Folder Selector": the folder whose records get the fees, remembered in
// \Config\feesfolder.cfg.
class statusfolderselectform : public QDialog, private Ui::statusfolderselectform
{
    Q_OBJECT

public:
    explicit statusfolderselectform(QWidget* parent = nullptr);
    void initialize();
    void Command1_Click();
    const QString& chosen() const { return m_chosen; }

private:
    QString m_chosen;
};
QString feesfolderpath();
// The folders to choose from: "Current & Recent", each status of the status table once, "Completed".
QStringList feesfolderlist();
// The folder chosen; "" when cancelled or none selected.
QString choosefeesfolder();

} // namespace bm
