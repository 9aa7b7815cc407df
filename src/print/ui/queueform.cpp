/*
 * Shows how many print jobs of each kind and how many addresses wait, and acts on them. The counts
 * come from the jobs grid and the address queue each time the window becomes active, and they
 * decide which buttons can be pressed. Print hides the window, hands over to one of the runs of
 * queueruns.h and then closes it. Deleting jobs changes the grid in memory first and saves it
 * after, undoing the change when the save fails. Recall reads the file the invoice run wrote
 * before printing, and the numbers chosen there become queued jobs again.
 */
#include "print/ui/queueform.h"

#include "buyers/addressexport.h"
#include "core/globals.h"
#include "core/hooks.h"
#include "dialogs/failurebox.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/tablefile.h"
#include "print/addressqueue.h"
#include "print/printjobs.h"
#include "print/ui/labelcommand.h"
#include "print/ui/queueruns.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>

namespace bm {

namespace queueform_detail {

// Shows the count and ties the given buttons to it: 0 disables them, any other count enables them.
void showcount(QLabel* label, int count, std::initializer_list<QPushButton*> buttons)
{
    label->setText(QString::number(count));
    for (QPushButton* button : buttons)
        button->setEnabled(count != 0);
}

// The lines of the recall file as written (no trimming), so each matches the job it was; nothing
// when the file cannot be read (the seller was told).
std::optional<QStringList> recallnumbers()
{
    QFile file(invoicerecallpath());
    if (!file.open(QIODevice::ReadOnly)) {
        showFailureBox(53, QStringLiteral("%1 could not be read: %2").arg(file.fileName(), file.errorString()),
                       QStringLiteral("Recall Failure"));
        // None is not the same as an empty list: on none the caller opens no window, while an
        // empty file still gives a list to show.
        return std::nullopt;
    }
    // Local 8-bit matches the toLocal8Bit with which saveinvoicerecall writes the numbers.
    QString text = QString::fromLocal8Bit(file.readAll());
    // The file is opened without text mode, so its CR LF line ends arrive as they are; a CR left
    // on a number would keep it from matching.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The line end after the last number leaves an empty piece: "101\r\n102\r\n" splits into 101,
    // 102 and "", and the last is dropped. An empty file splits into one empty piece and so gives
    // an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace queueform_detail

namespace qfd = queueform_detail;

queueform::queueform(QWidget* parent)
    : QDialog(parent)
{
    // Creates the buttons, so it has to come before the connects.
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &queueform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &queueform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &queueform::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &queueform::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &queueform::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &queueform::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &queueform::Command7_Click);
    connect(Command8, &QPushButton::clicked, this, &queueform::Command8_Click);
    connect(Command9, &QPushButton::clicked, this, &queueform::Command9_Click);
    connect(Command10, &QPushButton::clicked, this, &queueform::Command10_Click);
}

void queueform::Form_Activate()
{
    const PrintJobCounts counts = countprintjobs(false);
    qfd::showcount(Label2, counts.avery, {Command1, Command5});
    qfd::showcount(Label8, queuedaddresses(), {Command9});
    Command8->setEnabled(queuedaddresses() != 0);
    Command8->setToolTip(QStringLiteral("Write to CSV file for importing into Shipping Assistant"));
    qfd::showcount(Label4, counts.priority, {Command2, Command6});
    qfd::showcount(Label6, counts.invoice, {Command3, Command7});
    // Recall depends on the file alone, not on the invoices now queued.
    Command10->setEnabled(QFileInfo::exists(invoicerecallpath()));
}

void queueform::changeEvent(QEvent* event)
{
    // Qt sends this event when the window loses activation as well as when it gains it; only the
    // gain counts again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    QDialog::changeEvent(event);
}

void queueform::printrun(void (*run)())
{
    hide();
    // Lets the hiding take effect before the run takes over this thread.
    doevents();
    run();
    accept();
}

void queueform::Command1_Click()
{
    printrun(&printaveryqueue);
}

void queueform::Command2_Click()
{
    printrun(&printpriorityqueue);
}

void queueform::Command3_Click()
{
    printrun(&printinvoicequeue);
}

void queueform::Command4_Click()
{
    accept();
}

// `kind` names a grid column; a row belongs to the kind when its cell there is not empty, and the
// whole row is removed.
void queueform::deletekind(const QString& kind, const QString& question, const QString& title, QLabel* count)
{
    if (msgbox(question, MsgButtons::YesNo, title, MsgIcon::Question, kNoByDefault) != MsgResult::Yes)
        return;
    Grid& grid = jobsgrid();
    std::vector<int> rows;
    // Holds every row, not only the deleted ones, because the undo rebuilds the whole grid.
    std::vector<QStringList> before;
    for (int r = 1; r < grid.Rows(); ++r) {
        before.push_back(grid.rowTexts(r));
        if (!grid.text(r, kind).isEmpty())
            rows.push_back(r);
    }
    // Removed together after the loop: taking row 1 out during it would move row 2 up to 1, and
    // the loop, going on to 2, would pass over it.
    grid.removeRows(rows);
    try {
        saveprintjobs();
    } catch (const TableFileError& e) {
        // The file is as it was (saves are atomic), and so becomes the queue in memory again: from
        // what it held, not from the file, which may be the one that cannot be read (its reading
        // would tell a second failure and start the queue empty).
        grid.setRows(1 + static_cast<int>(before.size()));
        for (int r = 1; r < grid.Rows(); ++r) {
            // Row 0 of the grid is not a job, so grid row 1 is `before[0]`.
            const QStringList& cells = before[static_cast<size_t>(r - 1)];
            for (int c = 0; c < cells.size(); ++c)
                grid.setTextMatrix(r, c, cells[c]);
        }
        showFailureBox(75, e.message(), title);
        return;
    }
    // Reached only once the queue is saved; no row of this kind is left, so 0 needs no new count.
    count->setText(QStringLiteral("0"));
}

void queueform::Command5_Click()
{
    deletekind(QStringLiteral("Avery"), QStringLiteral("Delete All Queued Avery Label Jobs ?"),
               QStringLiteral("Confirm Delete Avery Queue"), Label2);
}

void queueform::Command6_Click()
{
    deletekind(QStringLiteral("Priority"), QStringLiteral("Delete All Queued Priority Mail Label Jobs ?"),
               QStringLiteral("Confirm Delete Priority Mail Queue"), Label4);
}

void queueform::Command7_Click()
{
    deletekind(QStringLiteral("Invoice"), QStringLiteral("Delete All Queued Invoice Jobs ?"),
               QStringLiteral("Confirm Delete Invoice Queue"), Label6);
}

void queueform::Command8_Click()
{
    if (msgbox(QStringLiteral("Write Queued Addresses to addressbook.csv file ?"), MsgButtons::YesNo,
               QStringLiteral("Confirm Write CSV File"), MsgIcon::Question)
        != MsgResult::Yes)
        return;
    // A file that could not be written is told and keeps the queue and the window as they were.
    std::vector<Failure> told;
    const bool written = exportqueueaddresses(addressbookgrid(), told);
    // Shown whether or not the file was written; only `written` decides if the window closes.
    showFailures(told);
    if (written)
        accept();
}

void queueform::Command9_Click()
{
    if (msgbox(QStringLiteral("Delete Queued Addresses ?"), MsgButtons::YesNo,
               QStringLiteral("Confirm Delete Addressbook Queue"), MsgIcon::Question, kNoByDefault)
        != MsgResult::Yes)
        return;
    // A file that cannot be written keeps the buyers queued, or they would come back at the next start.
    try {
        emptyAddressQueue(addressbookgrid());
    } catch (const TableFileError& e) {
        showFailureBox(75, e.message(), QStringLiteral("Confirm Delete Addressbook Queue"));
        return;
    }
    Label8->setText(QStringLiteral("0"));
}

void queueform::Command10_Click()
{
    // This window stays open underneath; when it becomes active again, changeEvent counts the
    // invoices just queued.
    recallinvoices();
}

recallform::recallform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &recallform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &recallform::Command2_Click);
}

