#pragma once

#include "ui_invoicesetupform.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace bm {

// "Invoice Setup": the settings that shape the printed invoice (logo, print quality, copies, the
// seller's phone and e-mail, the footer and its colour, the font, queueing, the condensed sheet, the
// inventory field, the prompt for non-eBay items). Every opening shows the settings as they are;
// Apply stores them and writes config.cfg; Cancel and the close box store nothing.
class invoicesetupform : public QDialog, private Ui::invoicesetupform
{
    Q_OBJECT

public:
    explicit invoicesetupform(QWidget* parent = nullptr);
    ~invoicesetupform() override;

    void Form_Load();
    void Combo3_Click();
    void Image1_Click();
    void Text3_MouseDown(Qt::MouseButton button);
    void Command1_Click(); // &Apply
    void Command2_Click(); // &Cancel
    // Shows the picture of `logofile` (none for an empty path); false, with `logofile` emptied and
    // the picture shown before kept, when it does not load.
    bool testpix();

    // The logo's path while the dialog is open.
    QString logofile;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The rules of the dialog that need no window.
// The list entry of a print quality code (any other code shows as medium) and back.
int printqualityentry(int printquality);
std::int16_t printqualityofentry(const QString& entry);
// The copies a typed text asks for: its leading number rounded (halves to even), below 1 counting
// as 1; nothing when it is too large to keep.
std::optional<std::int16_t> invoicecopiesoftext(const QString& text);
// The footer as stored: one line, the line breaks typed become blanks, no blanks at its ends.
QString invoicefooteroftext(const QString& text);
// The printer's fonts the seller can choose: named, without symbol fonts, each once.
QStringList invoicefontlist(const QStringList& fonts);

// The main window's "I&nvoice Preferences": the dialog, modal.
void showinvoicesetupform();

} // namespace bm
