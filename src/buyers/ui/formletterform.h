#pragma once

#include "ui_formletterform.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace bm {

// "FormLetter Editor": one form letter at a time (its title, the status it gives an invoice, its
// subject line, its icon and its body), a new letter, a renamed one, a deleted one. Not modal; Save,
// Delete and Close end it. Nothing is stored while the seller types: Save writes the status table
// (\Config\brind.cfg, and the folder tree is built again) and the body file.
class formletterform : public QMainWindow, private Ui::formletterform
{
    Q_OBJECT

public:
    explicit formletterform(QWidget* parent = nullptr);
    ~formletterform() override;

    // Fills the window with one letter, as the tree node or the Edit menu opens it.
    void showletter(const QStringList& titles, const QStringList& statuses, const QString& title, int statusIndex,
                    const QString& body, const QString& subject);

    void Form_Activate();
    void Combo1_Click();
    void Combo2_Change();
    void Check1_Click();
    void Image1_Click();
    void Command1_Click();
    void addformletter_Click();
    void filesaveformletter_Click();
    void deleteformletter_Click();
    void fileclose_Click();
    // An item of the Insert menu: its code typed at the caret of the title, subject or body box that
    // has (or last had) the focus.
    void insertcode(const QString& item);

    // Stores a new letter; false while a refusal keeps the window open.
    bool addnewformletter();
    // True (the seller told) when a letter other than the current one has the title or its file.
    bool formletterexists(const QString& title);
    // The key of an icon the seller chooses with the file chooser; the current key when cancelled.
    QString geticon();

    // The editor's own values, for tests.
    int currentrow() const { return m_currentrow; }
    QString currenticonkey() const { return m_iconkey; }
    bool newletter() const { return m_newletter; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showicon(const QString& key);
    void clearpicture();
    void setnoicon(bool on);
    void savecurrentrow();
    void storedone();
    QString chosenicon() const;

    int m_currentrow = -1;
    int m_iconindex = 0;   // the icon's position in the icon list, from 1; 0 until one was shown
    QString m_iconkey;
    bool m_newletter = false;
    QPointer<QWidget> m_lastbox;   // the title, subject or body box that had the focus last
    bool m_frombox = false;        // the window that had the focus last is a box (a dialog) or a menu
};

// The one editor: made and filled by the first call, filled again by the next; shown, not modal.
void showformletterform(const QStringList& titles, const QStringList& statuses, const QString& title, int statusIndex,
                        const QString& body, const QString& subject);
// The editor, or null while none is open.
formletterform* formletterformloaded();
// Closes the editor without storing anything (the main window going).
void unloadformletterform();

} // namespace bm
