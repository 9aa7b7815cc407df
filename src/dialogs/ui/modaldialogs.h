#pragma once

#include "ui_inputform.h"
#include "ui_multientryform.h"
#include "ui_questionform.h"

#include <QDialog>
#include <QString>
#include <QStringList>

namespace bm {

// The program's three small modal windows and the procedures behind them. Every one reports a
// cancel through g().dialogcancelled: whoever shows a window clears it first, Cancel (and the close
// box, and Escape) sets it, and the caller reads it before the window goes. The windows are shown
// through the dialog host (dialogs().exec), so tests press their buttons.

// One line of text, or a choice from a list with an editable text field (Combo1, shown in list
// mode only). Command1 "&Ok" ends it with the text taken; Command2 "&Cancel" sets dialogcancelled.
class inputform : public QDialog, private Ui::inputform
{
    Q_OBJECT

public:
    explicit inputform(QWidget* parent = nullptr);

    // Window title, Frame1's caption (the prompt), list mode, the preset of both text fields and
    // the entries of Combo1's list.
    void prepare(bool usecombo, const QString& prompt, const QString& title, const QString& preset,
                 const QStringList& choices = {});
    // The text of Combo1 in list mode, else of Text1.
    QString answer() const;
    bool listMode() const { return m_usecombo; }

    void Command1_Click();
    void Command2_Click();
    void reject() override;

private:
    bool m_usecombo = false;
};

// A block of several lines. Command1 "&Apply" (callers may rename it, "&Print") ends it with
// dialogcancelled false, Command2 "&Close" with it true; and the window going sets it true whatever
// ended it, so after a caller has let it go the flag is always true.
class multientryform : public QDialog, private Ui::multientryform
{
    Q_OBJECT

public:
    explicit multientryform(QWidget* parent = nullptr);
    ~multientryform() override;

    void setFrameCaption(const QString& caption);
    void setApplyCaption(const QString& caption);
    // The text with CR LF between its lines, as the program keeps multi-line texts.
    void setEntryText(const QString& text);
    QString entryText() const;
    // A viewer: the text cannot be changed.
    void setLocked(bool locked);
    // Lines centred while the window is open (an address as it will stand on a label).
    void setCentred(bool centred);

    void Command1_Click();
    void Command2_Click();
    void reject() override;
};

// A question with "&Yes", "&No" and "&Help": questionanswer 1, 2 or 3; closing the window answers 2.
class questionform : public QDialog, private Ui::questionform
{
    Q_OBJECT

public:
    explicit questionform(QWidget* parent = nullptr);

    void setQuestion(const QString& question);

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void reject() override;
};

// Asks for one line (or, with usecombo, a choice from `choices` or a typed text): the text, or ""
// when cancelled; a cancel leaves dialogcancelled false, so to a caller it looks like an empty entry.
QString inputdialog(bool usecombo, const QString& prompt, const QString& title, const QString& preset,
                    const QStringList& choices = {});
// 1 yes, 2 no, 3 help; 0 without showing anything when the question is empty.
int askquestion(const QString& question, const QString& title);
// Edits selleraddress in the multi-line window; Apply keeps the text without blanks at its ends and
// has it saved (saveselleraddress, \Config\SellerAddress.cfg). Afterwards dialogcancelled is true either way.
void editselleraddress();
// The read-only viewer of a record's status history: "Status History", framed "Not Editable".
void showstatushistory(const QString& history);

} // namespace bm
