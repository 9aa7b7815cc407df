#pragma once

#include "ui_ftpsetupform.h"

#include <QDialog>

namespace bm {

class cFTP;

// "FTP Setup": the picture host's settings, a test of the connection with them as typed, and Apply
// to keep them. Close leaves the settings as they were.
class ftpsetupform : public QDialog, private Ui::ftpsetupform
{
    Q_OBJECT

public:
    explicit ftpsetupform(QWidget* parent = nullptr);
    ~ftpsetupform() override;

    void Command1_Click();   // Test FTP
    void Command3_Click();   // Apply

private:
    cFTP* mFTP;
};

// The window, modal.
void showftpsetupform();

// Lets the seller pick a picture and confirm it in the preview: its upload name, "|" and its full
// path; "" when none was chosen. Without a picture host set up, the window is offered first.
QString choosepicture();

} // namespace bm
