/*
 * Runs the two sign-in dialogs and gives callers their answers. The password dialog takes its
 * starting state from the settings and storedebaypassword(); m_stored keeps that answer, where
 * nothing means the store was silent and an empty text means there is no password. Typing and
 * Apply compare Text2 with it and unlock on a match, and only an unlocked Apply writes the
 * settings and saves them. The image code dialog reports a cancel through the shared
 * dialogcancelled flag, which typeimagecode clears before and after the run.
 */
#include "web/ui/signinforms.h"

#include "core/configfile.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/settings.h"
#include "platform/dialogs.h"
#include "platform/secrets.h"
#include "web/webglobals.h"

#include <QCheckBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <utility>

namespace bm {

namespace signinforms_detail {
const QString kEbayPasswordSecret = QStringLiteral("ebay-password");
const QString kUseridCaption = QStringLiteral("eBay UserID & Password");
} // namespace signinforms_detail

Fourdigitform::Fourdigitform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &Fourdigitform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Fourdigitform::Command2_Click);
}

bool Fourdigitform::loadPicture(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    // A null image clears the label, so an earlier picture does not stay up after a failed load.
    Image1->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    return !image.isNull();
}

QString Fourdigitform::typedCode() const
{
    return Text1->text();
}

void Fourdigitform::Command1_Click()
{
    accept();
}

void Fourdigitform::Command2_Click()
{
    g().dialogcancelled = true;
    QDialog::reject();
}

// QDialog sends Escape and the close box here, so they set the flag as the Cancel button does.
// Command2_Click calls QDialog::reject() by its qualified name, since a plain reject() would come
// back here without end.
void Fourdigitform::reject()
{
    Command2_Click();
}

std::optional<QString> storedebaypassword()
{
    if (!settings().ebaypasswordunknown)
        return settings().ebaypassword;
    const SecretStore::Lookup stored = secrets().lookup(signinforms_detail::kEbayPasswordSecret);
    if (stored.found == SecretStore::Found::Value)
        return stored.value;
    // An older config.cfg's password that the store would not take is still the stored one: the
    // file keeps it, and the next start fills it in with Remember Password on.
    if (!settings().ebaypasswordline.isEmpty())
        return unscramble(settings().ebaypasswordline);
    if (stored.found == SecretStore::Found::NoAnswer && secrets().keepsAcrossSessions())
        return std::nullopt;
    return stored.value;
}

Useridform::Useridform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // The password shows one "*" for each character.
    Text2->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    connect(Text2, &QLineEdit::textChanged, this, &Useridform::Text2_Change);
    // clicked, unlike toggled, is not sent for setChecked, so putting the tick back in
    // Check1_Click does not call it again.
    connect(Check1, &QCheckBox::clicked, this, &Useridform::Check1_Click);
    connect(Command1, &QPushButton::clicked, this, &Useridform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Useridform::Command2_Click);
    Form_Load();
}

void Useridform::unlock()
{
    m_unlocked = true;
    Text1->setEnabled(true);
}

void Useridform::Form_Load()
{
    const Settings& s = settings();
    m_stored = storedebaypassword();
    Text1->setText(s.ebayuserid);
    Check1->setChecked(s.rememberpassword != 0);
    if (Check1->isChecked()) {
        Text2->setText(s.ebaypassword);
        unlock();
        return;
    }
    m_unlocked = false;
    Text2->clear();
    Text1->setEnabled(false);
    if (m_stored && m_stored->isEmpty())
        unlock();
}

void Useridform::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!Text1->text().isEmpty())
        Text2->setFocus();
}

void Useridform::Text2_Change()
{
    // With "abc" stored, "ab" stays locked and "abc" unlocks; going on to "abcd" does not lock
    // again, so a new password can be typed over the old one.
    if (!m_unlocked && m_stored && !m_stored->isEmpty() && Text2->text() == *m_stored)
        unlock();
}

void Useridform::Check1_Click()
{
    // The click has already changed the tick, so a locked dialog sets it back to the saved
    // setting.
    if (!m_unlocked)
        Check1->setChecked(settings().rememberpassword != 0);
}

void Useridform::Command1_Click()
{
    if (!m_unlocked && !m_stored) {
        // The store did not answer when the dialog opened; it may now (the seller unlocked it).
        m_stored = storedebaypassword();
        if (m_stored && (m_stored->isEmpty() || Text2->text() == *m_stored))
            unlock();
    }
    if (!m_unlocked) {
        msgbox(QStringLiteral("Invalid Password"), MsgButtons::OkOnly, QStringLiteral("Password Failed"),
               MsgIcon::Exclamation);
        return;
    }
    setSetting(&Settings::ebayuserid, Text1->text().toLower());
    setSetting(&Settings::ebaypassword, Text2->text());
    // What the seller typed is the password now, whatever the store held before.
    settings().ebaypasswordunknown = false;
    // A blank or all-space password leaves Remember Password as it was, though the user ID and
    // password above are still set.
    if (!Text2->text().trimmed().isEmpty())
        setSetting(&Settings::rememberpassword, static_cast<std::int16_t>(Check1->isChecked() ? 1 : 0));
    saveconfig();
    accept();
}

void Useridform::Command2_Click()
{
    if (!m_unlocked) {
        // Without the stored password the program does not go on.
        g().dialogcancelled = true;
        // Set before endProgram(), so that web steps already see the program as ending.
        webg().programending = true;
        QDialog::reject();
        hooks().mainwindow.endProgram();
        return;
    }
    QDialog::reject();
}

void Useridform::reject()
{
    Command2_Click();
}

bool showuseridform(const QString& caption)
{
    Useridform form;
    form.setWindowTitle(caption.isEmpty() ? signinforms_detail::kUseridCaption : caption);
    const int result = dialogs().exec(form);
    form.setWindowTitle(signinforms_detail::kUseridCaption);
    return result == QDialog::Accepted;
}

bool typeimagecode(const QString& picture, QString& typed)
{
    Fourdigitform form;
    form.loadPicture(picture);
    // The cancel is read from this flag, not from exec(), so a value left by an earlier dialog
    // must go first; on a cancel `typed` keeps what it held.
    g().dialogcancelled = false;
    dialogs().exec(form);
    const bool cancelled = std::exchange(g().dialogcancelled, false);
    if (!cancelled)
        typed = form.typedCode();
    return !cancelled;
}

} // namespace bm
