/*
 * Collects a field, a search text, a replacement and two matching switches in a dialog and applies
 * them to the selected inventory listings. The button handler only packs the controls into a rule;
 * findreplaceselected checks the selection, asks the seller and shows what the replacement
 * reports. The dialog stays open after a replacement and is closed through reject.
 */
#include "publish/ui/findreplaceform.h"

#include "dialogs/failurebox.h"
#include "platform/dialogs.h"
#include "publish/massedits.h"

namespace bm {

findreplaceform::findreplaceform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &findreplaceform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &findreplaceform::Command2_Click);
    Form_Load();
}

void findreplaceform::Form_Load()
{
    Combo1->clear();
    // The chosen entry's text, not its index, is handed to replaceInSelected as the field, so
    // rewording an entry changes what that function receives.
    Combo1->addItems({QStringLiteral("Title"), QStringLiteral("Description"), QStringLiteral("Gallery Image"),
                      QStringLiteral("PIC URL")});
    Combo1->setCurrentIndex(0);
    Text1->clear();
    Text2->clear();
    Check1->setChecked(true);
    Check2->setChecked(false);
}

void findreplaceform::Command1_Click()
{
    reject();
}

void findreplaceform::Command2_Click()
{
    findreplaceselected(Combo1->currentText(), rule());
}

FindReplaceRule findreplaceform::rule() const
{
    return {Text1->text(), Text2->text(), Check1->isChecked(), Check2->isChecked()};
}

void findreplaceselected(const QString& field, const FindReplaceRule& rule)
{
    if (!inventoryselectionshown())
        return;
    if (dialogs().message(QStringLiteral("Find and Replace Text in Selected Items ?"),
                          QStringLiteral("Confirm Find & Replace"), MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    showFailures(replaceInSelected(field, rule));
}

void showfindreplaceform()
{
    findreplaceform dialog;
    dialogs().exec(dialog);
}

} // namespace bm
