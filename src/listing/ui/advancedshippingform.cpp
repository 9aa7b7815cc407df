/*
 * Turns one stored shipping fragment into dialog controls and back into a new fragment.
 * buildadvshipfields places the quantity and the current fragment in the listing globals and then
 * constructs the dialog, whose constructor fills the lists and defaults before it lays the
 * fragment over them. Charges are tidied while they are typed, when their box loses focus and
 * again on Command1, which accepts only if no charge is missing. Cancelling travels through the
 * shared dialogcancelled flag, not through the result of exec.
 */
#include "listing/ui/advancedshippingform.h"

#include "core/globals.h"
#include "listing/listingglobals.h"
#include "platform/dialogs.h"

#include <QEvent>
#include <QSignalBlocker>

namespace bm {

advancedshippingform::advancedshippingform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    m_checks = {Check1, Check2, Check3, Check4, Check5, Check6, Check7, Check8, Check9, Check10};
    // clicked is raised by the user and not by setChecked, so showvalues and CheckN_Click can set
    // the boxes without starting this handler again.
    for (int box = 0; box < kShipToRegions; ++box)
        connect(m_checks[static_cast<size_t>(box)], &QCheckBox::clicked, this, [this, box] { CheckN_Click(box); });
    for (QLineEdit* text : {Text1, Text2, Text3, Text4}) {
        // textChanged also follows setText, so charges filled in by showvalues lose their dollar
        // signs like typed ones.
        connect(text, &QLineEdit::textChanged, this, [this, text] { TextN_Change(text); });
        text->installEventFilter(this);
    }
    connect(Command1, &QPushButton::clicked, this, &advancedshippingform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &advancedshippingform::Command2_Click);
    // The combo lists have to be filled before setpresets can select an index in them.
    initialize();
    setpresets();
}

void advancedshippingform::initialize()
{
    Combo1->clear();
    Combo1->addItems(advshipdomesticservices());
    Combo2->clear();
    Combo2->addItems(advshipinternationalservices());
    showvalues(advshipdefaults());
}

void advancedshippingform::setpresets()
{
    ListingGlobals& globals = listingg();
    showvalues(readadvshipstring(globals.advshipfields));
    // The fragment is used up by this reading; a second call would read an empty string.
    globals.advshipfields.clear();
}

AdvancedShippingValues advancedshippingform::values() const
{
    AdvancedShippingValues values;
    values.domestic = Combo1->currentIndex();
    values.first = Text1->text();
    values.additional = Text2->text();
    values.international = Combo2->currentIndex();
    values.internationalFirst = Text3->text();
    values.internationalAdditional = Text4->text();
    for (int box = 0; box < kShipToRegions; ++box)
        values.shipTo[static_cast<size_t>(box)] = m_checks[static_cast<size_t>(box)]->isChecked();
    return values;
}

void advancedshippingform::showvalues(const AdvancedShippingValues& values)
{
    Combo1->setCurrentIndex(values.domestic);
    Text1->setText(values.first);
    Text2->setText(values.additional);
    Combo2->setCurrentIndex(values.international);
    Text3->setText(values.internationalFirst);
    Text4->setText(values.internationalAdditional);
    for (int box = 0; box < kShipToRegions; ++box)
        m_checks[static_cast<size_t>(box)]->setChecked(values.shipTo[static_cast<size_t>(box)]);
}

void advancedshippingform::CheckN_Click(int box)
{
    // The clicked box already has its new state here. tickshipto may alter other boxes of the
    // array, so the whole array is written back.
    AdvancedShippingValues now = values();
    tickshipto(now.shipTo, box, m_checks[static_cast<size_t>(box)]->isChecked());
    for (int other = 0; other < kShipToRegions; ++other)
        m_checks[static_cast<size_t>(other)]->setChecked(now.shipTo[static_cast<size_t>(other)]);
}

void advancedshippingform::TextN_Change(QLineEdit* box)
{
    if (m_setting || !box->text().contains(QLatin1Char('$')))
        return;
    // The setText below raises textChanged again, and the flag makes that nested call return at
    // once.
    m_setting = true;
    const int cursor = box->cursorPosition();
    box->setText(QString(box->text()).remove(QLatin1Char('$')));
    // setText moves the cursor to the end. Typing "$" before "5" leaves it at 1, so it goes back
    // to 0, in front of the "5".
    box->setCursorPosition(std::max(0, cursor - 1));
    m_setting = false;
}

void advancedshippingform::TextN_LostFocus(QLineEdit* box)
{
    box->setText(formatshipcharge(box->text()));
}

bool advancedshippingform::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            TextN_LostFocus(box);
    }
    return QDialog::eventFilter(watched, event);
}

void advancedshippingform::Command1_Click()
{
    // A shortcut can press the button while a charge box still has the focus, so the boxes are
    // formatted here before they are checked.
    for (QLineEdit* box : {Text1, Text2, Text3, Text4})
        box->setText(formatshipcharge(box->text()));
    const QString missing = advshipmissingcharge(values(), listingg().advshipqty);
    if (!missing.isEmpty()) {
        dialogs().message(missing, QStringLiteral("Shipping Charge Missing"), MsgButtons::OkOnly, MsgIcon::Exclamation);
        return;
    }
    accept();
}

void advancedshippingform::Command2_Click()
{
    reject();
}

void advancedshippingform::reject()
{
    // Escape and the close box arrive here too, and the flag must be set before exec returns to
    // buildadvshipfields.
    g().dialogcancelled = true;
    QDialog::reject();
}

QString buildadvshipfields(int quantity, const QString& current)
{
    ListingGlobals& globals = listingg();
    globals.advshipqty = quantity;
    globals.advshipfields = current;
    // Other windows leave this flag set, so it is cleared before the dialog can report its own
    // cancelling.
    g().dialogcancelled = false;
    QString fragment;
    {
        // The globals must stay filled while the dialog lives: the constructor reads the fragment
        // and Command1_Click the quantity.
        advancedshippingform dialog;
        dialogs().exec(dialog);
        if (!g().dialogcancelled)
            fragment = buildadvshipstring(dialog.values());
    }
    g().dialogcancelled = false;
    globals.advshipqty = 0;
    globals.advshipfields.clear();
    return fragment;
}

} // namespace bm
