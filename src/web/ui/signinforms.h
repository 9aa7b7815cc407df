#pragma once

#include "ui_fourdigitform.h"
#include "ui_useridform.h"

#include <QDialog>
#include <QString>

#include <optional>

namespace bm {

// "eBay Four Digit Sign-in": eBay's image code, shown as the picture Image1, typed into Text1.
// Command1 "&Sign In" hides the dialog for its caller to read Text1; Command2 "&Cancel" (and
// Escape or the close box) sets dialogcancelled and closes it.
class Fourdigitform : public QDialog, private Ui::Fourdigitform
{
    Q_OBJECT

public:
    explicit Fourdigitform(QWidget* parent = nullptr);

    // The picture from a file, whatever its name says it is (eBay's picture may be JPEG or PNG);
    // false when it cannot be read.
    bool loadPicture(const QString& path);
    QString typedCode() const;

    void Command1_Click();
    void Command2_Click();
    void reject() override;
};

// The password the dialog's lock compares with: the one in memory when it is known, else the one
// in the secret store (with Remember Password off it is not filled in at start-up), or the one an
// older config.cfg still keeps because the store would not take it. Nothing when
// the store did not answer (locked, its prompt dismissed): unknown is not empty. A store that is
// not kept across sessions holds nothing this session did not set, so there its silence is empty.
std::optional<QString> storedebaypassword();

// "eBay UserID & Password". The dialog is unlocked when the seller has shown they know the stored
// password (Remember Password on, no stored password, or the stored one typed into Text2); while it
// is locked the user ID box is disabled, Apply refuses ("Invalid Password") and Cancel ends the
// program, so that nobody changes the user ID or Remember Password without the stored password.
// While the secret store does not answer the dialog stays locked; Apply asks the store again.
class Useridform : public QDialog, private Ui::Useridform
{
    Q_OBJECT

public:
    explicit Useridform(QWidget* parent = nullptr);

    bool unlocked() const { return m_unlocked; }

    void Form_Load();
    void Text2_Change();
    void Check1_Click();
    void Command1_Click();
    void Command2_Click();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void unlock();

    bool m_unlocked = false;
    std::optional<QString> m_stored;
};

// Opens the dialog modally through the dialog host with the caption given (the usual one when
// empty); answers whether the seller applied.
bool showuseridform(const QString& caption = QString());

// eBay's image code at the sign-in: the picture at `picture` shown in "eBay Four Digit Sign-in", the
// code the seller typed into `typed`; false when the seller cancelled.
bool typeimagecode(const QString& picture, QString& typed);

} // namespace bm
