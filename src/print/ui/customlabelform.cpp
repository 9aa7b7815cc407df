/*
 * Edits the custom label's layout in a window and starts single labels for the other windows.
 * Form_Load copies the shared layout into the controls; applysettings gathers them into a
 * CustomLabelControls, and customlabelofcontrols turns that back into a layout by rules that need
 * no window. Test and save both go through applysettings, and the test restores the shared layout
 * afterwards. printlabelorsetup and confirmprioritylabel stand outside the window; on their way to
 * a label the set-up window or the address editor opens when something it needs is lacking.
 */
#include "print/ui/customlabelform.h"

#include "core/helpers.h"
#include "dialogs/failurebox.h"
#include "dialogs/ui/modaldialogs.h"
#include "platform/dialogs.h"
#include "platform/printer.h"
#include "platform/textvalues.h"
#include "print/averylabels.h"

#include <QScopedValueRollback>

#include <limits>

namespace bm {

namespace customlabelform_detail {

std::int16_t pointsoftext(const QString& text, std::int16_t before)
{
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Plain);
    const std::optional<std::int64_t> whole = number ? number->rounded() : std::nullopt;
    // 11.7 gives 12, while 0, 40000 and a text without a leading number keep the size from before;
    // the upper bound is 32767, the most the field can hold.
    if (!whole || *whole < 1 || *whole > std::numeric_limits<std::int16_t>::max())
        return before;
    return static_cast<std::int16_t>(*whole);
}

Twips inchesoftext(const QString& text)
{
    // A number that Twips cannot hold ends as zero, just like a text without one.
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Plain);
    return number ? Twips::fromInches(*number).value_or(Twips()) : Twips();
}

std::int16_t flag(bool on)
{
    return on ? 1 : 0;
}

QString sizetext(double points)
{
    // Six significant digits without trailing zeros: 12.0 shows as 12 and 10.5 as 10.5, a half
    // point that pointsoftext rounds away later.
    return QString::number(points, 'g', 6);
}

} // namespace customlabelform_detail

namespace clfd = customlabelform_detail;

CustomLabelLayout customlabelofcontrols(const CustomLabelControls& c, const CustomLabelLayout& layout)
{
    // Starting from the old layout carries over what no control shows, such as layoutsaved.
    CustomLabelLayout out = layout;
    if (!c.printer.isEmpty())
        out.printername = c.printer;
    out.landscape = clfd::flag(c.landscape);
    out.highquality = clfd::flag(c.highquality);
    out.noreturnaddress = clfd::flag(c.noreturnaddress);
    out.returnfontname = c.returnfont;
    out.returnfontsize = clfd::pointsoftext(c.returnsize, layout.returnfontsize);
    out.returnbold = clfd::flag(c.returnbold);
    out.returnitalic = clfd::flag(c.returnitalic);
    out.returnleft = clfd::inchesoftext(c.returnleft);
    out.returntop = clfd::inchesoftext(c.returntop);
    out.shiptofontname = c.shiptofont;
    out.shiptofontsize = clfd::pointsoftext(c.shiptosize, layout.shiptofontsize);
    out.shiptobold = clfd::flag(c.shiptobold);
    out.shiptoitalic = clfd::flag(c.shiptoitalic);
    out.shiptoleft = clfd::inchesoftext(c.shiptoleft);
    out.shiptotop = clfd::inchesoftext(c.shiptotop);
    return out;
}

customlabelform::customlabelform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    // "Bold" and "Italic" come and go without moving what stands beside them.
    for (QLabel* label : {Label7, Label8, Label11, Label12}) {
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
    }
    connect(Command1, &QPushButton::clicked, this, &customlabelform::Command1_Click);
    connect(Command5, &QPushButton::clicked, this, &customlabelform::Command5_Click);
    connect(Command2, &QPushButton::clicked, this, &customlabelform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &customlabelform::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &customlabelform::Command4_Click);
    Form_Load();
}

void customlabelform::Form_Load()
{
    const CustomLabelLayout& layout = customlabellayout();
    Combo1->clear();
    Combo1->addItems(printer().printerNames());
    // findText answers -1 for a printer that is not in the list, which leaves no entry chosen;
    // applysettings then passes an empty name and the stored printer survives.
    Combo1->setCurrentIndex(Combo1->findText(layout.printername, Qt::MatchExactly | Qt::MatchCaseSensitive));
    Check1->setChecked(layout.landscape == 1);
    Check2->setChecked(layout.highquality == 1);
    Check3->setChecked(layout.noreturnaddress != 0);
    Label2->setText(layout.returnfontname);
    Label6->setText(QString::number(layout.returnfontsize));
    // Whether these labels are hidden is the window's only record of bold and italic; choosefont
    // and applysettings read it back.
    Label7->setVisible(layout.returnbold == 1);
    Label8->setVisible(layout.returnitalic == 1);
    Label9->setText(layout.shiptofontname);
    Label10->setText(QString::number(layout.shiptofontsize));
    Label11->setVisible(layout.shiptobold == 1);
    Label12->setVisible(layout.shiptoitalic == 1);
    Text1->setText(layout.returntop.inchesText());
    Text2->setText(layout.returnleft.inchesText());
    Text3->setText(layout.shiptotop.inchesText());
    Text4->setText(layout.shiptoleft.inchesText());
}

