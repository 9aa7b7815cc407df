#pragma once

#include "buyers/mailsettings.h"
#include "ui_emailsetupform.h"

#include <QDialog>

#include <optional>

namespace bm {

// "Email Setup": the route letters take (the mail client's window shown or not, eBay's member mail)
// and the mail server letters go to when the window is not shown, with a test message by each
// route. Apply keeps the choices (config.cfg is written with the next save of the settings; the
// server's settings go to \Config\mail.cfg and its password to the secret store at once); Cancel and
// the close box leave everything as it was.
class emailsetupform : public QDialog, private Ui::emailsetupform
{
    Q_OBJECT

public:
    explicit emailsetupform(QWidget* parent = nullptr);
    ~emailsetupform() override;

    void Form_Load();
    void Command1_Click();   // Send Test MAPI  Email to Yourself
    void Command2_Click();   // Apply
    void Command3_Click();   // Cancel
    void Command4_Click();   // Send Test Email via eBay Mail System to Yourself
    void Command5_Click();   // Help

    // The mail server's settings as typed, and the password when it was changed.
    MailSettings typedsettings() const;

private:
    std::optional<QString> m_storedpassword;   // as the store gave it; nothing when it did not answer
};

// The window, modal; afterwards dialogcancelled tells whether it was applied.
void showemailsetupform();

} // namespace bm
