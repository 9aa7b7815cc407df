// The invoice window's totals: the sums of its grids, the taxes, the charges and payments spread
// over its items, the shipping rules and a combined payment, and the window's kept size.
#include "invoice/ui/invoiceform.h"
#include "invoice/ui/invoiceformdetail.h"

#include "buyers/buyerfiles.h"
#include "core/commandtable.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordtotals.h"
#include "core/settings.h"
#include "core/shippers.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "dialogs/ui/modaldialogs.h"
#include "invoice/addresslines.h"
#include "invoice/buyerpanel.h"
#include "invoice/combinedpayment.h"
#include "invoice/invoiceglobals.h"
#include "invoice/invoicegrid.h"
#include "invoice/invoicenumbers.h"
#include "invoice/invoicerows.h"
#include "invoice/invoicescreen.h"
#include "invoice/invoicespread.h"
#include "invoice/invoicestatus.h"
#include "invoice/invoicetaxes.h"
#include "invoice/invoicetotals.h"
#include "invoice/ui/openinvoice.h"
#include "invoice/ui/lettersend.h"
#include "invoice/ui/shippingform.h"
#include "invoice/shippingrules.h"
#include "invoice/ui/taxrateform.h"
#include "platform/dialogs.h"
#include "platform/gridview.h"
#include <QItemSelectionModel>
#include "platform/tablefile.h"
#include "platform/transfer.h"
#include "print/ui/invoicewindowprint.h"
#include "web/netform.h"
#include "web/webglobals.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <utility>
namespace bm {

namespace ifd = invoiceform_detail;

// ---- totals, taxes, charges and payments -------------------------------------------------------

void invoiceform::calculateinvoicegridtotals()
{
    bm::calculateinvoicegridtotals(m_items);
}

void invoiceform::calculatetotalsgridtotals()
{
    bm::calculatetotalsgridtotals(m_items, m_totals);
}

void invoiceform::showtotals()
{
    calculateinvoicegridtotals();
    calculatetotalsgridtotals();
}

void invoiceform::initializeinvoicegrid()
{
    {
        // One change for the view: the item numbers' width, set back to its default and widened
        // again, leaves the column as wide as it was (a column resized repaints the grid right of it).
        const Grid::UpdateGuard guard(m_items);
        bm::initializeinvoicegrid(m_items);
        fititemnumbers();
    }
    // The next invoice starts without a current cell, as a grid made anew does.
    if (QItemSelectionModel* selection = invoicegrid->selectionModel())
        selection->clearCurrentIndex();
    invoicegrid->applyColumnLayout();
    sizegrids();
}

void invoiceform::fititemnumbers()
{
    // "Item #" is never kept: it is as wide as a twelve-digit item number in the grid's font, or as
    // its default width when that is wider.
    const int col = m_items.colIndexOf(col::ItemNumber);
    const Twips needed = pixelsToTwips(invoicegrid->fontMetrics().horizontalAdvance(QStringLiteral("000000000000"))
                                       + 3 * invoicegrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8);
    if (m_items.ColWidth(col) < needed)
        m_items.setColWidth(col, needed);
}

void invoiceform::initializetotalsgrid()
{
    bm::initializetotalsgrid(m_totals);
    totalsgrid->applyColumnLayout();
    totalsgrid->setCurrentIndex(m_totals.index(amountpaidrow, 1));
    settotalsgridwidth();
    // An empty box with nothing to undo is as a clear leaves it: clearing it again would build its
    // document anew for every buyer.
    const QTextDocument* notes = Text3->document();
    if (!notes->isEmpty() || notes->isModified() || notes->isUndoAvailable() || notes->isRedoAvailable())
        Text3->clear();
}

void invoiceform::savetotalsgrid()
{
    try {
        bm::savetotalsgrid(m_totals);
    } catch (const TableFileError& e) {
        msgbox(QStringLiteral("The labels of the totals could not be saved: %1").arg(QString::fromUtf8(e.what())),
               MsgButtons::OkOnly, QStringLiteral("Error Saving Invoice Labels"), MsgIcon::Exclamation);
    }
}

void invoiceform::settotalsgridwidth()
{
    // The labels as wide as the item grid's first four columns, the amounts as its SubTotal, so the
    // amounts stand under the items' SubTotals.
    invoicegridwidth(m_items);
    fititemnumbers();
    int labels = 0;
    for (int c = 0; c < 4 && c < m_items.Cols(); ++c)
        labels += m_items.ColWidth(c).count();
    m_totals.setColWidth(0, Twips(labels));
    m_totals.setColWidth(1, m_items.ColWidth(m_items.colIndexOf(col::SubTotal)));
    invoicegrid->applyColumnLayout();
    totalsgrid->applyColumnLayout();
    sizegrids();
}

void invoiceform::sizegrids()
{
    int itemsWidth = 2 * invoicegrid->frameWidth() + invoicegrid->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < m_items.Cols(); ++c)
        itemsWidth += twipsToPixels(m_items.ColWidth(c));
    invoicegrid->setFixedWidth(itemsWidth);
    // The two panels above span the item grid, in the proportions of their design widths.
    const int panelsWidth = itemsWidth - panels->spacing();
    // Neither narrower than its controls need (the e-mail box holds a typical address whole).
    const int buyerWidth = panelsWidth * 3492 / (3492 + 3612);
    Frame1->setFixedWidth(std::max(buyerWidth, Frame1->minimumSizeHint().width()));
    Frame2->setFixedWidth(std::max(panelsWidth - buyerWidth, Frame2->minimumSizeHint().width()));
    const int rowHeight = invoicegrid->verticalHeader()->defaultSectionSize();
    invoicegrid->setMinimumHeight(itemHeaderHeight() + 6 * rowHeight
                                  + 2 * invoicegrid->frameWidth());
    int totalsWidth = 2 * totalsgrid->frameWidth();
    for (int c = 0; c < m_totals.Cols(); ++c)
        totalsWidth += twipsToPixels(m_totals.ColWidth(c));
    totalsgrid->setFixedSize(totalsWidth, kTotalsRows * totalsgrid->verticalHeader()->defaultSectionSize()
                                              + 2 * totalsgrid->frameWidth());
    Form_Resize();
}

