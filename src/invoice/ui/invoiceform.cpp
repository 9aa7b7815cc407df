// The invoice window: its construction, filling it with a buyer's records, its own events (resize,
// close, unload) and the one window the program keeps; its totals and its grids' edits are in
// invoiceformtotals.cpp and invoiceformgrids.cpp.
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
#include "platform/tablefile.h"
#include "platform/transfer.h"
#include "print/ui/invoicewindowprint.h"
#include "web/netform.h"
#include "web/webglobals.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QComboBox>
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
namespace invoiceform_detail {

// Whether the transfers that the window's own commands start (Inet1, Inet7) are still executing:
// the window cannot be closed under them.
bool transfersbusy()
{
    const netform& net = getnetform();
    return net.Inet1->StillExecuting() || net.Inet7->StillExecuting();
}

QPointer<invoiceform>& instance()
{
    static QPointer<invoiceform> form;
    return form;
}

// A box of the buyer panel given the next invoice's text. Each text set marks the box (and an
// editable list's frame around it) for painting, so a box that already shows the text as the
// setting would leave it is let be: nothing to undo or redo, nothing selected, not marked as edited,
// the cursor where the setting puts it (at the end, or at `cursor`).
void setBoxText(QLineEdit* box, const QString& text, int cursor = -1)
{
    const int at = cursor < 0 ? static_cast<int>(text.size()) : cursor;
    if (box->text() == text && !box->isUndoAvailable() && !box->isRedoAvailable() && !box->hasSelectedText()
        && !box->isModified() && box->cursorPosition() == at)
        return;
    box->setText(text);
    if (cursor >= 0)
        box->setCursorPosition(cursor);
}

// A label of the buyer panel given the next invoice's text. Each text set lays the panel out anew,
// through the label's size, so a label that already shows the text is let be.
void setLabelText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

void setEditText(QComboBox* box, const QString& text)
{
    if (box->lineEdit())
        setBoxText(box->lineEdit(), text);
    else
        box->setEditText(text);
}

// The program keeps multi-line texts with CR LF between their lines; the boxes show plain lines.
QString shownText(const QString& kept)
{
    QString text = kept;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// The buttons of the window's toolbar: key, caption, tool tip, and the menu entries (key, text) of
// a drop-down button.
struct ToolbarButton {
    const char* key;
    const char* caption;
    const char* tip;
    std::vector<std::pair<const char*, const char*>> menu;
    bool dropDown = false;
};

const std::vector<ToolbarButton>& toolbarButtons()
{
    static const std::vector<ToolbarButton> buttons = {
        {"Update Info", "Update", "Apply Changes to Database", {}},
        {"Print Invoice", "Print Invoice", "Print Invoice", {{"Condensed", "Condensed Invoice"}}, true},
        {"Print Label",
         "Print Label",
         "Print Mailing Label",
         {{"Avery Label", "Avery Label"},
          {"Priority Label", "Priority Mail Label"},
          {"Priority LabelII", "Priority Mail Label with Free Delivery Confirmation"},
          {"Addressbook Label", "Add Buyer's Address to Addressbook Queue"},
          {"Dazzle Label", "Send Address to Dazzle"}},
         true},
        {"Send Email", "Send Email", "Send Email", {}, true},
        {"Feedback", "Feedback", "Leave Feedback", {}},
        {"Next", "Next Invoice", "Go to Next Pending Invoice", {}},
        {"Close", "Close", "Cancels Any Subsequent Invoice Operations", {}},
    };
    return buttons;
}

// The window's Alt keys are commands, never text: a key whose command cannot run just now (its button
// held back, the toolbar waiting for a cell edit or an update) reaches the box with the focus as a
// plain key press, which would type its letter into the tracking number or the amount being edited.
class CommandKeyKeeper : public QObject
{
public:
    CommandKeyKeeper(QWidget* window, QToolBar* toolbar)
        : QObject(window), m_window(window), m_toolbar(toolbar)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != m_window)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() != Qt::AltModifier)
            return false;
        const QKeySequence typed(key->keyCombination());
        for (const QAction* action : m_toolbar->actions()) {
            if (!action->shortcut().isEmpty() && action->shortcut() == typed)
                return true;
        }
        return false;
    }

