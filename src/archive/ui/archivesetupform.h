#pragma once

#include "ui_archivesetupform.h"

#include <QDialog>

namespace bm {

// The age dialog of archiving, "Archive Data ": the age in days in Text1. "Archive" (Command1)
// takes an age of 30 days or more and ends the dialog accepted; a smaller one, or a text that does
// not start with a number, is refused with "Must be at least 30 days old" and the dialog stays.
// "Cancel" (Command2) and the close box end it rejected; "Help" (Command3) opens the vendor's help
// page on archiving and the dialog stays.
class archivesetupform : public QDialog, private Ui::archivesetupform
{
    Q_OBJECT

public:
    explicit archivesetupform(QWidget* parent = nullptr);

    void setAgeText(const QString& text);
    QString ageText() const;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
};

// The vendor's help page on archiving.
QString archivehelppage();

// The menu command "&Archive Data": asks for the age (the age dialog, "60" offered), confirms the
// cut-off date, then, busy, saves the shown folder, archives "Completed" (archiverecords), adds the
// new months' nodes to the tree and shows "Current & Recent". A failure is told in
// "Error Archiving Data. You may want to Restore Backup" and nothing is written.
void archivedata();

} // namespace bm
