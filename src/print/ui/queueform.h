#pragma once

#include "ui_queueform.h"
#include "ui_recallform.h"

#include <QDialog>

namespace bm {

// "Queued Print Tasks": the jobs waiting per kind with a Print and a Delete for each, the recall of
// the last invoice run's numbers, and the address-book queue with its export and Delete. The counts
// are refreshed whenever the window becomes the active one.
class queueform : public QDialog, private Ui::queueform
{
    Q_OBJECT

public:
    explicit queueform(QWidget* parent = nullptr);
    // The counts and the buttons they allow.
    void Form_Activate();

    void Command1_Click(); // Avery: Print
    void Command2_Click(); // Priority Mail: Print
    void Command3_Click(); // Invoices: Print
    void Command4_Click(); // &Close
    void Command5_Click(); // Avery: Delete
    void Command6_Click(); // Priority Mail: Delete
    void Command7_Click(); // Invoices: Delete
    void Command8_Click(); // Write addressbook.csv
    void Command9_Click(); // AddressBook: Delete
    void Command10_Click(); // Recall

protected:
    void changeEvent(QEvent* event) override;

private:
    void printrun(void (*run)());
    void deletekind(const QString& kind, const QString& question, const QString& title, QLabel* count);
};

// "Recall Invoices": the numbers of the last invoice run, any of them queued again.
class recallform : public QDialog, private Ui::recallform
{
    Q_OBJECT

public:
    explicit recallform(QWidget* parent = nullptr);
    void fill(const QStringList& numbers);
    void Command1_Click(); // ReQueue
    void Command2_Click(); // Cancel
};

// The queue window, modal (the main window's Print button).
void showqueueform();
// The Recall button: the recall window over the numbers of \Data\_Invoice_Recall.txt.
void recallinvoices();

} // namespace bm
