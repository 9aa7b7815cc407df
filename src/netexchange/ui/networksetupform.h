#pragma once

#include "ui_networksetupform.h"

#include <QDialog>

namespace bm {

// "Network Setup": the address network data is mailed to (Text1), the invoice letter (Text2),
// "Disable Refresh Data on this Machine" (Check1) and the transfer of imported records to their
// status folders (Check2). Apply (Command1) stores them, marks the setup done and saves the
// settings; Help (Command2) opens the vendor's page; Cancel (Command3) changes nothing.
class networksetupform : public QDialog, private Ui::networksetupform
{
    Q_OBJECT

public:
    explicit networksetupform(QWidget* parent = nullptr);

    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
};

void shownetworksetupform();

// The Network menu's Import and Export: without the network set up, its setup window opens instead.
// Import asks for the file first ("Locate Brindlemark Network.dat File"); each shows what its run
// handed back.
void importNetworkCommand();
void exportNetworkCommand();

} // namespace bm
