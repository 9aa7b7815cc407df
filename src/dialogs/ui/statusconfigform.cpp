/*
 * Lets the user reorder the status names in a list box and hands the result to the status table.
 * The constructor fills the list from the table, the two move buttons change nothing but the list,
 * and Command3 passes its entries to applystatusorder before reloading the folder setup. Until
 * then closing the window discards the moves.
 */
#include "dialogs/ui/statusconfigform.h"

#include "core/statustable.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/tablefile.h"

#include <QListWidget>
#include <QPushButton>

namespace bm {
namespace statusconfigform_detail {

const QString kCurrent = QStringLiteral("Current & Recent");
const QString kCompleted = QStringLiteral("Completed");

} // namespace statusconfigform_detail

namespace scd = statusconfigform_detail;

statusconfigform::statusconfigform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &statusconfigform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &statusconfigform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &statusconfigform::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &statusconfigform::Command4_Click);
    Form_Load();
}

void statusconfigform::Form_Load()
{
    List1->clear();
    // A repeated name is listed once, at its first place, except the two fixed names, which are
    // added whenever they occur. The comparison is case-sensitive, so "Paid" and "paid" both
    // appear.
    for (const QString& status : statusorderlist(brindgrid()))
        if (notinthelist(status) || status == scd::kCurrent || status == scd::kCompleted)
            List1->addItem(status);
}

bool statusconfigform::notinthelist(const QString& status) const
{
    for (int i = 0; i < List1->count(); ++i)
        if (List1->item(i)->text() == status)
            return false;
    return true;
}

QStringList statusconfigform::entries() const
{
    QStringList list;
    for (int i = 0; i < List1->count(); ++i)
        list.append(List1->item(i)->text());
    return list;
}

void statusconfigform::Command1_Click()
{
    const int i = List1->currentRow();
    // Row 1 may not move up, as that would displace the first entry. With five entries, rows 2 and
    // 3 can move; no selection gives -1 and stops here too.
    if (i < 2 || i >= List1->count() - 1)
        return;
    const QString above = List1->item(i - 1)->text();
    List1->item(i - 1)->setText(List1->item(i)->text());
    List1->item(i)->setText(above);
    List1->setCurrentRow(i - 1);
}

void statusconfigform::Command2_Click()
{
    const int i = List1->currentRow();
    // The mirror case: with five entries rows 1 and 2 can move down, while row 3 would displace
    // the last.
    if (i < 1 || i >= List1->count() - 2)
        return;
    const QString below = List1->item(i + 1)->text();
    List1->item(i + 1)->setText(List1->item(i)->text());
    List1->item(i)->setText(below);
    List1->setCurrentRow(i + 1);
}

void statusconfigform::Command3_Click()
{
    applystatusorder(brindgrid(), entries());
    try {
        reloadfoldersetup();
    } catch (const TableFileError& e) {
        // The table already has the new order, so a failure is reported and the window still
        // closes as applied.
        msgbox(QStringLiteral("Error #75 | ") + e.message(), MsgButtons::OkOnly,
               QStringLiteral("Error Saving Status Folder Order"), MsgIcon::Exclamation);
    }
    accept();
}

void statusconfigform::Command4_Click()
{
    reject();
}

void showstatusconfigform()
{
    statusconfigform form;
    dialogs().exec(form);
}

} // namespace bm
