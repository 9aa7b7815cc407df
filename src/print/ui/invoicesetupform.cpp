/*
 * Lets the seller change how invoices look and print, and turns what the window holds into
 * settings. The free functions at the top convert single values between a setting and its control
 * and can be used without a window. Form_Load fills the controls, the event filter and the
 * handlers it calls change only the window's own state, kept in logofile and in the controls
 * themselves, and Command1_Click writes it all to the settings and saves them. Text3's palette
 * does double duty as the store of the footer's colour.
 */
#include "print/ui/invoicesetupform.h"

#include "core/configfile.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/printer.h"
#include "platform/textvalues.h"
#include "print/printdraw.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QSet>

#include <limits>

namespace bm {

namespace invoicesetupform_detail {

const QStringList& qualityentries()
{
    // printqualityentry answers positions in this list and printqualityofentry compares with
    // entries 0 and 2, so the order must not change alone.
    static const QStringList entries{QStringLiteral("Low Resolution"), QStringLiteral("Medium Resolution"),
                                     QStringLiteral("High Resolution")};
    return entries;
}

constexpr int kFooterLength = 360;
constexpr int kLogoSide = 96;

std::int32_t colorref(const QColor& color)
{
    // Red goes into the lowest byte: red 255, green 128, blue 0 gives 255 + 32768 = 33023.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

} // namespace invoicesetupform_detail

namespace isd = invoicesetupform_detail;

// ---- the rules -------------------------------------------------------------------------------------

int printqualityentry(int printquality)
{
    switch (printquality) {
    case -2:
        return 0;
    case -4:
        return 2;
    // Any other stored value shows as Medium, and saving the window unchanged then stores -3 in
    // its place.
    default:
        return 1;
    }
}

std::int16_t printqualityofentry(const QString& entry)
{
    if (entry == isd::qualityentries()[0])
        return -2;
    if (entry == isd::qualityentries()[2])
        return -4;
    return -3;
}

std::optional<std::int16_t> invoicecopiesoftext(const QString& text)
{
    const std::optional<DecimalNumber> number = leadingDecimal(text, NumberRule::Plain);
    if (!number)
        return std::int16_t(1);
    const std::optional<std::int64_t> copies = number->rounded();
    // Too many copies, such as 40000, give no value and Command1_Click leaves the setting alone;
    // an empty text or 0 gives 1.
    if (!copies || *copies > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(std::max<std::int64_t>(*copies, 1));
}

QString invoicefooteroftext(const QString& text)
{
    QString footer = text;
    // The pairs go first: replacing the single \n alone would leave a \r behind. "Thanks\r\nBye"
    // becomes "Thanks Bye".
    footer.replace(QLatin1String("\r\n"), QLatin1String(" "));
    footer.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return trimBlanks(footer);
}

QStringList invoicefontlist(const QStringList& fonts)
{
    QStringList list;
    QSet<QString> seen;
    for (const QString& font : fonts) {
        // Leaves out fonts that draw pictures instead of letters, such as Wingdings and Webdings;
        // a repeated name keeps its first place.
        if (font.trimmed().isEmpty() || font.contains(QLatin1String("dings"), Qt::CaseInsensitive)
            || font.contains(QLatin1String("Symbol"), Qt::CaseInsensitive) || seen.contains(font))
            continue;
        seen.insert(font);
        list << font;
    }
    return list;
}

// ---- the window ------------------------------------------------------------------------------------

invoicesetupform::invoicesetupform(QWidget* parent)
    : QDialog(parent)
{
    setupUi(this);
    connect(Command1, &QPushButton::clicked, this, &invoicesetupform::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &invoicesetupform::Command2_Click);
    // activated comes only from a choice by the user, so filling the list in Form_Load does not
    // run the preview.
    connect(Combo3, &QComboBox::activated, this, [this] { Combo3_Click(); });
    connect(Text3, &QPlainTextEdit::textChanged, this, [this] {
        // At most 360 characters can be typed or pasted.
        const QString text = Text3->toPlainText();
        if (text.size() > isd::kFooterLength) {
            // Without the block setPlainText would signal textChanged again from inside this
            // handler; it also puts the cursor at the start, hence the move to the end.
            const QSignalBlocker block(Text3);
            Text3->setPlainText(text.left(isd::kFooterLength));
            Text3->moveCursor(QTextCursor::End);
        }
    });
    // A label has no click signal, so its mouse presses are caught in eventFilter; Text3 gets its
    // own through its viewport, which is therefore the object watched.
    Image1->installEventFilter(this);
    Text3->viewport()->installEventFilter(this);
    Form_Load();
}

invoicesetupform::~invoicesetupform() = default;

bool invoicesetupform::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == Image1 && mouse->button() == Qt::LeftButton) {
            Image1_Click();
            return true;
        }
        if (watched == Text3->viewport()) {
            Text3_MouseDown(mouse->button());
            // The right button is used up by the colour choice; other presses go on to the editor,
            // so that the caret can still be placed.
            if (mouse->button() == Qt::RightButton)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void invoicesetupform::Form_Load()
{
    Settings& s = settings();
    Combo1->clear();
    Combo1->addItems(isd::qualityentries());
    Combo2->clear();
    Combo2->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    Text1->clear();
    Text2->clear();
    QPalette palette = Text3->palette();
    palette.setColor(QPalette::Text, QColor(settingscolor(s.footercolor)));
    Text3->setPalette(palette);
    Combo3->clear();
    Combo1->setCurrentIndex(printqualityentry(s.printquality));
    if (s.invoicecopies < 1)
        setSetting(&Settings::invoicecopies, std::int16_t(1));
    Combo2->setEditText(QString::number(s.invoicecopies));
    logofile = s.invoicelogo;
    testpix();
    Text1->setText(s.sellerphone);
    Text2->setText(s.selleremail);
    Text3->setPlainText(s.invoicefooter);
    Check1->setChecked(s.queueinvoices != 0);
    Check2->setChecked(s.nopromptnonebay != 0);
    Check3->setChecked(s.condensedinvoice != 0);
    Check4->setChecked(s.inventoryasitemno != 0);
    (s.invoiceinventoryfield == 1 ? Option1 : s.invoiceinventoryfield == 2 ? Option2 : Option3)->setChecked(true);

    windowstate().status.setText(QStringLiteral("Loading Printer Fonts List..."));
    QStringList offered;
    for (const QString& font : printer().fontNames()) {
        doevents();
        offered << font;
    }
    Combo3->addItems(invoicefontlist(offered));
    if (s.invoicefont.isEmpty())
        setSetting(&Settings::invoicefont, QStringLiteral("Times New Roman"));
    Combo3->setFont(QFont(s.invoicefont));
    // The font chosen before is kept, also one this printer does not have.
    Combo3->setEditText(s.invoicefont);
    windowstate().status.setText(QString());
}

void invoicesetupform::Combo3_Click()
{
    QFont preview(Combo3->currentText());
    // The box shows its text in the chosen font at a fixed size; the choice reaches the settings
    // only in Command1_Click.
    preview.setPointSize(8);
    preview.setBold(false);
    Combo3->setFont(preview);
}

bool invoicesetupform::testpix()
{
    // No logo is a valid state, so it counts as success and just empties the picture.
    if (logofile.isEmpty()) {
        Image1->clear();
        return true;
    }
    QImage picture;
    QImageReader reader(logofile);
    if (!reader.read(&picture)) {
        logofile.clear();
        return false;
    }
    // The proportions are kept within the 96 by 96 square: a picture of 400 by 200 becomes 96 by
    // 48.
    Image1->setPixmap(QPixmap::fromImage(
        picture.scaled(isd::kLogoSide, isd::kLogoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return true;
}

void invoicesetupform::Image1_Click()
{
    const QString chosen = dialogs().openFileName(QStringLiteral("Choose Logo Image"), g().apppath + QStringLiteral("/Icons/"),
                                                  QStringLiteral("Pictures (*.jpg *.gif *.bmp *.ico *.png)"));
    if (chosen.isEmpty()) {
        // No picture chosen is no logo.
        logofile.clear();
        testpix();
        return;
    }
    logofile = chosen;
    if (!testpix())
        msgbox(QStringLiteral("Invalid Icon File"), MsgButtons::OkOnly, QStringLiteral("Invalid Pix"), MsgIcon::Critical);
}

void invoicesetupform::Text3_MouseDown(Qt::MouseButton button)
{
    if (button != Qt::RightButton)
        return;
    const QColor current = Text3->palette().color(QPalette::Text);
    const std::optional<QColor> chosen = dialogs().color(current, QString());
    // White would print nothing on white paper.
    if (!chosen || *chosen == QColor(255, 255, 255))
        return;
    QPalette palette = Text3->palette();
    palette.setColor(QPalette::Text, *chosen);
    Text3->setPalette(palette);
}

void invoicesetupform::Command1_Click()
{
    setSetting(&Settings::invoicelogo, logofile);
    setSetting(&Settings::printquality, printqualityofentry(Combo1->currentText()));
    if (const std::optional<std::int16_t> copies = invoicecopiesoftext(Combo2->currentText()))
        setSetting(&Settings::invoicecopies, *copies);
    setSetting(&Settings::sellerphone, trimBlanks(Text1->text()));
    setSetting(&Settings::selleremail, trimBlanks(Text2->text()));
    setSetting(&Settings::invoicefooter, invoicefooteroftext(Text3->toPlainText()));
    setSetting(&Settings::queueinvoices, std::int16_t(Check1->isChecked() ? 1 : 0));
    setSetting(&Settings::footercolor, isd::colorref(Text3->palette().color(QPalette::Text)));
    setSetting(&Settings::nopromptnonebay, std::int16_t(Check2->isChecked() ? 1 : 0));
    setSetting(&Settings::condensedinvoice, std::int16_t(Check3->isChecked() ? 1 : 0));
    setSetting(&Settings::inventoryasitemno, std::int16_t(Check4->isChecked() ? 1 : 0));
    // Option3 is stored as 0, and Form_Load chooses it for anything but 1 and 2.
    setSetting(&Settings::invoiceinventoryfield,
               std::int16_t(Option1->isChecked() ? 1 : Option2->isChecked() ? 2 : 0));
    // A blank box keeps the font already set.
    if (!Combo3->currentText().trimmed().isEmpty())
        setSetting(&Settings::invoicefont, Combo3->currentText());
    // Comes after the last setSetting, so that the complete set is in place when it runs.
    saveconfig();
    accept();
}

void invoicesetupform::Command2_Click()
{
    // Closing this way drops the edits, but a copy count or font that Form_Load had to fill in
    // stays set.
    reject();
}

void showinvoicesetupform()
{
    invoicesetupform form;
    dialogs().exec(form);
}

} // namespace bm