private:
    QWidget* m_window;
    QToolBar* m_toolbar;
};

} // namespace invoiceform_detail

namespace ifd = invoiceform_detail;

QString maskedcardnumber(const QString& number)
{
    QString digits;
    for (QChar c : number) {
        if (c.isDigit())
            digits.append(c);
    }
    return digits.isEmpty() ? QString() : QStringLiteral("****") + digits.right(4);
}

invoiceform::invoiceform(QWidget* parent)
    : QDialog(parent)
    , sendemail(sendemailprocessing)
{
    setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    // The grids show 8-point text, as the record grid does.
    for (GridView* view : {invoicegrid, totalsgrid}) {
        QFont font = view->font();
        font.setPointSize(8);
        view->setFont(font);
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
        view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectItems);
        view->horizontalHeader()->setSectionsMovable(false);
    }
    m_itemsDelegate = new ifd::CellDelegate(invoicegrid);
    m_totalsDelegate = new ifd::CellDelegate(totalsgrid);
    invoicegrid->setItemDelegate(m_itemsDelegate);
    totalsgrid->setItemDelegate(m_totalsDelegate);
    invoicegrid->setGrid(&m_items);
    totalsgrid->setGrid(&m_totals);
    // Both grids are emptied and filled for every invoice shown, in the same shape: only the cells
    // that look different from the last invoice are painted again.
    for (Grid* grid : {&m_items, &m_totals})
        grid->setRefillsKeepViews(true);
    for (GridView* view : {invoicegrid, totalsgrid})
        view->setRepaintsChangedCellsOnly(true);
    m_items.setEditable(true);
    m_totals.setEditable(true);

    totalsgrid->horizontalHeader()->hide();
    totalsgrid->setFrameShape(QFrame::NoFrame);
    totalsgrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    totalsgrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    totalsgrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QPalette totalsPalette = totalsgrid->palette();
    totalsPalette.setColor(QPalette::Base, kTotalsBackColor);
    totalsPalette.setColor(QPalette::Window, kTotalsBackColor);
    totalsgrid->setPalette(totalsPalette);
    for (QWidget* w : std::initializer_list<QWidget*>{Frame3, Frame4, Label12, Check2, Label7, Check3}) {
        w->setAutoFillBackground(true);
        QPalette p = w->palette();
        p.setColor(QPalette::Window, kTotalsBackColor);
        w->setPalette(p);
    }
    QPalette notesPalette = Text3->palette();
    notesPalette.setColor(QPalette::Base, QColor(250, 255, 250));
    Text3->setPalette(notesPalette);
    bands->setAlignment(invoicegrid, Qt::AlignLeft);
    bands->setAlignment(totalsgrid, Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(16, 16));
    // Room for an address of six lines, no more: the item grid below takes what the window has.
    Text2->setFixedHeight(6 * Text2->fontMetrics().lineSpacing() + 2 * Text2->frameWidth()
                          + static_cast<int>(2 * Text2->document()->documentMargin()));
    bands->setStretchFactor(invoicegrid, 1);
    // The e-mail box holds a typical address whole; a longer one shows from its start, and the tip
    // shows all of it.
    const QFontMetrics emailMetrics = Text4->fontMetrics();
    const int emailFrame = Text4->sizeHint().width() - 17 * emailMetrics.horizontalAdvance(QLatin1Char('x'));   // its hint holds 17 x
    Text4->setMinimumWidth(emailMetrics.horizontalAdvance(QStringLiteral("margaret.henderson@example.com")) + emailFrame);
    connect(Text4, &QLineEdit::textChanged, Text4, &QLineEdit::setToolTip);

    connect(invoicegrid, &GridView::BeforeEdit, this, &invoiceform::invoicegrid_BeforeEdit);
    connect(invoicegrid, &GridView::AfterEdit, this, &invoiceform::invoicegrid_AfterEdit);
    connect(invoicegrid, &GridView::AfterUserResize, this, &invoiceform::invoicegrid_AfterUserResize);
    // The items keep their order: a header click sorts nothing.
    connect(invoicegrid, &GridView::BeforeSort, this, [](int, int&, bool& cancel) { cancel = true; });
    connect(totalsgrid, &GridView::BeforeEdit, this, &invoiceform::totalsgrid_BeforeEdit);
    connect(totalsgrid, &GridView::AfterEdit, this, &invoiceform::totalsgrid_AfterEdit);
    connect(totalsgrid, &GridView::MouseDown, this, &invoiceform::totalsgrid_MouseDown);
    totalsgrid->installEventFilter(this);
    invoicegrid->installEventFilter(this);
    invoicegrid->viewport()->installEventFilter(this);
    // The toolbar rests while a cell is edited, and its keys with it; Next and Close still end the
    // edit as a click elsewhere would and go on, so that what was typed last leaves with the invoice.
    for (const auto& [sequence, key] : {std::pair{"Alt+N", "Next"}, std::pair{"Alt+X", "Close"}}) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromUtf8(sequence)), this);
        shortcut->setEnabled(false);
        connect(shortcut, &QShortcut::activated, this, [this, k = QString::fromUtf8(key)] { leaveduringedit(k); });
        m_editShortcuts.push_back(shortcut);
    }

    // The panel. The status list's picks come as activations; a typed status is the window's own to
    // enter (enterstatus): the box's own rule takes a typed entry only when it differs from the list's
    // current entry, so a status picked and withdrawn before could not be typed again.
    connect(Combo3, &QComboBox::activated, this, &invoiceform::Combo3_Click);
    QObject::disconnect(Combo3->lineEdit(), SIGNAL(editingFinished()), Combo3, nullptr);
    connect(Combo3->lineEdit(), &QLineEdit::textEdited, this, [this] { m_statustyped = true; });
    // An editable box keeps the focus itself and hands its keys and focus changes to its line
    // directly, past the line's filters: the desktop's keys are seen on the box, a test's on the line.
    Combo3->lineEdit()->installEventFilter(this);
    Combo3->installEventFilter(this);
    connect(Combo1, &QComboBox::activated, this, &invoiceform::Combo1_Click);
    connect(Combo2, &QComboBox::activated, this, &invoiceform::Combo2_Click);
    connect(Check1, &QCheckBox::clicked, this, &invoiceform::Check1_Click);
    connect(Check2, &QCheckBox::clicked, this, &invoiceform::Check2_Click);
    connect(Check3, &QCheckBox::clicked, this, &invoiceform::Check3_Click);
    connect(Text2, &QPlainTextEdit::textChanged, this, &invoiceform::Text2_Change);
    // What the seller types into the tracking, notes or e-mail box is an edit of the invoice, also
    // in a box that kept the focus from the last invoice (no focus-in comes then). The window's own
    // filling of them is no edit: it adds nothing to undo and sends no textEdited.
    for (QLineEdit* box : {Text1, Text4})
        connect(box, &QLineEdit::textEdited, this, [this] { changed = true; });
    connect(Text3->document(), &QTextDocument::undoCommandAdded, this, [this] { changed = true; });
    for (QWidget* w : std::initializer_list<QWidget*>{Text2->viewport(), Label2, Label5, Image1, Label8, Label10, Label12,
                                                      Text1, Text3, Text4})
        w->installEventFilter(this);
    for (QWidget* w : std::initializer_list<QWidget*>{Label5, Image1, Label10, Label12})
        w->setCursor(Qt::PointingHandCursor);

    new ifd::CommandKeyKeeper(this, Toolbar1);

    // Form_Load
    loadinvoicescreensettings();
}

