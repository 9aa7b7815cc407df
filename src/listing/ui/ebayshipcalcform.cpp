#include "listing/ui/ebayshipcalcform.h"

#include "core/globals.h"
#include "core/helpers.h"
#include "listing/postfile.h"
#include "platform/dialogs.h"

namespace bm {

namespace ebayshipcalcform_detail {

// A typed text shows as typed; the text of an entry chooses that entry.
void showentry(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(index);
    combo->setEditText(text);
}

} // namespace ebayshipcalcform_detail

ebayshipcalcform::ebayshipcalcform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &ebayshipcalcform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &ebayshipcalcform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &ebayshipcalcform::Command3_Click);
    initializecalc();
}

void ebayshipcalcform::initializecalc()
{
    Combo1->clear();
    Combo1->addItems(shipcalcsizes());
    Combo2->clear();
    Combo2->addItems(shipcalcservices());
    showvalues(shipcalcdefaults());
}

ShipCalcValues ebayshipcalcform::values() const
{
    // A box can be pasted a line break: each value stays one line of the settings file and of the
    // request.
    const auto line = [](const QString& text) { return cleanlistingtitle(text); };
    return {line(Text1->text()),         line(Text2->text()), line(Combo1->currentText()),
            line(Combo2->currentText()), line(Text3->text()), line(Text4->text())};
}

void ebayshipcalcform::showvalues(const ShipCalcValues& values)
{
    Text1->setText(values.pounds);
    Text2->setText(values.ounces);
    ebayshipcalcform_detail::showentry(Combo1, values.size);
    ebayshipcalcform_detail::showentry(Combo2, values.service);
    Text3->setText(values.zip);
    Text4->setText(values.handling);
}

void ebayshipcalcform::Command1_Click()
{
    const QString problem = shipcalcproblem(values());
    if (!problem.isEmpty()) {
        dialogs().message(problem, QStringLiteral("Incomplete Data"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    // Remembering is a convenience: a settings file that cannot be written leaves the next listing
    // with the defaults, and this one is built all the same.
    saveshipcalcdefaults(values());
    accept();
}

void ebayshipcalcform::Command2_Click()
{
    reject();
}

void ebayshipcalcform::Command3_Click()
{
    shellx(ebayfixedsite() + QStringLiteral("/help/sell/contextual/weight_size_guide.html"), QStringLiteral("open"));
}

void ebayshipcalcform::reject()
{
    g().dialogcancelled = true;
    QDialog::reject();
}

QString buildshipcalcfields(const QString& current)
{
    QString fields;
    {
        ebayshipcalcform dialog;
        dialog.showvalues(presetshipcalc(loadshipcalcdefaults(dialog.values()), current));
        g().dialogcancelled = false;
        dialogs().exec(dialog);
        if (!g().dialogcancelled)
            fields = buildshipcalcstring(dialog.values());
    }
    g().dialogcancelled = false;
    return fields;
}

} // namespace bm
