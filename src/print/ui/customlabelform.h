#pragma once

#include "print/customlabel.h"
#include "ui_customlabelform.h"

#include <QDialog>

namespace bm {

// "Priority/Custom Label Setup": the custom Priority Mail label's printer, fonts and places. The
// window shows its own copy of the layout; Save Settings applies it and writes customlabel.cfg, Print
// Test Label prints a sample with it and then puts the layout in use back, Close drops what was not
// saved.
class customlabelform : public QDialog, private Ui::customlabelform
{
    Q_OBJECT

public:
    explicit customlabelform(QWidget* parent = nullptr);

    void Form_Load();
    void Command1_Click(); // the return address's font
    void Command5_Click(); // the destination's font
    void Command2_Click(); // Print Test Label
    void Command3_Click(); // Save Settings
    void Command4_Click(); // Close
    // The window's controls into customlabellayout(), all but layoutsaved.
    void applysettings();

private:
    void choosefont(QLabel* name, QLabel* size, QLabel* bold, QLabel* italic);
};

// The layout as the window's controls hold it, over `layout` (the window's rules without the window):
// a size label's number rounded (halves to even), a text box's leading number of inches (0 when it
// starts with none), the printer kept when none of the list is chosen.
struct CustomLabelControls {
    QString printer; // "" when no entry is chosen
    bool landscape = false;
    bool highquality = false;
    bool noreturnaddress = false;
    QString returnfont, returnsize, returntop, returnleft;
    bool returnbold = false, returnitalic = false;
    QString shiptofont, shiptosize, shiptotop, shiptoleft;
    bool shiptobold = false, shiptoitalic = false;
};
CustomLabelLayout customlabelofcontrols(const CustomLabelControls& controls, const CustomLabelLayout& layout);

// The set-up window, modal.
void showcustomlabelform();
// printaverylabel for the windows' commands: a Priority Mail label whose layout was never saved is
// refused with "Label Not Setup" and the set-up window opens, and one whose return block lacks the
// seller's address asks for it first (returnAddressReady); what the label met is told once.
bool printlabelorsetup(Printer& printer, const QString& labeltype, const QString& address);
// Before Priority Mail labels are printed: when their return block needs the seller's address and
// there is none, its editor opens; still none, "You need to supply your return address" is told.
// True when the labels can be printed.
bool returnAddressReady();
// The invoice window's Priority Mail label at once: "Print Priority Label ?", then the label;
// nothing for an address of blanks.
void confirmprioritylabel(const QString& address);

} // namespace bm
