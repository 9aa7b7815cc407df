/*
 * Asks for a return policy and writes it into the policy row of the poster grid. The dialog can
 * end in three ways, told apart after it closes by two shared flags, `dialogcancelled` and
 * `noreturns`. askreturnpolicy() clears both, runs the dialog and turns them into an optional
 * choice, which applyreturnpolicy() stores in the grid.
 */
#include "listing/ui/returnpolicyform.h"

#include "core/globals.h"
#include "core/settings.h"
#include "listing/listingglobals.h"
#include "listing/postertable.h"
#include "listing/returnpolicy.h"
#include "platform/dialogs.h"

#include <QSignalBlocker>

namespace bm {

returnpolicyform::returnpolicyform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &returnpolicyform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &returnpolicyform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &returnpolicyform::Command3_Click);
    connect(Text1, &QPlainTextEdit::textChanged, this, &returnpolicyform::Text1_Change);
    // The UK site only knows money back.
    const bool uk = settings().postsite == QLatin1String("UK");
    // Disabling the refund box doesn't empty it: initialize() still selects "Money Back" there, so
    // refund() has a value for the UK too.
    Label2->setEnabled(!uk);
    Combo2->setEnabled(!uk);
    initialize();
}

// Safe to repeat, as each list is cleared before it is filled: the constructor runs it once and
// askreturnpolicy() again.
void returnpolicyform::initialize()
{
    Combo1->clear();
    Combo1->addItems(returnperiods(settings().postsite == QLatin1String("UK")));
    Combo1->setCurrentIndex(Combo1->findText(QStringLiteral("7 Days")));
    Combo2->clear();
    Combo2->addItems(returnrefunds());
    Combo2->setCurrentIndex(Combo2->findText(QStringLiteral("Money Back")));
    Text1->clear();
}

void returnpolicyform::setpolicytext(const QString& text)
{
    Text1->setPlainText(text);
}

QString returnpolicyform::policytext() const
{
    return Text1->toPlainText();
}

QString returnpolicyform::period() const
{
    return Combo1->currentText();
}

QString returnpolicyform::refund() const
{
    return Combo2->currentText();
}

// The box takes no more than 500 characters: what goes beyond is not taken.
void returnpolicyform::Text1_Change()
{
    const QString text = Text1->toPlainText();
    if (text.size() <= kReturnPolicyTextLimit)
        return;
    // Without the blocker setPlainText() would emit textChanged and enter this slot again.
    const QSignalBlocker block(Text1);
    QTextCursor cursor = Text1->textCursor();
    // setPlainText() sends the cursor to the start, so its place is kept, held within the
    // shortened text. A paste that makes 480 characters 520 with the cursor at 520 ends with 500
    // and the cursor at 500.
    const int position = std::min(cursor.position(), kReturnPolicyTextLimit);
    Text1->setPlainText(text.left(kReturnPolicyTextLimit));
    cursor = Text1->textCursor();
    cursor.setPosition(position);
    Text1->setTextCursor(cursor);
}

void returnpolicyform::Command1_Click()
{
    listingg().noreturns = false;
    accept();
}

void returnpolicyform::Command2_Click()
{
    listingg().noreturns = true;
    g().dialogcancelled = true;
    // The base class is called directly because this class's own reject() would set `noreturns`
    // back to false and turn the answer into a plain cancel.
    QDialog::reject();
}

void returnpolicyform::Command3_Click()
{
    reject();
}

void returnpolicyform::reject()
{
    listingg().noreturns = false;
    g().dialogcancelled = true;
    QDialog::reject();
}

std::optional<ReturnPolicyChoice> askreturnpolicy(const QString& text)
{
    g().dialogcancelled = false;
    listingg().noreturns = false;
    returnpolicyform dialog;
    dialog.initialize();
    dialog.setpolicytext(text);
    dialogs().exec(dialog);
    if (!g().dialogcancelled)
        return ReturnPolicyChoice{dialog.policytext(), returnpolicystring(dialog.period(), dialog.refund())};
    // "No Returns" also sets `dialogcancelled`, so it is sorted out only here: an empty choice
    // means clear the policy, nullopt means leave it alone.
    if (listingg().noreturns)
        return ReturnPolicyChoice{};
    return std::nullopt;
}

void applyreturnpolicy()
{
    Grid& grid = postgrid();
    const std::optional<ReturnPolicyChoice> choice = askreturnpolicy(grid.TextMatrix(postrow::ReturnPolicy, kValueCol));
    if (!choice)
        return;
    // "No Returns" is an answer, not a cancel, so the flag Command2_Click() raised is taken down.
    // After a real cancel the early return leaves it set.
    if (listingg().noreturns)
        g().dialogcancelled = false;
    grid.setTextMatrix(postrow::ReturnPolicy, kCodeCol, choice->policy);
    grid.setTextMatrix(postrow::ReturnPolicy, kValueCol, choice->text);
}

} // namespace bm