invoiceform::~invoiceform() = default;

// ---- filling the window ---------------------------------------------------------------------------

void invoiceform::initialize()
{
    for (QComboBox* box : {Combo1, Combo2, Combo3}) {
        box->clear();
        box->setEditText(QString());
    }
    emptyLabels();
    Text1->clear();
    m_items.Clear();
    m_totals.Clear();
    loadshipperlist();
    loadpaymethodlist();
    initializeinvoicegrid();
    initializetotalsgrid();
    initializestatuslist();
    initializeinvoicebuttons();
    initializesendmaillist();
    m_panelheld = false;
}

void invoiceform::initialize2()
{
    // Nothing of an edit of the invoice that went may hold the toolbar back from the next one.
    enabletoolbar(true);
    // The payment method, shipper, tracking number and status and the user ID and status date labels
    // are held for activatestuff, which sets them to the next invoice's: emptied here and set again,
    // each box would be painted anew and each label would lay the panel out anew even when the next
    // buyer's text is the last one's (the same payment method, no tracking number yet). The card
    // number is not held: it comes from a buyer file, whose read may tell of a failure first.
    m_panelheld = true;
    Label12->setText(QString());
    initializeinvoicegrid();
    initializetotalsgrid();
}

void invoiceform::emptyHeldBoxes()
{
    if (!m_panelheld)
        return;
    m_panelheld = false;
    for (QComboBox* box : {Combo1, Combo2, Combo3})
        box->setEditText(QString());
    Text1->clear();
    emptyLabels();
}

