// The invoice window's grids' events: a cell edit begun, committed or abandoned in the item and
// totals grids, a non-eBay item started in a free row, and the keys and clicks of the totals grid.
#include "invoice/ui/invoiceform.h"
#include "invoice/ui/invoiceformdetail.h"

#include "buyers/buyerfiles.h"
#include "core/commandtable.h"
#include "core/globals.h"
#include "core/helpers.h"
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
#include "platform/tablefile.h"
#include "platform/transfer.h"
#include "print/ui/invoicewindowprint.h"
#include "web/netform.h"
#include "web/ui/itempageopen.h"
#include "web/webglobals.h"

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

// ---- the grids' events --------------------------------------------------------------------------------

void invoiceform::enabletoolbar(bool enabled)
{
    Toolbar1->setEnabled(enabled);
    // Only one of a key's two owners listens at a time: both at once would be ambiguous to Qt.
    for (QShortcut* shortcut : m_editShortcuts)
        shortcut->setEnabled(!enabled);
}

void invoiceform::leaveduringedit(const QString& key)
{
    if (m_editRow < 0 || m_commandrunning)
        return;
    m_itemsDelegate->commitOpenEdit();
    m_totalsDelegate->commitOpenEdit();
    // An entry the window refused (an amount that is none) keeps the seller on the invoice.
    if (Toolbar1->isEnabled())
        runtoolbarcommand(key, true);
}

bool invoiceform::typedtextaccepted(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return true;
    const std::optional<DecimalNumber> number = wholeDecimal(typed, NumberRule::Cell);
    if (number && Cents::fromDecimal(*number))
        return true;
    msgbox(QStringLiteral("\"%1\" is not an amount. Type an amount such as 1250.50 or $1,250.50; the cell keeps its "
                          "value.")
               .arg(typed),
           MsgButtons::OkOnly, QStringLiteral("Not an Amount"), MsgIcon::Exclamation);
    return false;
}

std::vector<QStringList> invoiceform::itemrowtexts() const
{
    std::vector<QStringList> rows;
    for (int r = 0; r < m_items.Rows(); ++r)
        rows.push_back(m_items.rowTexts(r));
    return rows;
}

void invoiceform::putitemrowtexts(const std::vector<QStringList>& rows)
{
    for (int r = 0; r < m_items.Rows() && r < static_cast<int>(rows.size()); ++r) {
        const QStringList& cells = rows[static_cast<size_t>(r)];
        for (int c = 0; c < m_items.Cols() && c < cells.size(); ++c)
            m_items.setTextMatrix(r, c, cells[c]);
    }
}

void invoiceform::keeprowsbeforeedit()
{
    m_rowsBeforeEdit = itemrowtexts();
    m_totalsFitBeforeEdit = invoicetotalsfit(m_items);
}

bool invoiceform::editkepttotalscomputable(const QString& typed)
{
    // A total that cannot be computed keeps the figure it showed before: the amounts on the screen
    // would no longer add up. An invoice that already held such an amount is left to the seller.
    if (!m_totalsFitBeforeEdit || invoicetotalsfit(m_items))
        return true;
    putitemrowtexts(m_rowsBeforeEdit);
    calculatetotalsgridtotals();
    msgbox(QStringLiteral("\"%1\" takes the invoice beyond the largest amount it can hold; the invoice is as it was.")
               .arg(typed),
           MsgButtons::OkOnly, QStringLiteral("Amount Too Large"), MsgIcon::Exclamation);
    return false;
}

void invoiceform::invoicegrid_BeforeEdit(int row, int col, bool& cancel)
{
    enabletoolbar(false);
    m_itemsDelegate->takeCommitted();   // what an earlier edit left says nothing about this one
    m_editRow = row;
    m_editCol = col;
    m_editPrepared = false;
    const QString key = m_items.ColKey(col);
    if (key == col::ItemNumber) {
        // Item numbers are not typed over: starting an edit opens the item's page.
        cancel = true;
        enabletoolbar(true);
        const QString number = m_items.TextMatrix(row, col).trimmed();
        if (!number.isEmpty())
            openItemPageOutside(number);
        return;
    }
    const QString typed = std::exchange(m_typedKey, QString());
    if (!isitemrow(m_items, row)) {
        // A further item goes into the first free row, so that no item lies below a gap.
        const int target = firstfreeitemrow(m_items);
        if (!addnonebayitem(target)) {
            cancel = true;
            enabletoolbar(true);
            return;
        }
        changed = true;
        keepfreerowafteritems(m_items);
        Label7->setText(QString::number(itemsininvoice()) + QStringLiteral(" Item(s)"));
        showtotals();
        applyshippingrules();
        showtotals();
        if (target != row) {
            cancel = true;
            enabletoolbar(true);
            if (key != col::SubTotal) {
                const QModelIndex cell = m_items.index(target - m_items.FixedRows(), col);
                // The key that started the edit below the gap starts it in the item's row.
                QTimer::singleShot(0, invoicegrid, [this, view = invoicegrid, cell, typed] {
                    view->setCurrentIndex(cell);
                    static_cast<QAbstractItemView*>(view)->edit(cell);
                    if (auto* line = qobject_cast<QLineEdit*>(m_itemsDelegate->openEditor()); line && !typed.isEmpty())
                        line->setText(typed);
                });
            }
            return;
        }
    }
    if (key == col::SubTotal) {
        // The SubTotal is computed.
        cancel = true;
        enabletoolbar(true);
        return;
    }
    m_editOld = m_items.TextMatrix(row, col);
    keeprowsbeforeedit();
}

