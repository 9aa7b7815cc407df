/*
 * Asks for search words and a field, carrying the last confirmed field from one dialog to the next
 * in a function-local static.
 */
#include "reports/ui/reportsearchform.h"

#include <QShowEvent>

namespace bm {

QString& reportsearchfield()
{
    static QString field;
    return field;
}

reportsearchform::reportsearchform(const QStringList& fields, QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    Text1->clear();
    Combo1->addItems(fields);
    Combo1->setCurrentText(reportsearchfield().isEmpty() ? QStringLiteral("Description") : reportsearchfield());
    connect(Command1, &QPushButton::clicked, this, &reportsearchform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &reportsearchform::Command2_Click);
}

void reportsearchform::Command1_Click()
{
    // With an empty field box the remembered field stays as it was, yet the dialog still ends
    // accepted.
    if (!Combo1->currentText().isEmpty())
        reportsearchfield() = Combo1->currentText();
    accept();
}

void reportsearchform::Command2_Click()
{
    // The remembered field is left alone here.
    Text1->clear();
    reject();
}

void reportsearchform::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Text1->setFocus();
}

} // namespace bm
