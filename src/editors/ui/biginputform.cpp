/*
 * Shows the listing's description in a large text box and writes it back to the poster grid only
 * when the seller saves. showbiginputform loads the text, runs the window modally and then asks
 * saved(), which Command1_Click sets and reject clears. While the window is open, the buttons and
 * the Enter key put tags in at the cursor, and an imported page or the clipboard replaces the
 * whole text.
 */
#include "editors/ui/biginputform.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "editors/ui/htmlimport.h"
#include "listing/categoryfields.h"
#include "listing/ui/categoryfieldsform.h"
#include "listing/listingglobals.h"
#include "listing/postertable.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"

#include <QKeyEvent>

namespace bm {

biginputform::biginputform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &biginputform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &biginputform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &biginputform::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &biginputform::Command4_Click);
    connect(Command6, &QPushButton::clicked, this, &biginputform::Command6_Click);
    connect(Command12, &QPushButton::clicked, this, &biginputform::Command12_Click);
    // These buttons type their own caption, so changing a caption also changes the tag that goes
    // into the text.
    for (QPushButton* button : {Command5, Command7, Command8, Command9, Command10, Command11})
        connect(button, &QPushButton::clicked, this, [this, button] { typetag(button->text()); });
    // The filter sees Enter before the text box does, which lets Text1_KeyPress put in a tag with
    // the line break.
    Text1->installEventFilter(this);
    Form_Load();
}

void biginputform::Form_Load()
{
    finditemspecsfile();
    // Read only after finditemspecsfile has run, because the button depends on the file name it
    // leaves in the listing globals.
    Command4->setEnabled(!listingg().itemspecsfile.isEmpty());
}

void biginputform::settext(const QString& text)
{
    QString shown = text;
    // The box keeps its lines apart by line feeds alone.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Text1->setPlainText(shown);
}

QString biginputform::text() const
{
    return Text1->toPlainText();
}

void biginputform::typetag(const QString& tag)
{
    Text1->setFocus(Qt::OtherFocusReason);
    Text1->insertPlainText(tag);
}

QString entertag(Qt::KeyboardModifiers modifiers)
{
    // The keypad's Enter is Enter.
    modifiers &= ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier)
        return QStringLiteral("<BR>");
    if (modifiers == Qt::ShiftModifier)
        return QStringLiteral("<P>");
    // Other combinations, such as Ctrl+Enter, have no tag; Text1_KeyPress then leaves the key to
    // the text box.
    return QString();
}

bool biginputform::Text1_KeyPress(const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        return false;
    const QString tag = entertag(key.modifiers());
    if (tag.isEmpty())
        return false;
    // One insertion, so that one undo takes the tag and its line break away together.
    Text1->insertPlainText(tag + QLatin1Char('\n'));
    // True makes eventFilter swallow the key; otherwise the box would add a second line break of
    // its own.
    return true;
}

bool biginputform::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Text1 && event->type() == QEvent::KeyPress && Text1_KeyPress(*static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void biginputform::Command1_Click()
{
    m_saved = true;
    accept();
}

void biginputform::Command2_Click()
{
    reject();
}

void biginputform::Command3_Click()
{
    const QString imported = choosehtmlforpixes();
    // An empty result leaves the text already in the box untouched.
    if (!imported.isEmpty())
        Text1->setPlainText(imported);
}

void biginputform::Command4_Click()
{
    showitemspecificsform();
}

void biginputform::Command6_Click()
{
    const QString pasted = clipboardText();
    if (!pasted.isEmpty())
        settext(pasted);
    // The clipboard is emptied even when it held no text to paste.
    setClipboardText(QString());
}

void biginputform::Command12_Click()
{
    shellx(vendorsite() + QStringLiteral("/Help/description.htm"), QStringLiteral("open"));
}

// Escape and the window's close button also end here through QDialog, so they discard the edit
// just as Command2 does.
void biginputform::reject()
{
    m_saved = false;
    QDialog::reject();
}

void showbiginputform()
{
    Grid& grid = postgrid();
    biginputform dialog;
    dialog.settext(grid.TextMatrix(postrow::Description, kValueCol).trimmed());
    dialogs().exec(dialog);
    if (!dialog.saved())
        return;
    // Trailing line breaks typed by Enter carry nothing; the listing keeps the text without them.
    grid.setTextMatrix(postrow::Description, kValueCol, dialog.text().trimmed());
}

} // namespace bm
