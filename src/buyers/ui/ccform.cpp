/*
 * Shows one card record for editing and gives the fields back. The caller runs initialize,
 * showcard and the dialog, then reads dialogcancelled and card() while the form still exists,
 * because its destructor sets the flag again.
 */
#include "buyers/ui/ccform.h"

#include "buyers/buyerfiles.h"
#include "core/globals.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QPushButton>

namespace bm {

ccform::ccform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &ccform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ccform::Command2_Click);
    connect(Check1, &QCheckBox::toggled, this, &ccform::Check1_Click);
}

ccform::~ccform()
{
    // The window going is a cancel to whoever looks at the flag afterwards.
    g().dialogcancelled = true;
}

void ccform::initialize()
{
    Combo1->clear();
    Combo1->addItems({QStringLiteral("Visa"), QStringLiteral("MasterCard"), QStringLiteral("Discover"),
                      QStringLiteral("America Express")});
    // Filling an empty combo box selects its first entry; without this line "Visa" would stand
    // there unchosen.
    Combo1->setEditText(QString());
}

void ccform::showcard(const CreditCardRecord& card)
{
    Label2->setText(card.userid.trimmed());
    Text1->setText(fieldvalue(card.cardnumber));
    Text2->setText(fieldvalue(card.expires));
    Combo1->setEditText(fieldvalue(card.cardtype));
    Text3->setText(fieldvalue(card.misc));
}

CreditCardRecord ccform::card() const
{
    // Filled by position: this order must follow the fields of CreditCardRecord.
    return {Label2->text(), Text1->text(), Text2->text(), Combo1->currentText(), Text3->text()};
}

void ccform::Command1_Click()
{
    // The card type is the one field kept in the card file: it holds 20 bytes.
    if (exceedsfield(Combo1->currentText(), kCardTypeWidth)) {
        msgbox(QStringLiteral("The card type \"%1\" is longer than the card file keeps; shorten it.").arg(Combo1->currentText()),
               MsgButtons::OkOnly, QStringLiteral("Card Type Too Long"), MsgIcon::Exclamation);
        // The window stays open with everything typed still in it, and dialogcancelled is not
        // touched.
        Combo1->setFocus();
        return;
    }
    g().dialogcancelled = false;
    accept();
}

void ccform::Command2_Click()
{
    // Goes through the override below, which sets dialogcancelled before the window ends.
    reject();
}

void ccform::Check1_Click()
{
    Text1->setEchoMode(Check1->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

void ccform::reject()
{
    g().dialogcancelled = true;
    QDialog::reject();
}

} // namespace bm
