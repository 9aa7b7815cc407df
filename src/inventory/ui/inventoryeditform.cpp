/*
 * Lets the seller change many selected inventory listings at once. massedititems shows the dialog;
 * Command1_Click checks the typed values before accepting, and then they are collected by
 * fields(), confirmed and passed to massedittoselected. Some buttons instead store an operation in
 * m_handover and cancel the dialog, and massedititems runs it once the dialog has closed. The
 * store category buttons work at once while the dialog stays open, independent of its other
 * fields.
 */
#include "inventory/ui/inventoryeditform.h"

#include "core/helpers.h"
#include "core/hooks.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "inventory/inventorygrid.h"
#include "listing/ui/catselectorform.h"
#include "listing/posteredits.h"
#include "listing/ui/storecatform.h"
#include "platform/dialogs.h"
#include "publish/massedits.h"
#include "publish/ui/findreplaceform.h"
#include "publish/ui/masseditcommands.h"
#include "platform/eventloop.h"
#include "platform/money.h"
#include "platform/textvalues.h"

#include <QPushButton>

#include <algorithm>

namespace bm {
namespace inventoryeditform_detail {

// The category tree's choice ("" when cancelled), the status line saying so while the tree loads.
QString pickCategory()
{
    StatusLineModel& status = windowstate().status;
    status.setText(QStringLiteral("Loading Categories..."));
    // Lets the window repaint, since the new status text might otherwise not show before
    // choosecategory takes over.
    doevents();
    const QString choice = choosecategory();
    status.setText(QString());
    return choice;
}

// A number of days: digits alone.
bool allDigits(const QString& text)
{
    // Only 0 to 9 count, so "7.5", "-3" and digits of other scripts are refused. The empty text
    // needs its own test, as all_of is true for it.
    return !text.isEmpty()
           && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A typed value that is not one of its kind: the seller is told, and the box is ready to be typed again.
void refuseTyped(QLineEdit* box, const QString& text, const QString& title)
{
    dialogs().message(text, title, MsgButtons::OkOnly, MsgIcon::Exclamation);
    box->setFocus();
    box->selectAll();
}

const QString kConfirmTitle = QStringLiteral("Confirm Edit Inventory");

} // namespace inventoryeditform_detail

namespace ied = inventoryeditform_detail;

void massedititems()
{
    Grid& inventory = inventorygrid();
    if (!windowstate().workarea.shows(WorkAreaGrid::Inventory) || inventory.SelectedRows() == 0)
        return;
    inventoryeditform form;
    // A dialog that was not accepted was either cancelled, leaving handover() empty, or closed by
    // handOver. The operation runs here, after exec has returned, so its own windows do not open
    // on top of this one.
    if (dialogs().exec(form) != QDialog::Accepted) {
        if (form.handover())
            form.handover()();
        return;
    }
    const MassEditFields fields = form.fields();
    if (dialogs().message(QStringLiteral("Apply Changes to Selected Inventory Items?"), ied::kConfirmTitle,
                          MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    const MassRewrite done = massedittoselected(fields);
    if (!done.saved)
        return;
    windowstate().status.setText(QStringLiteral("Done"));
    // A rewrite can be saved and still have failures, so both are shown: the failures first, then
    // how many of the selected items changed.
    if (const std::optional<Failure> failed = rewriteFailures(done))
        showFailure(*failed);
    dialogs().message(QStringLiteral("Changes Applied to %1 of %2 Selected Items").arg(done.changed).arg(done.selected),
                      QStringLiteral("Inventory Changes Applied"), MsgButtons::OkOnly, MsgIcon::Information);
}

void editstorecategory(bool second)
{
    if (inventorygrid().SelectedRows() == 0)
        return;
    const QString choice = choosestorecategory();
    if (choice.isEmpty() || choice == QLatin1String("UNCHANGED"))
        return;
    if (dialogs().message(QStringLiteral("Edit Store Category for Selected Items?"),
                          QStringLiteral("Confirm Edit Store Category"), MsgButtons::YesNo, MsgIcon::Question)
        != MsgResult::Yes)
        return;
    const MassRewrite done = storecategorytoselected(second, choice);
    if (!done.saved)
        return;
    if (const std::optional<Failure> failed = rewriteFailures(done))
        showFailure(*failed);
    dialogs().message(
        QStringLiteral("Store Category Changed for %1 of %2 Selected Items").arg(done.changed).arg(done.selected),
        QStringLiteral("Store Categories Changed"), MsgButtons::OkOnly, MsgIcon::Information);
}

inventoryeditform::inventoryeditform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &inventoryeditform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &inventoryeditform::Command2_Click);
    connect(Command5, &QPushButton::clicked, this, &inventoryeditform::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &inventoryeditform::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, [] { editstorecategory(false); });
    connect(Command9, &QPushButton::clicked, this, [] { editstorecategory(true); });
    const std::pair<QPushButton*, void (*)()> handovers[] = {
        {Command3, masseditreturnpolicy},
        {Command10, masseditadvshipping},
        {Command4, changetemplateselected},
        {Command8, showfindreplaceform},
    };
    // Each lambda copies the function pointer, because the table is gone once the constructor ends
    // while the connections live on with the buttons.
    for (const auto& [button, operation] : handovers)
        connect(button, &QPushButton::clicked, this, [this, operation] { handOver(operation); });
    Form_Load();
}

void inventoryeditform::Form_Load()
{
    for (QLineEdit* box : {Text1, Text2, Text3, Text4, Text5, Text6, Text7, Text8, Text9, Text10, Text11, Text12,
                           Text13, Text14})
        box->clear();
    Combo1->clear();
    for (int i = 1; i <= 5; ++i)
        Combo1->addItem(QStringLiteral("<MISC%1>").arg(i));
    Combo1->setCurrentIndex(0);
    // Option1 and Option4 are the neutral choices: fields() tests only the other options of each
    // group, so these two leave gallery and immediatepay empty.
    Option1->setChecked(true);
    Option4->setChecked(true);
}

void inventoryeditform::Command1_Click()
{
    // A price, a charge or a quantity that is no number, or a duration that is neither "GTC" nor a
    // number of days, would be written into every selected listing as something else (a reserve
    // of "12abc" as none at all): it is said at once, and the dialog stays open on its box.
    const struct {
        QLineEdit* box;
        const char* field;
        TypedNumber form;
    } numbers[] = {
        {Text3, "Starting Bid", TypedNumber::Money},       {Text4, "Reserve", TypedNumber::Money},
        {Text5, "BIN Price", TypedNumber::Money},          {Text6, "S&H 1st Item", TypedNumber::Money},
        {Text7, "S&H Additional Items", TypedNumber::Money}, {Text8, "Quantity", TypedNumber::Quantity},
    };
    // Stops at the first bad box, so the seller gets one message at a time; an empty box passes.
    for (const auto& n : numbers) {
        const QString typed = n.box->text().trimmed();
        if (typed.isEmpty() || typednumbertext(typed, n.form))
            continue;
        const bool amount = n.form == TypedNumber::Money;
        // One arg call with all four texts fills the markers in a single pass, so a typed "%2" is
        // shown as typed and not replaced.
        ied::refuseTyped(n.box,
                         QStringLiteral("\"%1\" is not %2 for the %3.\r\nType %4.")
                             .arg(typed, amount ? QStringLiteral("an amount") : QStringLiteral("a number"),
                                  QString::fromUtf8(n.field),
                                  amount ? QStringLiteral("an amount such as 1250.50 or $1,250.50")
                                         : QStringLiteral("a number such as 3")),
                         amount ? QStringLiteral("Invalid Amount") : QStringLiteral("Invalid Number"));
        return;
    }
    // Blanks around the value and the case of the letters do not matter: "7", " 30 " and "gtc"
    // pass, "7 days" does not.
    const QString duration = Text1->text().trimmed();
    if (!duration.isEmpty() && duration.compare(QLatin1String("GTC"), Qt::CaseInsensitive) != 0
        && !ied::allDigits(duration)) {
        ied::refuseTyped(Text1,
                         QStringLiteral("\"%1\" is not a duration.\r\nType a number of days such as 7, or GTC.")
                             .arg(duration),
                         QStringLiteral("Invalid Number"));
        return;
    }
    // The converted rate goes back into the box because fields() reads it from there after the
    // dialog closes. An empty box is left alone, so no rate is made out of nothing.
    if (!Text13->text().isEmpty())
        Text13->setText(masstaxrate(Text13->text()));
    accept();
}

void inventoryeditform::Command2_Click()
{
    reject();
}

void inventoryeditform::Command5_Click()
{
    Text9->setText(ied::pickCategory());
}

void inventoryeditform::Command6_Click()
{
    Text10->setText(ied::pickCategory());
}

// Reads the boxes without checking them, so it relies on the tests in Command1_Click and belongs
// after an accepted dialog. The starting bid also goes through formatmoney, but an empty box skips
// it and stays empty.
MassEditFields inventoryeditform::fields() const
{
    MassEditFields f;
    f.duration = Text1->text().trimmed();
    f.hosturl = Text2->text().trimmed();
    // The amounts as the poster's rows read them: every "$" dropped.
    f.startingbid = Text3->text().isEmpty() ? QString() : formatmoney(typedAmountText(Text3->text()));
    f.reserve = typedAmountText(Text4->text()).trimmed();
    f.binprice = typedAmountText(Text5->text()).trimmed();
    f.paypal = Text11->text().trimmed();
    f.instructions = Text12->text().trimmed();
    // Form_Load selects the first entry, so misckey is "<MISC1>" even when the seller touched
    // nothing; misc tells whether there is a text to go with it.
    f.misckey = Combo1->currentText();
    f.misc = Text14->text().trimmed();
    f.taxrate = Text13->text();
    f.shipfirst = typedAmountText(Text6->text()).trimmed();
    f.shipadditional = typedAmountText(Text7->text()).trimmed();
    f.quantity = Text8->text().trimmed();
    f.gallery = Option2->isChecked() ? QStringLiteral("YES") : Option3->isChecked() ? QStringLiteral("NO") : QString();
    f.category = Text9->text().trimmed();
    f.category2 = Text10->text().trimmed();
    f.immediatepay =
        Option5->isChecked() ? QStringLiteral("YES") : Option6->isChecked() ? QStringLiteral("NO") : QString();
    return f;
}

// m_handover must be set before reject, because massedititems looks at it as soon as exec returns;
// an empty one there means a plain cancel.
void inventoryeditform::handOver(const std::function<void()>& operation)
{
    // The fields typed so far are not applied: the dialog closes as cancelled, then the operation runs.
    m_handover = operation;
    reject();
}

} // namespace bm