void invoiceform::invoicegrid_AfterEdit(int row, int col)
{
    m_editRow = m_editCol = -1;
    if (!m_itemsDelegate->takeCommitted()) {
        editabandoned(false, row, col);
        return;
    }
    const QString key = m_items.ColKey(col);
    const QString typed = m_items.TextMatrix(row, col);
    if ((isMassEditMoneyColumn(key) && !typedtextaccepted(typed))
        || (key == col::Qty && !quantityaccepted(typed, QStringLiteral("The cell keeps its value.")))) {
        m_items.setTextMatrix(row, col, m_editOld);
        enabletoolbar(true);
        return;
    }
    const bool changedBefore = changed;
    changed = true;
    enabletoolbar(true);
    if (key == col::CurrentBid)
        m_items.setTextMatrix(row, col, formatmoney(typed));
    showtotals();
    // Only what changes the Sub Total or the items brings the rules back: a description typed
    // leaves a shipping amount the seller set alone.
    if (key == col::Qty || key == col::CurrentBid) {
        applyshippingrules();
        showtotals();
    }
    if (!editkepttotalscomputable(typed))
        changed = changedBefore;
}

void invoiceform::invoicegrid_AfterUserResize(int, int)
{
    settotalsgridwidth();
    saveinvoicegridcolwidths(m_items);
}

void invoiceform::totalsgrid_BeforeEdit(int row, int col, bool& cancel)
{
    enabletoolbar(false);
    m_totalsDelegate->takeCommitted();
    m_editRow = row;
    m_editCol = col;
    m_editPrepared = false;
    m_editOld = m_totals.TextMatrix(row, col);
    const bool label = col == 0;
    if ((label && row != othertaxrow && row != shippingrow) || row == subtotalrow || row == totalchargesrow
        || row == amountduerow) {
        cancel = true;
        enabletoolbar(true);
        return;
    }
    if (label) {
        // A label only.
    } else if (row == salestaxrow) {
        m_editPrepared = applydefaulttax();
    } else if (row == othertaxrow) {
        m_editPrepared = applydefaultothertax();
    } else if (row == amountpaidrow) {
        m_totals.setTextMatrix(amountpaidrow, 1, m_totals.TextMatrix(totalchargesrow, 1));
    }
    keeprowsbeforeedit();
}

void invoiceform::totalsgrid_AfterEdit(int row, int col)
{
    m_editRow = m_editCol = -1;
    if (!m_totalsDelegate->takeCommitted()) {
        editabandoned(true, row, col);
        return;
    }
    if (col == 1 && !typedtextaccepted(m_totals.TextMatrix(row, 1))) {
        editabandoned(true, row, col);
        return;
    }
    const bool changedBefore = changed;
    const QString typed = m_totals.TextMatrix(row, col);
    changed = true;
    enabletoolbar(true);
    const bool zero = col == 1 && totalsamount(m_totals, row) == Cents(0);
    switch (row) {
    case salestaxrow:
        if (zero)
            clearsalestax();
        else
            calculatetotalsgridtotals();
        break;
    case othertaxrow:
        if (col == 0)
            savetotalsgrid();
        else if (zero)
            clearothertax();
        else if (settings().othertaxrate == Rate())
            applyothercharge();   // no second tax: the amount is a charge of its own
        else
            calculatetotalsgridtotals();
        break;
    case shippingrow:
        // A new label changes the label alone.
        if (col == 0)
            savetotalsgrid();
        else
            applyshipping();
        break;
    case packingrow:
        applypacking();
        break;
    case insurancerow:
        applyinsurance();
        break;
    case amountpaidrow:
        applyamountpaid();
        break;
    default:
        break;
    }
    // The rows stay as the edit's start left them, a tax it applied too.
    if (!editkepttotalscomputable(typed))
        changed = changedBefore || m_editPrepared;
}

void invoiceform::editabandoned(bool totalsGrid, int, int)
{
    enabletoolbar(true);
    if (!totalsGrid)
        return;
    // A tax the start of the edit applied stays applied: the invoice has changed. Every amount shown
    // comes from the rows again, so a full payment offered at the start is no longer shown as paid.
    if (m_editPrepared)
        changed = true;
    m_editPrepared = false;
    calculatetotalsgridtotals();
}

void invoiceform::totalsgrid_KeyUp(int keycode, int)
{
    if (keycode == Qt::Key_Tab) {
        const QModelIndex current = totalsgrid->currentIndex();
        if (current.isValid() && current.column() != 1)
            totalsgrid->setCurrentIndex(m_totals.index(current.row(), 1));
    }
}

void invoiceform::totalsgrid_MouseDown(int button, int, int, int y)
{
    if (button != 2 || totalsgrid->rowAt(twipsToPixels(Twips(y))) != shippingrow)
        return;
    QString address = Text2->toPlainText();
    address.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    invoiceg().shippingcalczip = shippingcalculatorzip(address, Text3->toPlainText());
    showshippingform();
}

bool invoiceform::eventFilter(QObject* watched, QEvent* event)
{
    // The key that may start an edit of the item grid, kept for an edit the window moves to the
    // first free row; a click starts an edit with nothing typed.
    if (watched == invoicegrid && event->type() == QEvent::KeyPress)
        m_typedKey = static_cast<QKeyEvent*>(event)->text();
    else if (watched == invoicegrid->viewport() && event->type() == QEvent::MouseButtonPress)
        m_typedKey.clear();
    if (watched == totalsgrid && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        totalsgrid_KeyUp(key->key(), static_cast<int>(key->modifiers()));
    }
    if (panelevent(watched, event))
        return true;
    return QDialog::eventFilter(watched, event);
}

} // namespace bm
