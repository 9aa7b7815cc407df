/*
 * Lets the user pick one of three listing types and hands it back as a string. The caller may tick
 * an option with preset, runs the window and reads chosentype while the object still exists.
 * Cancelling is signalled through the shared dialogcancelled flag.
 */
#include "listing/ui/auctiontypeselectorform.h"

#include "core/globals.h"

#include <QPushButton>
#include <QRadioButton>

namespace bm {

auctiontypeselectorform::auctiontypeselectorform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &auctiontypeselectorform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &auctiontypeselectorform::Command2_Click);
}

auctiontypeselectorform::~auctiontypeselectorform()
{
    // This sets the flag after an accepted choice too, so the caller has to test dialogcancelled
    // before the object is destroyed.
    Form_Unload();
}

void auctiontypeselectorform::preset(const QString& auctiontype)
{
    if (auctiontype == QLatin1String("Store"))
        Option2->setChecked(true);
    else if (auctiontype == QLatin1String("Fixed Price"))
        Option3->setChecked(true);
    else
        Option1->setChecked(true);
}

QString auctiontypeselectorform::chosentype() const
{
    // With no option ticked both tests fail and the answer is "Store".
    if (Option1->isChecked())
        return QStringLiteral("Regular");
    if (Option3->isChecked())
        return QStringLiteral("Fixed Price");
    return QStringLiteral("Store");
}

void auctiontypeselectorform::Command1_Click()
{
    accept();
}

void auctiontypeselectorform::Command2_Click()
{
    reject();
}

void auctiontypeselectorform::Form_Unload()
{
    g().dialogcancelled = true;
}

void auctiontypeselectorform::reject()
{
    // Cancel, the close box and Escape unload the window.
    Form_Unload();
    QDialog::reject();
}

} // namespace bm
