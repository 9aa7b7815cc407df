/*
 * Runs three small modal windows whose outcome travels through g() and not through the dialog
 * result. The free functions at the end build a window on the stack, fill it, give the shared flag
 * a starting value, show the window through dialogs().exec and then read the flag. Buttons write
 * the flag where needed and end the window; Escape and the close box arrive in reject, which
 * records a cancel or a No. As inputform and multientryform share dialogcancelled, it has to be
 * reset before a window is shown and read before another one runs.
 */
#include "dialogs/ui/modaldialogs.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/selleraddress.h"
#include "core/statusmoves.h"
#include "dialogs/failurebox.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/textvalues.h"

#include <QPushButton>
#include <QTextDocument>
#include <QTextOption>
#include <QStyle>

namespace bm {

inputform::inputform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &inputform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &inputform::Command2_Click);
    Combo1->hide();
}

void inputform::prepare(bool usecombo, const QString& prompt, const QString& title, const QString& preset,
                        const QStringList& choices)
{
    m_usecombo = usecombo;
    setWindowTitle(title);
    Frame1->setTitle(prompt);
    Combo1->clear();
    Combo1->addItems(choices);
    // Adding entries to an empty combo box selects the first one and puts it in the edit field, so
    // the preset must follow addItems or it would be overwritten.
    Combo1->setEditText(preset);
    Text1->setText(preset);
    // A text offered longer than the box shows from its start (a title's beginning says what it is).
    Combo1->lineEdit()->setCursorPosition(0);
    Text1->setCursorPosition(0);
    // The list lies over the text box: one or the other is shown.
    Combo1->setVisible(usecombo);
    Text1->setVisible(!usecombo);
}

QString inputform::answer() const
{
    return m_usecombo ? Combo1->currentText() : Text1->text();
}

void inputform::Command1_Click()
{
    // The flag is not touched here: Ok counts as such because inputdialog cleared it before
    // showing the window.
    accept();
}

void inputform::Command2_Click()
{
    reject();
}

void inputform::reject()
{
    g().dialogcancelled = true;
    QDialog::reject();
}

multientryform::multientryform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &multientryform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &multientryform::Command2_Click);
}

multientryform::~multientryform()
{
    // The window going is a cancel to whoever looks at the flag afterwards.
    g().dialogcancelled = true;
}

void multientryform::setFrameCaption(const QString& caption)
{
    Frame1->setTitle(caption);
}

void multientryform::setApplyCaption(const QString& caption)
{
    Command1->setText(caption);
}

void multientryform::setEntryText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Text1->setPlainText(shown);
}

QString multientryform::entryText() const
{
    // The program's multi-line texts (addresses, notes) keep CR LF between their lines.
    QString text = Text1->toPlainText();
    // Pairs shrink to LF first, so that a CR LF already present does not grow into CR CR LF:
    // "a\r\nb" becomes "a\nb", then "a\r\nb" again.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void multientryform::setLocked(bool locked)
{
    Text1->setReadOnly(locked);
}

void multientryform::setCentred(bool centred)
{
    // The alignment belongs to the document's display option, not to the text, so entryText
    // returns the same characters either way. Starting from the current option keeps its other
    // settings.
    QTextOption option = Text1->document()->defaultTextOption();
    option.setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeft);
    Text1->document()->setDefaultTextOption(option);
}

void multientryform::Command1_Click()
{
    g().dialogcancelled = false;
    accept();
}

void multientryform::Command2_Click()
{
    reject();
}

void multientryform::reject()
{
    g().dialogcancelled = true;
    QDialog::reject();
}

questionform::questionform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    Picture1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    connect(Command1, &QPushButton::clicked, this, &questionform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &questionform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &questionform::Command3_Click);
}

void questionform::setQuestion(const QString& question)
{
    Label1->setText(question);
}

void questionform::Command1_Click()
{
    g().questionanswer = 1;
    accept();
}

void questionform::Command2_Click()
{
    g().questionanswer = 2;
    // No ends with accept too: askquestion reads questionanswer and ignores the dialog result.
    accept();
}

void questionform::Command3_Click()
{
    g().questionanswer = 3;
    accept();
}

void questionform::reject()
{
    g().questionanswer = 2;
    QDialog::reject();
}

QString inputdialog(bool usecombo, const QString& prompt, const QString& title, const QString& preset,
                    const QStringList& choices)
{
    g().dialogcancelled = false;
    inputform form;
    form.prepare(usecombo, prompt, title, preset, choices);
    dialogs().exec(form);
    if (g().dialogcancelled) {
        // Cleared again so that code testing the flag later does not take this cancel for its own.
        g().dialogcancelled = false;
        return QString();
    }
    return form.answer();
}

int askquestion(const QString& question, const QString& title)
{
    if (question.isEmpty())
        return 0;
    // No is the starting answer, so a window that ends without any handler running counts as No
    // and not as the answer to an earlier question.
    g().questionanswer = 2;
    questionform form;
    form.setWindowTitle(title);
    form.setQuestion(question);
    dialogs().exec(form);
    return g().questionanswer;
}

void editselleraddress()
{
    multientryform form;
    form.setFrameCaption(QStringLiteral("Enter/Edit Your Address"));
    form.setWindowTitle(QStringLiteral("Seller's Address"));
    form.setEntryText(g().selleraddress);
    g().dialogcancelled = false;
    dialogs().exec(form);
    // Tested while the form still lives: its destructor sets the flag, so after this function even
    // an Apply looks like a cancel.
    if (!g().dialogcancelled) {
        // Blanks at the ends go; the line breaks stay, the last one too.
        g().selleraddress = trimBlanks(form.entryText());
        // The new address is already in g() at this point; a failed save is reported but does not
        // bring the old one back.
        if (const std::optional<Failure> told = saveselleraddress())
            showFailure(*told);
    }
}

void showstatushistory(const QString& history)
{
    multientryform form;
    form.setWindowTitle(QStringLiteral("Status History"));
    form.setFrameCaption(QStringLiteral("Not Editable"));
    form.setLocked(true);
    form.setEntryText(history);
    g().dialogcancelled = false;
    dialogs().exec(form);
}

} // namespace bm
