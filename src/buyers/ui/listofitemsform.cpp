/*
 * Edits the line template and description width held in the globals. The constructor copies both
 * into the text boxes, Restore Defaults changes just the boxes, and Apply Changes moves them to
 * the globals and then to the configuration file.
 */
#include "buyers/ui/listofitemsform.h"

#include "core/appfolders.h"
#include "core/globals.h"
#include "platform/dialogs.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"

#include <QFont>

#include <algorithm>

namespace bm {

namespace listofitemsform_detail {

const QString& defaultline()
{
    static const QString line = QStringLiteral("<QTY> <ITEMNUMBER> <DESCRIPTION> <SUBTOTAL> <LINK>");
    return line;
}

} // namespace listofitemsform_detail

namespace lifd = listofitemsform_detail;

int typedlistofitemsdesclen(const QString& typed)
{
    const std::optional<DecimalNumber> n = leadingDecimal(typed.trimmed(), NumberRule::Plain);
    std::int64_t value = 0;
    if (n) {
        const std::optional<std::int64_t> r = n->rounded();
        // When no rounded value can be had, the sign picks the bound: 30 for a negative number, 55
        // otherwise.
        value = r ? *r : (n->negative ? kLeastListOfItemsDescLen : kMostListOfItemsDescLen);
    }
    // "46.5" gives 46, "12" gives 30 and "70" gives 55. Clamping comes before the cast, so
    // narrowing to int loses nothing.
    return static_cast<int>(std::clamp<std::int64_t>(value, kLeastListOfItemsDescLen, kMostListOfItemsDescLen));
}

listofitemsform::listofitemsform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    Text1->setFont(QFont(QStringLiteral("Tahoma"), Text1->font().pointSize()));
    Text1->setText(g().listofitemsline);
    Text2->setText(QString::number(g().listofitemsdesclen));
    connect(Command1, &QPushButton::clicked, this, &listofitemsform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &listofitemsform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &listofitemsform::Command3_Click);
}

listofitemsform::~listofitemsform() = default;

QString listofitemsform::linetext() const
{
    return Text1->text();
}

QString listofitemsform::widthtext() const
{
    return Text2->text();
}

// Fills the boxes only; the globals keep their values until Apply Changes.
void listofitemsform::Command1_Click()
{
    Text1->setText(lifd::defaultline());
    Text2->setText(QStringLiteral("45"));
}

void listofitemsform::Command2_Click()
{
    Text1->setText(Text1->text().trimmed());
    // Stored ahead of the empty test and the question, so the new width holds even when the seller
    // answers no.
    g().listofitemsdesclen = typedlistofitemsdesclen(Text2->text());
    if (Text1->text().isEmpty())
        return;
    if (msgbox(QStringLiteral("Save <LISTOFITEMS> Configuration?"), MsgButtons::YesNo,
               QStringLiteral("Confirm Apply Changes"), MsgIcon::Question)
        != MsgResult::Yes)
        return;
    g().listofitemsline = Text1->text();
    try {
        savelistofitemscfg();
    } catch (const TableFileError& e) {
        // The letters of this run use the new line; the seller learns that the next start will not.
        showFailureBox(75, e.message(), QStringLiteral("Error Saving <LISTOFITEMS> Configuration"));
        // Leaves the dialog open, so the seller can press Apply Changes again.
        return;
    }
    accept();
}

void listofitemsform::Command3_Click()
{
    reject();
}

void showlistofitemsform()
{
    // Built afresh for each call, so the boxes start from the current globals.
    listofitemsform form;
    dialogs().exec(form);
}

} // namespace bm
