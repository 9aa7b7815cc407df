#pragma once

#include "ui_ebayemailform.h"
#include "ui_mailsendform.h"

#include <QDialog>
#include <QString>

namespace bm {

// "Sending Email via eBay": shown, not modal, while a member mail is on its way.
class mailsendform : public QDialog, private Ui::mailsendform
{
    Q_OBJECT

public:
    explicit mailsendform(QWidget* parent = nullptr);
    ~mailsendform() override;
    void setrecipient(const QString& userid);
    QString labeltext() const;
};

// "eMail via eBay ": the member mail shown before it goes, its subject and body editable. "Send
// Email" clears dialogcancelled and ends the window; "Cancel", the close box and Escape set it.
class ebayemailform : public QDialog, private Ui::ebayemailform
{
    Q_OBJECT

public:
    explicit ebayemailform(QWidget* parent = nullptr);
    ~ebayemailform() override;

    // Label2, Text1 and Text2; the body's lines end in CR LF in and out.
    void showletter(const QString& recipient, const QString& subject, const QString& body);
    QString subject() const;
    QString body() const;

    // The toolbar's buttons by their keys, "Send Email" and "Cancel".
    void Toolbar1_ButtonClick(const QString& key);
    void reject() override;
};

} // namespace bm