namespace {

// What a horizontal header's height is measured from (its size hint measures the caption of each
// shown section): the style, the font and the screen's resolution, the sort arrow, and of each shown
// section its place, width, caption, font, picture and size as the model gives them. A value that
// cannot be compared (a picture) never equals another, so a header showing one is measured each time.
// A style sheet (the application's, or the header's or any widget's it stands in) keeps its style
// object when it is changed for another, so the sheets are part of the look too.
QList<QVariant> headerLook(const QHeaderView& header)
{
    QList<QVariant> look{QVariant::fromValue(quintptr(header.style())),
                         qApp->styleSheet(),
                         header.font(),
                         header.logicalDpiY(),
                         header.devicePixelRatio(),
                         header.isSortIndicatorShown(),
                         header.sortIndicatorSection(),
                         int(header.sortIndicatorOrder()),
                         header.count()};
    for (const QWidget* widget = &header; widget; widget = widget->parentWidget())
        look << widget->styleSheet();
    const QAbstractItemModel* model = header.model();
    if (!model)
        return look;
    for (int section = 0; section < header.count(); ++section) {
        if (header.isSectionHidden(section))
            continue;
        look << section << header.sectionSize(section);
        for (const int role : {int(Qt::DisplayRole), int(Qt::FontRole), int(Qt::DecorationRole), int(Qt::SizeHintRole)})
            look << model->headerData(section, header.orientation(), role);
    }
    return look;
}

} // namespace

int invoiceform::itemHeaderHeight()
{
    // The header lets its measure go whenever a cell of the grid changes (hundreds of times a Next,
    // as the rows are written), though its captions did not: measured again, each caption is laid out
    // anew in the bold font.
    const QHeaderView& header = *invoicegrid->horizontalHeader();
    QList<QVariant> look = headerLook(header);
    if (look != m_headerLook) {
        m_headerHeight = header.sizeHint().height();
        m_headerLook = std::move(look);
    }
    return m_headerHeight;
}

bool invoiceform::applytaxat(Rate stored, QStringView taxKey)
{
    DecimalNumber rate = ratedecimal(stored);
    if (settings().promptfortaxrate == 1) {
        const std::optional<DecimalNumber> asked = asktaxrate(rate);
        if (!asked)
            return false;
        rate = *asked;
    }
    applytax(m_items, taxKey, rate, settings().taxshipping == 1);
    calculatetotalsgridtotals();
    return true;
}

bool invoiceform::applydefaulttax()
{
    return applytaxat(settings().salestaxrate, col::SalesTax);
}

bool invoiceform::applydefaultothertax()
{
    // A second tax of 0 is off: nothing is applied and no rate is asked.
    return settings().othertaxrate != Rate() && applytaxat(settings().othertaxrate, col::OtherCharge);
}

