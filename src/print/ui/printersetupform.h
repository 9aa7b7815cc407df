#pragma once

#include "platform/twips.h"
#include "ui_printersetupform.h"

#include <QDialog>
#include <QString>

namespace bm {

class Printer;

// "Printer Setup": the label printer, the Avery sheet type (only the sheets of the table: a typed
// name of no sheet cannot be chosen), the print offsets with the test page, the return address on
// labels and whether Priority Mail labels print at once. Apply stores them and writes config.cfg and
// the window stays; CLOSE drops what was not applied.
class printersetupform : public QDialog, private Ui::printersetupform
{
    Q_OBJECT

public:
    explicit printersetupform(QWidget* parent = nullptr);

    // Fills the window from the settings (the Part's initialize, before it is shown).
    void Form_Load();
    void VScroll1_Change();
    void HScroll1_Change();
    void Command1_Click(); // Print Test Page
    void Command2_Click(); // Apply Settings
    void Command3_Click(); // CLOSE
    void Command4_Click(); // Help
    void Command5_Click(); // Priority Label Setup

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
};

// The window's rules without the window.
// A scroll bar's value for an offset: hundredths of an inch, halves to even.
int offsetscrollvalue(Twips offset);
// The offset label's text for a scroll bar's value: inches with three places ("0.150", "-0.050").
QString offsetlabeltext(int value);
// The offset a label's text holds ("0.150" is 216 twips; no number is 0).
Twips offsetoflabel(const QString& text);

// The test page: a cross whose centre stands 4.25 inches from the paper's left edge and 5.5 from
// its top (a letter page's centre), moved by the offsets, on the named printer.
void printtestpage(Printer& printer, const QString& devicename, Twips voffset, Twips hoffset);

// The printer set-up, modal (the main window's "&Printer - Label Setup", and wherever the set-up is
// needed first).
void showprintersetupform();

// setprinter for the windows' commands: a printer that could not be chosen is told, and the
// current one stays.
void choosePrinter(const QString& devicename);

} // namespace bm
