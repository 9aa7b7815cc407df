#pragma once

#include "ui_posterprefsform.h"

#include <QDialog>
#include <QStringList>

namespace bm {

// "Poster Preferences": nine settings of config.cfg (Check1 to Check7, the ZIP code Text1, and
// Option1/Option2 for the price a conversion to a store item keeps) and the poster rows to hide
// (List1, kept in \Post\Config\hiderows.cfg). The controls work on copies: nothing is stored before
// "Apply Preferences" (Command1); "Cancel" (Command2) and the close box store nothing.
class posterprefsform : public QDialog, private Ui::posterprefsform
{
    Q_OBJECT

public:
    explicit posterprefsform(QWidget* parent = nullptr);

    void Form_Load();
    void Command1_Click();
    void Command3_Click();
    void Command4_Click();

private:
    // The rows ticked when the dialog opened: an unchanged list leaves the file as it is, so a file
    // that could not be read is never replaced by an empty list the seller did not choose.
    QStringList loadedhidden_;
};

// Writes the file with these labels (synced and renamed over the old one: writeFileAtomically), or
// removes it when there are none; false when that failed.
bool writehiderows(const QStringList& labels);

// The main window's "Preferences": the dialog shown modally.
void showposterprefsform();

} // namespace bm