void invoiceform::clearsalestax()
{
    cleartax(m_items, col::SalesTax);
    calculatetotalsgridtotals();
}

void invoiceform::clearothertax()
{
    cleartax(m_items, col::OtherCharge);
    calculatetotalsgridtotals();
}

std::optional<Cents> invoiceform::typedtotal(int row, const QString& title)
{
    const std::optional<Cents> amount = totalsamount(m_totals, row);
    if (!amount)
        msgbox(QStringLiteral("\"%1\" is beyond the largest amount an invoice can hold.").arg(m_totals.TextMatrix(row, 1)),
               MsgButtons::OkOnly, title, MsgIcon::Exclamation);
    return amount;
}

void invoiceform::spreadtotal(int row, QStringView key, const QString& title)
{
    const std::optional<Cents> amount = typedtotal(row, title);
    if (amount && !spreadcharge(m_items, key, *amount))
        msgbox(ifd::kNoItemText, MsgButtons::OkOnly, title, MsgIcon::Exclamation);
    showtotals();
}

void invoiceform::applyshipping()
{
    spreadtotal(shippingrow, col::Shipping, QStringLiteral("Error Applying Shipping"));
}

void invoiceform::applypacking()
{
    spreadtotal(packingrow, col::PackingCharge, QStringLiteral("Error Applying Packing Charge"));
}

void invoiceform::applyinsurance()
{
    spreadtotal(insurancerow, col::Insurance, QStringLiteral("Error Applying Insurance Charge"));
}

void invoiceform::applyothercharge()
{
    spreadtotal(othertaxrow, col::OtherCharge, QStringLiteral("Error Applying Other Charge"));
}

void invoiceform::applyamountpaid()
{
    const QString title = QStringLiteral("Error Applying Amount Paid");
    if (const std::optional<Cents> paid = typedtotal(amountpaidrow, title); paid && !payitems(m_items, *paid))
        msgbox(itemsininvoice() == 0 ? ifd::kNoItemText
                                     : QStringLiteral("The payment and the charges together are beyond the largest "
                                                      "amount an invoice can hold."),
               MsgButtons::OkOnly, title, MsgIcon::Exclamation);
    showtotals();
}

void invoiceform::checkpaidamount()
{
    const std::optional<Cents> paid = totalsamount(m_totals, amountpaidrow);
    const std::optional<Cents> due = totalsamount(m_totals, amountduerow);
    if (!paid || !due || !(*due > Cents(0)) || *paid != Cents(0))
        return;
    const QString answer = inputdialog(false, QStringLiteral("Enter Amount Paid"), QStringLiteral("Payment Received"),
                                       formatmoney(*due));
    std::optional<Cents> amount = answer.trimmed().isEmpty() ? Cents(0) : Cents::ofMoneyText(answer);
    if (!amount) {
        msgbox(QStringLiteral("\"%1\" is not an amount; nothing was marked paid.").arg(answer), MsgButtons::OkOnly,
               QStringLiteral("Not an Amount"), MsgIcon::Exclamation);
        return;
    }
    m_totals.setTextMatrix(amountpaidrow, 1, formatmoney(*amount));
    applyamountpaid();
}

void invoiceform::applyshippingrules()
{
    bm::applyshippingrules(m_items, shippingrulesfromsettings(), invoiceg().combininginvoices, invoicenumber);
    calculatetotalsgridtotals();
}

void invoiceform::applybuyercombinedpayment()
{
    QString notes = Text3->toPlainText();
    notes.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const std::optional<CombinedPaymentNote> note = readcombinedpaymentnote(notes);
    if (!note || combinedpaymentapplied(m_items))
        return;
    if (applycombinedpayment(m_items, *note))
        changed = true;
    showtotals();
}

// ---- window settings --------------------------------------------------------------------------------

void invoiceform::loadinvoicescreensettings()
{
    const std::optional<InvoiceWindowSize> size = loadinvoicescreensize();
    if (!size) {
        adjustSize();
        return;
    }
    QSize pixels(twipsToPixels(size->width), twipsToPixels(size->height));
    // A size saved on a larger screen still fits this one.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        pixels = pixels.boundedTo(screen->availableSize());
    resize(pixels.expandedTo(minimumSizeHint()));
}

void invoiceform::saveinvoicescreensettings()
{
    if (isMinimized())
        return;
    saveinvoicescreensize({pixelsToTwips(width()), pixelsToTwips(height())});
}

} // namespace bm