void recallform::fill(const QStringList& numbers)
{
    List1->clear();
    List1->addItems(numbers);
}

void recallform::Command1_Click()
{
    QStringList chosen;
    for (int i = 0; i < List1->count(); ++i) {
        if (List1->item(i)->isSelected())
            chosen << List1->item(i)->text();
    }
    // With nothing selected the window stays open for a choice.
    if (chosen.isEmpty())
        return;
    // One try around the whole loop: if the second of three numbers fails, the third is not
    // attempted, and the window closes after the message.
    try {
        for (const QString& number : chosen) {
            if (confirmPrintJob(QStringLiteral("Invoice"), number))
                addprintjob(QStringLiteral("Invoice"), number, false);
        }
    } catch (const TableFileError& e) {
        showFailureBox(75, e.message(), QStringLiteral("Error Adding Print Job"));
    }
    accept();
}

void recallform::Command2_Click()
{
    reject();
}

void showqueueform()
{
    queueform form;
    // The first count may open the printer set-up; the window then shows what it counted at once.
    countprintjobs();
    form.Form_Activate();
    dialogs().exec(form);
}

void recallinvoices()
{
    // Tested here too, as the file may have gone since the button was enabled.
    if (!QFileInfo::exists(invoicerecallpath())) {
        msgbox(QStringLiteral("No Invoice Jobs to Recall"), MsgButtons::OkOnly, QStringLiteral("Recall Failure"),
               MsgIcon::Exclamation);
        return;
    }
    const std::optional<QStringList> numbers = qfd::recallnumbers();
    if (!numbers)
        return;
    recallform form;
    form.fill(*numbers);
    dialogs().exec(form);
}

} // namespace bm
