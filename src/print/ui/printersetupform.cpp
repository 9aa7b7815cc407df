/*
 * Edits the label printing settings and prints a test page for adjusting the offsets. Settings are
 * copied into the widgets once, when the window is built, and go back only on Apply, which also
 * writes the configuration. In between, the two offset labels hold the working values: moving a
 * scroll bar rewrites its label, and both the test page and Apply read the offsets from the label
 * text, not from the bar. The conversions between twips, bar values and text are free functions
 * that need no window.
 */
#include "print/ui/printersetupform.h"

#include "core/configfile.h"
#include "core/settings.h"
#include "dialogs/failurebox.h"
#include "platform/dialogs.h"
#include "platform/printer.h"
#include "platform/textvalues.h"
#include "print/labelsheets.h"
#include "print/printerchoice.h"
#include "print/ui/customlabelform.h"

#include <QKeyEvent>

namespace bm {

namespace printersetupform_detail {

// The test page's paper: letter, whose centre the cross marks.
constexpr PaperSize kLetter{Twips(12240), Twips(15840)};
// Half the cross's arms.
constexpr Twips kArm{360};

void showhelp()
{
    msgbox(QStringLiteral("Print Test Page on plain paper. Adjust Vertical and Horizontal Offset until the + on the "
                          "printed page is precisely in the center. That is 4.25 inches from left of page and 5.5 "
                          "inches from top (8.5/11 standard paper). Once that is done Select the Avery Label Type and "
                          "Select the Printer you will use for Printing Labels. Also Set whether you want your Return "
                          "Address Printed on Priority Mail Labels. Then Click Apply to Apply Your Preferences."),
           MsgButtons::OkOnly, QStringLiteral("Printer Setup Help"), MsgIcon::Information);
}

} // namespace printersetupform_detail

namespace psd = printersetupform_detail;

int offsetscrollvalue(Twips offset)
{
    // There are 1440 twips to the inch: 216 twips give 21600 / 1440 = 15, and 36 twips give 2.5,
    // which rounds to 2. The product is taken in 64 bits so that a large offset cannot overflow
    // it.
    return static_cast<int>(divideRounded(std::int64_t(offset.count()) * 100, 1440, Halves::ToEven));
}

QString offsetlabeltext(int value)
{
    // The sign is written separately because -5 / 100 is 0 and would lose it: -5 becomes "-", 0
    // and 050, so "-0.050". The remainder is multiplied by 10 and padded to fill three places.
    const int hundredths = std::abs(value);
    return QStringLiteral("%1%2.%3")
        .arg(value < 0 ? QStringLiteral("-") : QString())
        .arg(hundredths / 100)
        .arg(hundredths % 100 * 10, 3, 10, QLatin1Char('0'));
}

Twips offsetoflabel(const QString& text)
{
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Plain);
    // Both a text without a leading number and a number that does not convert to twips count as no
    // offset.
    return number ? Twips::fromInches(*number).value_or(Twips()) : Twips();
}

void choosePrinter(const QString& devicename)
{
    std::optional<Failure> told;
    setprinter(devicename, told);
    // A failure is shown but not passed on, so the caller carries on; printtestpage then prints on
    // whichever printer is current.
    if (told)
        showFailure(*told);
}

void printtestpage(Printer& printer, const QString& devicename, Twips voffset, Twips hoffset)
{
    choosePrinter(devicename);
    printer.setDocumentName(QStringLiteral("Test Page"));
    printer.setPaper(psd::kLetter, PrintOrigin::PaperEdge);
    // 6120 and 7920 twips are 4.25 and 5.5 inches. The horizontal offset moves x and the vertical
    // one y, so a horizontal offset of 216 twips puts the centre at 6336. Note that the parameters
    // come vertical first.
    const Twips x = Twips(6120) + hoffset;
    const Twips y = Twips(7920) + voffset;
    // The cross's centre is the point measured: its arms are lines, so nothing of a glyph's
    // side bearings or line height moves it.
    printer.line(x - psd::kArm, y, x + psd::kArm, y);
    printer.line(x, y - psd::kArm, x, y + psd::kArm);
    // Reached only when nothing above has thrown; after an exception the document is still open,
    // and Command1_Click discards it.
    printer.EndDoc();
}

printersetupform::printersetupform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(VScroll1, &QScrollBar::valueChanged, this, &printersetupform::VScroll1_Change);
    connect(HScroll1, &QScrollBar::valueChanged, this, &printersetupform::HScroll1_Change);
    connect(Command1, &QPushButton::clicked, this, &printersetupform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &printersetupform::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &printersetupform::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &printersetupform::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &printersetupform::Command5_Click);
    // Comes last because it fills the widgets setupUi made, and the scroll bars must already be
    // connected for their moves to reach the labels.
    Form_Load();
}