void customlabelform::choosefont(QLabel* name, QLabel* size, QLabel* bold, QLabel* italic)
{
    QFont initial(name->text());
    const std::optional<DecimalNumber> points = leadingDecimal(size->text(), NumberRule::Plain);
    initial.setPointSize(static_cast<int>(points && points->rounded() ? *points->rounded() : 10));
    // isHidden tells what setVisible last asked for, where isVisible would also be false while the
    // window itself is not on screen.
    initial.setBold(!bold->isHidden());
    initial.setItalic(!italic->isHidden());
    const std::optional<QFont> chosen = dialogs().font(initial, QStringLiteral("Font"));
    if (!chosen)
        return;
    name->setText(chosen->family());
    size->setText(clfd::sizetext(chosen->pointSizeF()));
    bold->setVisible(chosen->bold());
    italic->setVisible(chosen->italic());
}

void customlabelform::Command1_Click()
{
    choosefont(Label2, Label6, Label7, Label8);
}

void customlabelform::Command5_Click()
{
    choosefont(Label9, Label10, Label11, Label12);
}

void customlabelform::applysettings()
{
    CustomLabelControls c;
    c.printer = Combo1->currentIndex() >= 0 ? Combo1->currentText() : QString();
    c.landscape = Check1->isChecked();
    c.highquality = Check2->isChecked();
    c.noreturnaddress = Check3->isChecked();
    c.returnfont = Label2->text();
    c.returnsize = Label6->text();
    c.returnbold = !Label7->isHidden();
    c.returnitalic = !Label8->isHidden();
    c.returntop = Text1->text();
    c.returnleft = Text2->text();
    c.shiptofont = Label9->text();
    c.shiptosize = Label10->text();
    c.shiptobold = !Label11->isHidden();
    c.shiptoitalic = !Label12->isHidden();
    c.shiptotop = Text3->text();
    c.shiptoleft = Text4->text();
    customlabellayout() = customlabelofcontrols(c, customlabellayout());
}

void customlabelform::Command2_Click()
{
    // The test uses the window's values for one label; the layout in use comes back afterwards.
    const QScopedValueRollback keep(customlabellayout());
    // Set only for the duration of the test: the guard above puts the old value back on each way
    // out, so a test does not count as saving and printlabelorsetup still asks for the set-up.
    customlabellayout().layoutsaved = true;
    applysettings();
    // Asked after applysettings, so that the check finds the window's layout in place rather than
    // the one last saved.
    if (!returnAddressReady())
        return;
    std::optional<Failure> told;
    printcustomlabel(printer(), samplelabeladdress(), told);
    if (told)
        showFailure(*told);
}

void customlabelform::Command3_Click()
{
    // From here the layout is in use, even if the file cannot be written; the window stays open in
    // both cases.
    customlabellayout().layoutsaved = true;
    applysettings();
    if (const std::optional<Failure> failure = savecustomlabel())
        showFailure(*failure);
}

void customlabelform::Command4_Click()
{
    reject();
}

void showcustomlabelform()
{
    customlabelform form;
    dialogs().exec(form);
}

bool printlabelorsetup(Printer& printer, const QString& labeltype, const QString& address)
{
    if (labeltype == kPriorityMailLabel && !customlabellayout().layoutsaved) {
        msgbox(QStringLiteral("Setup the layout for your Priority Mail Label"), MsgButtons::OkOnly,
               QStringLiteral("Label Not Setup"));
        showcustomlabelform();
        // The answer is false even if the layout was saved in the window just now; the seller
        // gives the print command again.
        return false;
    }
    if (labeltype == kPriorityMailLabel && !returnAddressReady())
        return false;
    std::optional<Failure> told;
    const bool printed = printaverylabel(printer, labeltype, address, told);
    if (told)
        showFailure(*told);
    return printed;
}

bool returnAddressReady()
{
    if (!missingReturnAddress())
        return true;
    // The editor may be closed without an address, so the check is made once more and only its
    // second answer is told.
    editselleraddress();
    const std::optional<Failure> missing = missingReturnAddress();
    if (missing)
        showFailure(*missing);
    return !missing;
}

void confirmprioritylabel(const QString& address)
{
    // Only the test uses the trimmed text; the label gets the address as it was passed.
    if (trimBlanks(address).isEmpty())
        return;
    if (msgbox(QStringLiteral("Print Priority Label ?"), MsgButtons::YesNo, QStringLiteral("Confirm Print Priority Mail Label"),
               MsgIcon::Question)
        != MsgResult::Yes)
        return;
    printlabelorsetup(printer(), kPriorityMailLabel, address);
}

} // namespace bm
