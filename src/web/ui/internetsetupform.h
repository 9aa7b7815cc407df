#pragma once

#include "ui_internetsetupform.h"

#include <QDialog>
#include <QString>

namespace bm {

// What the "Internet Connection Preferences" window shows and stores, apart from the window.
struct InternetSetupValues {
    bool defaultAccess = false;   // Option1 "Default" selected (else Option2 "Direct")
    QString timeoutText;          // Text1
    int chunkIndex = -1;          // Combo1: 0 "50", 1 "100", 2 "200"; -1 none selected
};

// The window's starting values from the settings.
InternetSetupValues internetSetupFromSettings();
// Apply: the settings from the values (the time-out read as a leading number, rounded, at least 5),
// then applyinetsettings and saveconfig. False, with nothing changed, when the time-out is above
// 32767 seconds (the seller is told).
bool applyInternetSetup(const InternetSetupValues& values);
// The number at the start of the time-out text by the plain rule, rounded to a whole number (halves
// to even); 0 when there is none.
long long internetTimeoutFromText(const QString& text);

// The window is laid out in internetsetupform.ui: its controls are the members and object names
// Frame1, Option1, Option2, Label1, Text1, Frame2, Label2, Combo1, Label3, Command1..Command3.
class Internetsetupform : public QDialog, private Ui::Internetsetupform
{
    Q_OBJECT

public:
    explicit Internetsetupform(QWidget* parent = nullptr);

    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
};

// Opens the window modally through the dialog host.
void showInternetsetupform();

} // namespace bm
