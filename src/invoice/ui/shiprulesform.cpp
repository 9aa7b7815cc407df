/*
 * Moves the shipping rules between the settings and the dialog's boxes, with Cents as the form in
 * between. The constructor fills the boxes through Form_Load, leaving a box tidies its text, and
 * Command1_Click reads the boxes back and stores them. Reading and storing are separate passes, so
 * a rejected box leaves the settings as they were.
 */
#include "invoice/ui/shiprulesform.h"

#include "core/configfile.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "platform/dialogs.h"
#include "platform/money.h"

#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <optional>

namespace bm {
namespace shiprulesform_detail {

// An amount as the boxes show it: money form, and an empty box for 0.
QString boxText(Cents amount)
{
    // boxAmount reads an empty box as 0, so a zero rule survives loading and applying.
    return amount == Cents(0) ? QString() : formatmoney(amount);
}

// What a box holds: 0 when empty, the amount when it is one, nothing otherwise.
std::optional<Cents> boxAmount(const QLineEdit& box)
{
    // A box holding only spaces counts as empty too.
    if (box.text().trimmed().isEmpty())
        return Cents(0);
    return Cents::ofMoneyText(box.text());
}

} // namespace shiprulesform_detail

namespace srd = shiprulesform_detail;

shiprulesform::shiprulesform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &shiprulesform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &shiprulesform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &shiprulesform::Command3_Click);
    // The lambda copies the pointer, because the loop variable is gone when the signal arrives.
    for (QLineEdit* box : {Text1, Text2, Text3, Text4})
        connect(box, &QLineEdit::editingFinished, this, [this, box] { TextBox_LostFocus(*box); });
    Form_Load();
}

void shiprulesform::Form_Load()
{
    const Settings& s = settings();
    Text1->setText(srd::boxText(s.shiprulefirstitem));
    Text2->setText(srd::boxText(s.shipruleadditem));
    Text3->setText(srd::boxText(s.shipruleminsubtotal));
    Text4->setText(srd::boxText(s.shiprulecharge));
    // A value other than 1 shows unticked, and applying then stores 0.
    Check1->setChecked(s.shiprulesenabled == 1);
}

void shiprulesform::TextBox_LostFocus(QLineEdit& box)
{
    // Text that is not an amount stays as typed, so Command1_Click can quote it.
    if (const std::optional<Cents> amount = Cents::ofMoneyText(box.text()))
        box.setText(formatmoney(*amount));
}

void shiprulesform::Command1_Click()
{
    // The order matters: amounts[0] to amounts[3] are stored below by position.
    const std::array<QLineEdit*, 4> boxes = {Text1, Text2, Text3, Text4};
    std::array<Cents, 4> amounts;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const std::optional<Cents> amount = srd::boxAmount(*boxes[i]);
        if (!amount) {
            msgbox(QStringLiteral("\"%1\" is not an amount. Type an amount such as 5.00, or leave the box empty for "
                                  "none; the rules are not stored.")
                       .arg(boxes[i]->text()),
                   MsgButtons::OkOnly, QStringLiteral("Not an Amount"), MsgIcon::Exclamation);
            // The faulty text is selected so that typing replaces it, and the dialog stays open.
            boxes[i]->setFocus();
            boxes[i]->selectAll();
            return;
        }
        amounts[i] = *amount;
    }
    setSetting(&Settings::shiprulefirstitem, amounts[0]);
    setSetting(&Settings::shipruleadditem, amounts[1]);
    setSetting(&Settings::shipruleminsubtotal, amounts[2]);
    setSetting(&Settings::shiprulecharge, amounts[3]);
    setSetting(&Settings::shiprulesenabled, static_cast<std::int16_t>(Check1->isChecked() ? 1 : 0));
    // Saved after all five settings are set, so the file gets the rules together.
    saveconfig();
    accept();
}

void shiprulesform::Command2_Click()
{
    reject();
}

void shiprulesform::Command3_Click()
{
    shellx(vendorsite() + QStringLiteral("/Help/shippingrules.htm"), QStringLiteral("open"));
}

void showshiprulesform()
{
    shiprulesform form;
    // The dialog's result is not needed, as Command1_Click has already stored the rules.
    dialogs().exec(form);
}

} // namespace bm