void printersetupform::Form_Load()
{
    const Settings& s = settings();
    // The labels show the stored offsets as they are until a scroll bar that moves rewrites its own.
    Label5->setText(s.printvoffset.inchesText());
    Label6->setText(s.printhoffset.inchesText());
    // Both lists are emptied first, so filling the window again does not double their entries.
    // Combo3 is not cleared, as nothing here adds entries to it.
    Combo1->clear();
    Combo2->clear();
    Combo1->addItems(printer().printerNames());
    // With no label printer stored, the current printer is shown, and Apply then stores that name.
    const QString shown = s.labelprinter.isEmpty() ? printer().DeviceName() : s.labelprinter;
    const int index = Combo1->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        Combo1->setCurrentIndex(index);
    } else if (!shown.isEmpty()) {
        // A label printer that is not installed just now stays the seller's choice until another is made.
        Combo1->addItem(shown);
        Combo1->setCurrentIndex(Combo1->count() - 1);
    }
    for (const LabelSheet& sheet : labelsheets())
        Combo2->addItem(sheet.type);
    // Only a sheet of the table can be chosen; any other stored text shows the 5160 sheet.
    const int sheet = Combo2->findText(s.averylabeltype, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // The fallback is the second entry, or the first when there is only one; an empty list gives
    // -1, which selects nothing.
    Combo2->setCurrentIndex(sheet >= 0 ? sheet : std::min(1, Combo2->count() - 1));
    // A bar emits valueChanged only when its value changes. An offset of 3 twips rounds to 0, so a
    // bar already at 0 stays still and the label keeps the stored offset's own text.
    HScroll1->setValue(offsetscrollvalue(s.printhoffset));
    VScroll1->setValue(offsetscrollvalue(s.printvoffset));
    // Only a stored 1 ticks the box; Apply writes back 1 or 0.
    Check1->setChecked(s.labelreturnaddress == 1);
    Check5->setChecked(s.dontqueueprioritylabels == 1);
    // The first entry is the printer's own paper, kept as an empty setting.
    Combo3->setCurrentIndex(std::max(0, Combo3->findText(s.printpaper, Qt::MatchExactly)));
}

void printersetupform::VScroll1_Change()
{
    Label5->setText(offsetlabeltext(VScroll1->value()));
}

void printersetupform::HScroll1_Change()
{
    Label6->setText(offsetlabeltext(HScroll1->value()));
}

void printersetupform::Command1_Click()
{
    try {
        // Takes the printer and offsets from the window, not from the settings, so an adjustment
        // can be tried before it is applied.
        printtestpage(printer(), Combo1->currentText(), offsetoflabel(Label5->text()), offsetoflabel(Label6->text()));
    } catch (const PrinterError& e) {
        // The unfinished document is dropped before the message box opens, so it is not left
        // pending while the seller reads.
        printer().KillDoc();
        showErrorBox(e.number(), e.description(), QStringLiteral("Error Printing Test Page"));
    } catch (const std::exception& e) {
        printer().KillDoc();
        showErrorBox(5, QString::fromStdString(e.what()), QStringLiteral("Error Printing Test Page"));
    }
}

void printersetupform::Command2_Click()
{
    setSetting(&Settings::printvoffset, offsetoflabel(Label5->text()));
    setSetting(&Settings::printhoffset, offsetoflabel(Label6->text()));
    setSetting(&Settings::labelprinter, Combo1->currentText());
    setSetting(&Settings::averylabeltype, Combo2->currentText());
    setSetting(&Settings::labelreturnaddress, std::int16_t(Check1->isChecked() ? 1 : 0));
    setSetting(&Settings::printersetupdone, true);
    setSetting(&Settings::dontqueueprioritylabels, std::int16_t(Check5->isChecked() ? 1 : 0));
    // Entry 0, or no selection at all, is stored as an empty text. This must come before the next
    // line, which reads the setting back to put the paper into use.
    setSetting(&Settings::printpaper, Combo3->currentIndex() > 0 ? Combo3->currentText() : QString());
    setSellerPaper(paperNamed(settings().printpaper));
    // Written last so that the file receives all the values set above.
    saveconfig();
}

void printersetupform::Command3_Click()
{
    // Drops only edits made since the last Apply; settings already applied stay.
    reject();
}

void printersetupform::Command4_Click()
{
    psd::showhelp();
}

void printersetupform::Command5_Click()
{
    showcustomlabelform();
}

void printersetupform::keyPressEvent(QKeyEvent* event)
{
    // Only a plain F1 opens the help and stops here; F1 with a modifier, like other keys, goes on
    // to QDialog, which handles Escape.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        Command4_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void printersetupform::changeEvent(QEvent* event)
{
    // Brought back to its normal state whenever it comes to the front.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && (windowState() & Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
    // Restoring the window raises a change event of another type, so the test above does not fire
    // again. The mask clears the minimized bit alone, leaving a maximized window maximized.
    QDialog::changeEvent(event);
}

void showprintersetupform()
{
    printersetupform form;
    dialogs().exec(form);
}

} // namespace bm
