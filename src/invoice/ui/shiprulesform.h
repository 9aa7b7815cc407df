#pragma once

#include "ui_shiprulesform.h"

#include <QDialog>

class QLineEdit;

namespace bm {

// "Shipping Charge Rules": edits the shipping charge rules of the invoice window (the settings
// shiprulefirstitem, shipruleadditem, shipruleminsubtotal, shiprulecharge and shiprulesenabled).
// An amount of 0 shows as an empty box; a box shows what the seller typed in money form once it
// loses the focus. "Apply" stores the rules and writes config.cfg, but only when every box is empty
// or an amount; "Cancel" and the close box store nothing.
class shiprulesform : public QDialog, private Ui::shiprulesform
{
    Q_OBJECT

public:
    explicit shiprulesform(QWidget* parent = nullptr);

    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    // Text1_LostFocus to Text4_LostFocus.
    void TextBox_LostFocus(QLineEdit& box);
};

// Shows the dialog modally (the invoice defaults dialog's "Set Combined Shipping Rules").
void showshiprulesform();

} // namespace bm
