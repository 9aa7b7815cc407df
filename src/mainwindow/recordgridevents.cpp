#include "mainwindow/recordgridevents.h"

#include "buyers/packagetracking.h"
#include "buyers/ui/buyerdialogs.h"
#include "buyers/ui/feedbackdownload.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordtotals.h"
#include "core/windowstate.h"
#include "dialogs/failurebox.h"
#include "dialogs/recordquestions.h"
#include "dialogs/ui/modaldialogs.h"
#include "dialogs/ui/calendarform.h"
#include "mainwindow/workarea.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/gridview.h"
#include "platform/money.h"
#include "platform/textvalues.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>

#include <exception>
#include <limits>

namespace bm {
namespace recordgridevents_detail {

// The running quantity sum plus one cell's number, rounded to a whole number with halves to the
// even neighbour, worked out on the decimal digits as written (never through a binary fraction).
std::optional<std::int64_t> addRounded(std::int64_t sum, const QString& cell)
{
    const std::optional<DecimalNumber> number = leadingDecimal(cell, NumberRule::Cell);
    if (!number)
        return sum;
    if (number->whole.size() > 12)
        return std::nullopt;
    const std::int64_t whole = number->whole.empty() ? 0 : std::stoll(number->whole);
    std::string fraction = number->fraction;
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // -1 below a half, 0 a half exactly, 1 above.
    const int half = fraction.empty() ? -1 : fraction == "5" ? 0 : fraction.front() >= '5' ? 1 : -1;
    const std::int64_t base = number->negative ? sum - whole : sum + whole;
    const std::int64_t away = number->negative ? base - 1 : base + 1;
    std::int64_t result = base;
    if (half > 0 || (half == 0 && base % 2 != 0))
        result = away;
    if (result < std::numeric_limits<std::int32_t>::min() || result > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return result;
}

} // namespace recordgridevents_detail

namespace rged = recordgridevents_detail;

SelectionTotals selectiontotals(const Grid& grid)
{
    SelectionTotals totals;
    const int es = grid.colIndexOf(col::ES);
    const int qty = grid.colIndexOf(col::Qty);
    const int subTotal = grid.colIndexOf(col::SubTotal);
    bool qtyValid = true;
    for (const int row : grid.selectionOrder()) {
        if (row < grid.FixedRows() || row >= grid.Rows())
            continue;
        const QByteArray end = grid.cellBytes(row, es);
        if (end == "0")
            ++totals.running;
        else if (end == "3")
            ++totals.won;
        if (qtyValid) {
            const std::optional<std::int64_t> sum = rged::addRounded(totals.qty, grid.TextMatrix(row, qty));
            if (sum)
                totals.qty = *sum;
            else
                qtyValid = false;   // a count beyond 32 bits stops the sum where it stood
        }
        // A SubTotal beyond 64-bit cents adds nothing rather than a wrong amount.
        if (const std::optional<Cents> bid = Cents::addendOfCell(grid.TextMatrix(row, subTotal)))
            if (const std::optional<Cents> sum = Cents(totals.bidCents).plus(*bid))
                totals.bidCents = sum->count();
    }
    return totals;
}

QString selectiontotalstext(const SelectionTotals& totals)
{
    return QStringLiteral("Won=%1   Running=%2   Qty=%3   Bids=%4")
        .arg(totals.won)
        .arg(totals.running)
        .arg(totals.qty)
        .arg(formatmoney(Cents(totals.bidCents)));
}

QString trackingcarrier(const QString& shipVia)
{
    QString carrier;
    if (shipVia.contains(QLatin1String("UPS")))
        carrier = QStringLiteral("UPS");
    if (shipVia.toUpper().contains(QLatin1String("FEDEX")))
        carrier = QStringLiteral("FEDEX");
    return carrier;
}

QString amountrefusal(QStringView key, const QString& typed)
{
    if (!isMassEditMoneyColumn(key) || typed.trimmed().isEmpty())
        return QString();
    const std::optional<DecimalNumber> number = wholeDecimal(typed, NumberRule::Cell);
    if (number && Cents::fromDecimal(*number))
        return QString();
    return QStringLiteral("\"%1\" is not an amount. Type an amount such as 1250.50 or $1,250.50; the cell keeps its "
                          "value.")
        .arg(typed);
}

void afteruserresize(Grid& grid, int col)
{
    if (col < 0 || col >= grid.Cols() || grid.ColWidth(col) >= Twips(50))
        return;
    const MsgResult answer = msgbox(QStringLiteral("Do you want to Hide this Column Completely ?"), MsgButtons::YesNo,
                                    QStringLiteral("Confirm Hide Column"), MsgIcon::Question);
    grid.setColWidth(col, answer == MsgResult::Yes ? Twips(0) : Twips(250));
}

RecordGridEvents::RecordGridEvents(GridView& view, Grid& grid, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_grid(grid)
{
    // The seller types into the record cells; BeforeEdit decides which cells take it.
    grid.setEditable(true);
    connect(&view, &GridView::Click, this, &RecordGridEvents::Click);
    connect(&view, &GridView::DblClick, this, &RecordGridEvents::DblClick);
    connect(&view, &GridView::MouseDown, this, &RecordGridEvents::MouseDown);
    connect(&view, &GridView::MouseMove, this, &RecordGridEvents::MouseMove);
    connect(&view, &GridView::SelChange, this, &RecordGridEvents::SelChange);
    connect(&view, &GridView::AfterSort, this, &RecordGridEvents::AfterSort);
    connect(&view, &GridView::AfterUserResize, this, &RecordGridEvents::AfterUserResize);
    connect(&view, &GridView::BeforeEdit, this, &RecordGridEvents::BeforeEdit);
    connect(&view, &GridView::AfterEdit, this, &RecordGridEvents::AfterEdit);
    // A right click on the key row (the frozen columns' too) copies the current item number, after
    // the column's alignment.
    connect(&view, &GridView::HeaderRightClick, this, [this](int) { copyCurrentItemNumber(); });
    // A border drag ends with the release on the header it began on, the frozen columns' included.
    view.horizontalHeader()->viewport()->installEventFilter(this);
    view.frozenColumnsView()->horizontalHeader()->viewport()->installEventFilter(this);
    // A column can be dragged nearly shut, which offers to hide it.
    view.horizontalHeader()->setMinimumSectionSize(1);
}

int RecordGridEvents::currentRow() const
{
    const QModelIndex current = m_view.currentIndex();
    return current.isValid() ? current.row() + m_grid.FixedRows() : -1;
}

int RecordGridEvents::currentCol() const
{
    const QModelIndex current = m_view.currentIndex();
    return current.isValid() ? current.column() : -1;
}

void RecordGridEvents::copyCurrentItemNumber()
{
    const int row = currentRow();
    const int col = currentCol();
    if (row < 1 || col < 0 || m_grid.ColKey(col) != col::ItemNumber)
        return;
    const QString item = m_grid.TextMatrix(row, col);
    windowstate().status.setText(item + QStringLiteral(" copied to clipboard"));
    setClipboardText(QString());
    setClipboardText(item);
}

// The press has moved the cell cursor when this runs (the view raises Click after it handled the
// press), so the hint and the copy name the cell the seller pressed.
void RecordGridEvents::Click()
{
    const int button = std::exchange(m_lastButton, 0);
    const int row = currentRow();
    const int col = currentCol();
    if (row < 1 || col < 0)
        return;
    const QString key = m_grid.ColKey(col);
    if (button == 2) {
        copyCurrentItemNumber();
        return;
    }
    if (button != 1)
        return;
    if (key == col::ItemNumber)
        windowstate().status.setText(QStringLiteral("Right Click to Copy Item # to Clipboard"));
    try {
        if (key == col::StatusHistory) {
            const QString history = m_grid.TextMatrix(row, col);
            if (!history.trimmed().isEmpty())
                showstatushistory(history);
        } else if (key == col::AuctionEnd) {
            windowstate().status.setText(gettimeleft(row));
        }
    } catch (const std::exception&) {
        // A step that fails is passed over; what it called reports its own failures.
    }
}

void RecordGridEvents::DblClick()
{
    const int row = currentRow();
    const int col = currentCol();
    if (row < 1 || col < 0 || m_grid.ColKey(col) != col::ItemNumber)
        return;
    openitempage(m_grid.TextMatrix(row, col), false);
}

void RecordGridEvents::MouseDown(int button, int, int, int)
{
    m_lastButton = button;
}

void RecordGridEvents::MouseMove(int, int, int, int)
{
    // The pointer may still show the splitter's shape.
    if (QWidget* window = m_view.window(); window && window->testAttribute(Qt::WA_SetCursor))
        window->unsetCursor();
}

void RecordGridEvents::SelChange()
{
    if (g().bulkupdating || m_grid.SelectedRows() == 0)
        return;
    windowstate().status.setText(selectiontotalstext(selectiontotals(m_grid)));
}

void RecordGridEvents::AfterSort(int, int)
{
    windowstate().pointer.setShape(PointerTarget::FromGrid, PointerShape::Default);
}

void RecordGridEvents::AfterUserResize(int, int col)
{
    // A drag is judged where it ends: the view reports every step of it.
    if (QApplication::mouseButtons() & Qt::LeftButton) {
        m_pendingResize = col;
        return;
    }
    afteruserresize(m_grid, col);
}

bool RecordGridEvents::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && m_pendingResize >= 0) {
        const int col = std::exchange(m_pendingResize, -1);
        afteruserresize(m_grid, col);
    }
    return QObject::eventFilter(watched, event);
}

void RecordGridEvents::BeforeEdit(int row, int col, bool& cancel)
{
    if (row < 1 || row >= m_grid.Rows() || col < 0 || col >= m_grid.Cols())
        return;
    const QString key = m_grid.ColKey(col);
    const QString userId = m_grid.text(row, col::UserID);
    cancel = true;
    try {
        if (key == col::EI) {
        } else if (key == col::UserID) {
            cancel = false;
            if (!userId.trimmed().isEmpty() && !m_grid.text(row, col::FRS).isEmpty()) {
                showfeedbackreceived(row);
            }
        } else if (key == col::Rating) {
            if (!userId.trimmed().isEmpty()) {
                openfeedbackpage(userId.trimmed());
            }
        } else if (key == col::InvoiceNumber) {
            hooks().invoice.showinvoices();
        } else if (key == col::TrackingNumber) {
            if (const std::optional<Failure> told =
                    trackpackage(m_grid.TextMatrix(row, col), trackingcarrier(m_grid.text(row, col::ShipVia))))
                showFailure(*told);
        } else if (key == col::StatusDate) {
            editstatusdate(row);
        } else if (key == col::ItemNumber || key == col::StatusHistory || key == col::AuctionEnd
                   || key == col::DutchBids) {
        } else if (key == col::AI) {
            editaddress(row);
        } else if (key == col::UNI) {
            editusernotes(row);
        } else if (key == col::CCI) {
            editcreditcard(userId);
        } else if (key == col::Commission) {
            // The seller edits the commission as it is computed now.
            int r = row;
            calccommission(r);
            cancel = false;
        } else {
            cancel = false;   // "Starting Bid" and every other column
        }
    } catch (const std::exception&) {
        // The editor reports its own failure; the cell stays as it is.
    }
    if (!cancel && row < m_grid.Rows()) {
        m_editRow = row;
        m_editCol = col;
        m_editOld = m_grid.TextMatrix(row, col);
    }
}

void RecordGridEvents::AfterEdit(int row, int col)
{
    if (row < 1 || row >= m_grid.Rows() || col < 0 || col >= m_grid.Cols())
        return;
    const QString key = m_grid.ColKey(col);
    if (key == col::ItemNumber)
        return;
    const QString typed = m_grid.TextMatrix(row, col);
    QString refused = amountrefusal(key, typed);
    QString title = QStringLiteral("Not an Amount");
    if (refused.isEmpty() && key == col::Qty && !quantityrefusal(typed).isEmpty()) {
        refused = quantityrefusal(typed) + QStringLiteral(" The cell keeps its value.");
        title = kQuantityRefusalTitle;
    }
    if (!refused.isEmpty()) {
        if (row == m_editRow && col == m_editCol)
            m_grid.setTextMatrix(row, col, m_editOld);
        m_editRow = m_editCol = -1;
        msgbox(refused, MsgButtons::OkOnly, title, MsgIcon::Exclamation);
        return;
    }
    m_editRow = m_editCol = -1;
    // The mass edit carries the text to the selected rows. A row the seller took off the selection
    // (a Ctrl-click leaves the cell cursor on it) and then typed into is the row meant: it becomes
    // the selection, so the edit reaches it with its totals and no other record.
    if (!m_grid.IsSelected(row))
        m_grid.setSelectedRows({row});
    // The mass edit reads the edited text from the grid's current cell.
    m_grid.setRow(row);
    m_grid.setCol(col);
    int c = col;
    if (const std::optional<Failure> told = massedit(c, askApplyMassChanges))
        showFailure(*told);
}

} // namespace bm