void invoiceform::emptyLabels()
{
    // Emptied by an empty text, not cleared: clearing drops the selectable user ID's text control,
    // which the next buyer's ID would build anew.
    for (QLabel* label : {Label5, Label10, Label12})
        label->setText(QString());
}

void invoiceform::loadshipperlist()
{
    Combo2->addItems(shipperlist());
}

void invoiceform::loadpaymethodlist()
{
    Combo1->addItems(paymethodlist());
}

bool invoiceform::notinstatuslist(const QString& status) const
{
    for (int i = 0; i < Combo3->count(); ++i) {
        if (Combo3->itemText(i) == status)
            return false;
    }
    return true;
}

void invoiceform::initializestatuslist()
{
    const Grid& table = brindgrid();
    for (int r = 0; r < table.Rows(); ++r) {
        if (table.Cols() < 2)
            break;
        const QString status = table.TextMatrix(r, 1);
        if (!status.trimmed().isEmpty() && notinstatuslist(status.trimmed()))
            Combo3->addItem(status);
    }
    Combo3->addItem(QStringLiteral("Completed"));
    Combo3->setEditText(QString());
}

void invoiceform::initializeinvoicebuttons()
{
    const QList<QAction*> old = Toolbar1->actions();
    Toolbar1->clear();
    for (QAction* action : old) {
        delete action->menu();
        delete action;
    }
    registercommands();
    for (const ifd::ToolbarButton& button : ifd::toolbarButtons()) {
        const QString key = QString::fromUtf8(button.key);
        QAction* action = Toolbar1->addAction(QString::fromUtf8(button.caption));
        action->setObjectName(key);
        action->setToolTip(QString::fromUtf8(button.tip));
        action->setData(QString::fromUtf8(button.tip));   // the tip as given, which availability extends
        // The Alt keys are the buttons' own: a key does exactly what its button does, and nothing
        // while the button cannot be used.
        action->setShortcut(m_commands.command(key).shortcut);
        connect(action, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
        if (button.dropDown) {
            auto* menu = new QMenu(Toolbar1);
            for (const auto& [entryKey, text] : button.menu) {
                QAction* entry = menu->addAction(QString::fromUtf8(text));
                entry->setObjectName(QString::fromUtf8(entryKey));
                connect(entry, &QAction::triggered, this,
                        [this, k = entry->objectName()] { Toolbar1_ButtonMenuClick(k); });
            }
            action->setMenu(menu);
            if (auto* tool = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(action)))
                tool->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    m_heldback.clear();
    refreshtoolbar();
}

int invoiceform::itemsininvoice() const
{
    return bm::itemsininvoice(m_items);
}

void invoiceform::setinvoicenumberdisplay()
{
    const int first = firstitemrow(m_items);
    invoicenumber = m_items.text(first > 0 ? first : 1, col::InvoiceNumber);
    setWindowTitle(invoicenumber.isEmpty() ? QStringLiteral("Invoice # <none>") : QStringLiteral("Invoice # ") + invoicenumber);
}

void invoiceform::activatestuff()
{
    g().dialogcancelled = false;
    keepfreerowafteritems(m_items);
    Label7->setText(QString::number(itemsininvoice()) + QStringLiteral(" Item(s)"));
    setinvoicenumberdisplay();
    applyshippingrules();

    // The buyer panel comes from the first item.
    const int first = firstitemrow(m_items);
    const int head = first > 0 ? first : 1;
    // The boxes initialize2 held are the next buyer's before anything below can show a box (a buyer
    // file that cannot be read is told at once): a box would otherwise show the last buyer's, and
    // take the focus from one of them, which enters its text as if the seller had picked it.
    ifd::setEditText(Combo1, m_items.text(head, col::PaidVia));
    ifd::setEditText(Combo2, m_items.text(head, col::ShipVia));
    ifd::setBoxText(Text1, m_items.text(head, col::TrackingNumber));
    ifd::setEditText(Combo3, m_items.text(head, col::Status));
    ifd::setLabelText(Label10, m_items.text(head, col::StatusDate));
    const QString userid = m_items.text(head, col::UserID).trimmed();
    ifd::setLabelText(Label5, userid);
    m_panelheld = false;
    // An empty user ID names no buyer: asked for, it would find an entry of the buyer files whose
    // user ID is empty.
    BuyersHooks& buyers = hooks().buyers;
    const bool buyer = !userid.isEmpty();
    Label12->setText(buyer ? maskedcardnumber(trimnul(buyercardnumber(userid))) : QString());
    const std::optional<QString> stored = buyer ? buyeraddresstext(userid) : std::optional<QString>(QString());
    // An address book that could not be read says nothing of the address: the box stays empty, and
    // what the rows say of it (the address flag, the verified letter) is left as it is.
    addressknown = stored.has_value();
    QString address = trimnul(stored.value_or(QString()));
    // An address stored with a line end after its last line shows without it.
    address = trimBlanks(address).endsWith(QLatin1Char('\r')) ? address.left(address.lastIndexOf(QLatin1Char('\r')))
                                                                : address;
    showaddress(address);
    oldaddress = addresstext();

    calculateinvoicegridtotals();
    calculatetotalsgridtotals();

    m_statustyped = false;
    ifd::setBoxText(Text4, m_items.text(head, col::Email), 0);
    const QString flags = m_items.text(head, col::Flags);
    const bool verified = flags.contains(QLatin1Char('V'));
    Check1->setTristate(!addressknown && verified);
    if (!addressknown && verified)
        Check1->setCheckState(Qt::PartiallyChecked);
    else
        Check1->setChecked(verified && !Text2->toPlainText().isEmpty());
    const bool selfInsured = flags.contains(QLatin1Char('S'));
    const bool insured = flags.contains(QLatin1Char('I'));
    Check2->setChecked(selfInsured || (!insured && settings().defaultselfinsured == 1));
    Check3->setChecked(flags.contains(QLatin1Char('<')));
    oldstatus = Combo3->currentText();
    Image1->setVisible(buyer && buyers.usernotesmagic(userid, QString(), false) == QLatin1String("1"));
    g().calendardate.clear();
    isrunning();
    feedbackstatus();   // shows the toolbar as both hold it back
    changed = false;
    Text3->setPlainText(ifd::shownText(m_items.text(head, col::ItemNotes)));
    applybuyercombinedpayment();
}

// ---- the window's events -----------------------------------------------------------------------------

void invoiceform::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void invoiceform::Form_Resize()
{
    // The notes, the card number, the two check boxes and the item count stand in the left part of
    // the totals grid's label column, clear of its labels, which are right-aligned.
    if (m_totals.Cols() < 2)
        return;   // not set up yet
    const int margin = twipsToPixels(Twips(50));
    QStringList labels;
    for (int r = 0; r < m_totals.Rows(); ++r)
        labels.append(m_totals.TextMatrix(r, 0));
    if (labels != m_measuredLabels || totalsgrid->font() != m_measuredFont) {
        m_measuredWidth = 0;
        for (const QString& label : labels)
            m_measuredWidth = std::max(m_measuredWidth, totalsgrid->fontMetrics().horizontalAdvance(label));
        m_measuredLabels = labels;
        m_measuredFont = totalsgrid->font();
    }
    const int labelsWidth = m_measuredWidth;
    const int room = twipsToPixels(m_totals.ColWidth(0)) - labelsWidth - 4 * margin;
    const int checksWidth = std::max({Check2->sizeHint().width(), Check3->sizeHint().width(), Label7->sizeHint().width(),
                                      Label7->fontMetrics().horizontalAdvance(QStringLiteral("999 Item(s)"))});
    const int framesWidth = std::max(room - checksWidth - margin, 60);
    const int height = totalsgrid->height();
    const int cardHeight = Frame4->sizeHint().height();
    Frame3->setGeometry(margin, margin, framesWidth, std::max(height - cardHeight - 3 * margin, 40));
    Frame4->setGeometry(margin, Frame3->geometry().bottom() + 1 + margin, framesWidth, cardHeight);
    const int checksLeft = Frame3->geometry().right() + 1 + margin;
    Check2->setGeometry(checksLeft, twipsToPixels(Twips(100)), checksWidth, Check2->sizeHint().height());
    Label7->setGeometry(checksLeft, Check2->geometry().bottom() + 1 + margin, checksWidth, Label7->sizeHint().height());
    Check3->setGeometry(checksLeft, Label7->geometry().bottom() + 1 + 2 * margin, checksWidth, Check3->sizeHint().height());
}

void invoiceform::reject()
{
}

void invoiceform::setVisible(bool visible)
{
    const QSignalBlocker leaving(visible ? nullptr : Combo3);
    // Shown again (the modal window for the next invoice), the dialog hands the box that had the focus
    // a focus-in of its own: that is no seller entering the box.
    const QScopedValueRollback showing(m_showing, visible);
    QDialog::setVisible(visible);
}

void invoiceform::closeEvent(QCloseEvent* event)
{
    // Form_QueryUnload. The program unloads the window without a close event (unloadinvoiceform),
    // so a close event is the seller's close box: it ends the run of invoices, also when a feedback
    // run refuses it. A click of it while a command runs is no click at all, as on the panel: the
    // command's yields let it through, and the window it closed would drop what the command goes on
    // to store.
    if (m_commandrunning) {
        event->ignore();
        return;
    }
    if (!webg().feedbackidle) {
        g().dialogcancelled = true;
        event->ignore();
        return;
    }
    // The close box ends the invoice as Close does: what the panel shows (a tracking number typed, a
    // box ticked) goes into the rows before they are written back, and a changed invoice that was not
    // written back keeps the window and the run of buyers.
    enterstatus();
    commitopenedits();
    if (!ifd::transfersbusy() && !writtenback()) {
        event->ignore();
        return;
    }
    g().dialogcancelled = true;
    if (ifd::instance() == this) {
        if (!unloadinvoiceform()) {
            event->ignore();
            return;
        }
    } else if (!Form_Unload()) {
        event->ignore();
        return;
    }
    event->accept();
}

void invoiceform::commitopenedits()
{
    m_itemsDelegate->commitOpenEdit();
    m_totalsDelegate->commitOpenEdit();
}

bool invoiceform::Form_Unload()
{
    if (ifd::transfersbusy())
        return false;
    // The close box takes no focus from a cell still being edited: its edit ends here, so that what
    // the window shows (an amount typed, a tax its start applied) is what is written back.
    commitopenedits();
    try {
        updateaddress();
    } catch (const std::exception&) {
        // The address book reports its own failures; the window still closes.
    }
    saveinvoicescreensettings();
    try {
        checkdazzleop(*this);
    } catch (const std::exception&) {
    }
    if (changed)
        applyinfofrominvoicegrid();
    windowstate().progress.setValue(0);
    return true;
}

// ---- the one window -------------------------------------------------------------------------------

invoiceform& getinvoiceform()
{
    QPointer<invoiceform>& form = ifd::instance();
    if (!form) {
        form = new invoiceform;
        setinvoicenumberwatcher([](const QString& number) {
            if (invoiceformloaded() && getinvoiceform().isVisible())
                setitemcells(getinvoiceform().items(), col::InvoiceNumber, number);
        });
    }
    return *form;
}

bool invoiceformloaded()
{
    return !ifd::instance().isNull();
}

bool unloadinvoiceform()
{
    QPointer<invoiceform>& form = ifd::instance();
    if (!form)
        return true;
    if (!form->Form_Unload())
        return false;
    invoiceform* gone = form;
    form = nullptr;
    gone->hide();
    gone->deleteLater();
    return true;
}

void fillinvoicehooks()
{
    hooks().invoice.unloadinvoiceform.fill([] { unloadinvoiceform(); });
}

} // namespace bm
