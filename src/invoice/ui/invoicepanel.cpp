#include "invoice/ui/invoiceform.h"

#include "buyers/addressexport.h"
#include "buyers/buyerfiles.h"
#include "buyers/packagetracking.h"
#include "buyers/ui/buyerdialogs.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/recordgrids.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "core/windowstate.h"
#include "dialogs/ui/calendarform.h"
#include "dialogs/failurebox.h"
#include "dialogs/ui/modaldialogs.h"
#include "invoice/buyerpanel.h"
#include "invoice/congratulated.h"
#include "invoice/invoiceglobals.h"
#include "invoice/invoicenumbers.h"
#include "invoice/invoicerows.h"
#include "invoice/invoicestatus.h"
#include "invoice/invoicetotals.h"
#include "invoice/otheritems.h"
#include "invoice/ui/openinvoice.h"
#include "invoice/ui/startingnumber.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/tablefile.h"
#include "print/addressqueue.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTextCursor>

#include <algorithm>

// The invoice window's status update, its buyer panel and the warnings of a buyer's other items
// (the class is declared in invoiceform.h).

namespace bm {
namespace invoicepanel_detail {

// The boxes show plain lines; the program keeps CR LF between them.
QString shown(const QString& kept)
{
    QString text = kept;
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// The entries of a pick list, in their order.
QStringList comboentries(const QComboBox* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries.append(box->itemText(i));
    return entries;
}

// Several lines edited in the multi-line window: the text as the seller left it, or nothing when he
// closed the window. dialogcancelled is false afterwards either way.
std::optional<QString> editlines(const QString& title, const QString& frame, const QString& text)
{
    std::optional<QString> edited;
    {
        multientryform form;
        form.setWindowTitle(title);
        form.setFrameCaption(frame);
        form.setLocked(false);
        form.setEntryText(text);
        g().dialogcancelled = false;
        dialogs().exec(form);
        if (!g().dialogcancelled)
            edited = form.entryText();
    }
    g().dialogcancelled = false;
    return edited;
}

// A panel action whose subsystem is not part of the program yet says so where the seller looks.
} // namespace invoicepanel_detail

namespace ipd = invoicepanel_detail;

// ---- the status update -------------------------------------------------------------------------------

bool invoiceform::invalidstatus() const
{
    return !isliststatus(ipd::comboentries(Combo3), Combo3->currentText());
}

void invoiceform::findemailtype()
{
    const QString status = cleanstatus(Combo3->currentText());
    const Grid& table = brindgrid();
    for (int r = 0; r < table.Rows() && table.Cols() >= 2; ++r) {
        if (table.TextMatrix(r, 1) == status) {
            invoiceg().emailtype = table.TextMatrix(r, 0);
            return;
        }
    }
}

void invoiceform::Combo3_Click()
{
    if (m_commandrunning)
        return;
    m_statustyped = false;
    findemailtype();
    if (cleanstatus(Combo3->currentText()) == oldstatus)
        return;
    Label10->setText(formatstatusdate(clock().today()));
    update();
}

void invoiceform::update()
{
    // Its yields take no second command, and no click of the panel, until it ends.
    const QScopedValueRollback running(m_commandrunning, true);
    enabletoolbar(false);
    doevents();
    try {
        // Blanks around a typed status are no part of it: the number, the sold mark, the questions and
        // the stored status all see it without them.
        const QString status = cleanstatus(Combo3->currentText());
        Combo3->setEditText(status);
        if (status.isEmpty()) {
            msgbox(QStringLiteral("Update Status to Assign Invoice #"), MsgButtons::OkOnly,
                   QStringLiteral("No Invoice Assigned"), MsgIcon::Exclamation);
        } else if (takestatus(status)) {
            // The page shows the invoice as the status left it: its number, the amount paid.
            writehtmlinvoice();
        }
        updateaddress();
        applyinfotoinvoicewindow();
        changed = true;
    } catch (const std::exception& e) {
        msgbox(QStringLiteral("Error #5 | ") + QString::fromUtf8(e.what()), MsgButtons::OkOnly,
               QStringLiteral("Error Updating Database"), MsgIcon::Exclamation);
    }
    enabletoolbar(true);
    doevents();
}

bool invoiceform::takestatus(const QString& status)
{
    // Without a buyer there is nothing to ask and no number to give.
    if (Label5->text().isEmpty())
        return true;
    const std::vector<QStringList> rows = itemrowtexts();
    const QString paidvia = Combo1->currentText();
    const QString shipvia = Combo2->currentText();
    bool taken = true;
    if (ispaidstatus(status)) {
        checkpaidamount();
        // Paid, or nothing to pay: the status stands. Something due and nothing paid (the seller
        // cancelled the amount, or gave none): it does not.
        const std::optional<Cents> paid = totalsamount(m_totals, amountpaidrow);
        const std::optional<Cents> due = totalsamount(m_totals, amountduerow);
        taken = !(paid == Cents(0) && due && *due > Cents(0));
        if (taken)
            checkpaidvia();
    } else if (status == kItemShippedStatus) {
        checkshipvia();
        taken = !Combo2->currentText().isEmpty();
    }
    // The number comes last, so that a status the seller withdraws uses up none.
    if (taken && !invalidstatus()) {
        taken = updateinvoicenumber();
        if (taken)
            updatetowinningstatus();
    }
    if (!taken) {
        putitemrowtexts(rows);
        Combo1->setEditText(paidvia);
        Combo2->setEditText(shipvia);
        showtotals();
        withdrawstatus();
    }
    return taken;
}

bool invoiceform::enterstatus()
{
    if (!m_statustyped || m_commandrunning || !isVisible())
        return false;
    m_statustyped = false;
    const QString typed = cleanstatus(Combo3->currentText());
    if (isliststatus(ipd::comboentries(Combo3), typed)) {
        Combo3->setEditText(typed);
        Combo3_Click();
        return true;
    }
    const QString what = typed.isEmpty() ? QStringLiteral("An empty status") : QStringLiteral("\"%1\"").arg(typed);
    msgbox(what
               + QStringLiteral(" is not a status of the list, so the invoice keeps its status. Pick a status from the "
                                "list, or type it as the list spells it."),
           MsgButtons::OkOnly, QStringLiteral("Not a Status"), MsgIcon::Exclamation);
    withdrawstatus();
    return true;
}

void invoiceform::withdrawstatus()
{
    // The rows, not the status the invoice was opened with: an earlier update of this invoice may have
    // given them another.
    const int first = firstitemrow(m_items);
    Combo3->setEditText(first > 0 ? m_items.text(first, col::Status) : oldstatus);
    Label10->setText(first > 0 ? m_items.text(first, col::StatusDate) : QString());
}

void invoiceform::updatetowinningstatus()
{
    bm::updatetowinningstatus(m_items, cleanstatus(Combo3->currentText()));
}

void invoiceform::checkpaidvia()
{
    if (!Combo1->currentText().isEmpty())
        return;
    const QStringList methods = ipd::comboentries(Combo1);
    Combo1->setEditText(inputdialog(true, QStringLiteral("Select Payment Method"), QStringLiteral("Paid Via"),
                                    methods.value(0), methods));
}

void invoiceform::checkshipvia()
{
    if (!Combo2->currentText().isEmpty())
        return;
    Combo2->setEditText(inputdialog(true, QStringLiteral("Select Shipper"), QStringLiteral("Shipped Via"),
                                    settings().defaultshipper, ipd::comboentries(Combo2)));
}

void invoiceform::updatestatushist(const QString& history)
{
    setstatushistory(m_items, history);
    changed = true;
}

void invoiceform::isrunning()
{
    const bool running = hasrunningitem(m_items);
    Combo3->setEnabled(!running);
    Label10->setEnabled(!running);
    for (const char* key : {"Send Email", "Print Invoice", "Print Label", "Feedback"}) {
        if (running)
            m_heldback.insert(QString::fromUtf8(key));
        else
            m_heldback.remove(QString::fromUtf8(key));
    }
}

bool invoiceform::updateinvoicenumber()
{
    if (!invoicenumber.isEmpty())
        return true;
    const QString number = takeInvoiceNumber();
    if (number.isEmpty())
        return false;
    // The counter writes the number into the rows while the window is shown; the window shows the
    // number it was given either way.
    invoicenumber = number;
    setWindowTitle(QStringLiteral("Invoice # ") + invoicenumber);
    return true;
}

// ---- the buyer panel ----------------------------------------------------------------------------------

QString invoiceform::addresstext() const
{
    QString text = Text2->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void invoiceform::showaddress(const QString& address)
{
    Text2->setPlainText(ipd::shown(address));
}

void invoiceform::Text2_Change()
{
    const QString kept = addresstext();
    const AddressEdit edit = cleanaddresstext(kept);
    if (edit.text == kept)
        return;
    // Where the cursor was, in the cleaned text: what stood before it, cleaned alike.
    QTextCursor cursor = Text2->textCursor();
    QString before = Text2->toPlainText().left(cursor.position());
    before.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const qsizetype position = ipd::shown(cleanaddresstext(before).text).size();
    {
        const QSignalBlocker blocker(Text2);
        showaddress(edit.text);
    }
    cursor = Text2->textCursor();
    cursor.setPosition(std::min<qsizetype>(position, Text2->toPlainText().size()));
    Text2->setTextCursor(cursor);
    if (edit.cut)
        msgbox(QStringLiteral("Address Too Long. Trimmed to %1 Characters").arg(edit.kept), MsgButtons::OkOnly,
               QStringLiteral("Address Exceeds 105 Characters"), MsgIcon::Exclamation);
}

void invoiceform::Text2_DblClick()
{
    setClipboardText(Text2->toPlainText());
}

void invoiceform::Check1_Click()
{
    changed = true;
    if (Text2->toPlainText().isEmpty())
        Check1->setChecked(false);
}

void invoiceform::Check2_Click()
{
    changed = true;
}

void invoiceform::Check3_Click()
{
    changed = true;
}

void invoiceform::Combo2_Click()
{
    changed = true;
}

void invoiceform::Combo1_Click()
{
    changed = true;
    const QString method = Combo1->currentText();
    if (method == QLatin1String("Check")) {
        const QString number = inputdialog(false, QStringLiteral("Enter Check #"), QStringLiteral("Check Number Please"),
                                           QString());
        if (!number.isEmpty())
            setitemcells(m_items, col::CheckNumber, number);
    } else if (method == QLatin1String("Credit Card") && Label12->text().isEmpty()) {
        Label12_Click();
    }
}

void invoiceform::Label12_Click()
{
    const QString userid = Label5->text();
    if (userid.isEmpty())
        return;
    editcreditcard(userid);
    g().dialogcancelled = false;
    const QString number = trimnul(buyercardnumber(userid));
    Label12->setText(maskedcardnumber(number));
    // The items carry the card flag back with them: the flag the editor set on the shown folder's
    // rows is not written over by the invoice's own.
    setitemcells(m_items, col::CCR, number.trimmed().isEmpty() ? QString() : QStringLiteral("1"));
}

void invoiceform::Label8_DblClick()
{
    const QString number = Text1->text();
    if (number.size() <= 4)
        return;
    if (const std::optional<Failure> told = trackpackage(number, invoicetrackingcarrier(Combo2->currentText())))
        showFailure(*told);
}

void invoiceform::Label10_MouseDown(int button)
{
    if (!Label10->isEnabled())
        return;
    changed = true;
    try {
        if (button == 1) {
            g().dialogcancelled = false;
            g().calendardate = Label10->text();
            if (g().calendardate.isEmpty())
                return;
            bool picked = false;
            {
                calendarform calendar;
                calendar.initialize(g().calendardate);
                dialogs().exec(calendar);
                picked = !g().dialogcancelled;
            }
            g().dialogcancelled = false;
            if (!picked)
                return;
            Label10->setText(g().calendardate);
            setstatusdate(m_items, cleanstatus(Combo3->currentText()), g().calendardate);
        } else if (button == 2) {
            const int first = firstitemrow(m_items);
            const QString history = first > 0 ? m_items.text(first, col::StatusHistory) : QString();
            if (history.trimmed().isEmpty())
                return;
            if (const std::optional<QString> edited = ipd::editlines(
                    QStringLiteral("Status History"), QStringLiteral("View/Edit Status History"), history))
                updatestatushist(*edited);
        }
    } catch (const std::exception& e) {
        msgbox(QStringLiteral("Error #5 | ") + QString::fromUtf8(e.what()), MsgButtons::OkOnly,
               QStringLiteral("Problem with Status Date or History"), MsgIcon::Exclamation);
    }
}

void invoiceform::updateaddress()
{
    const QString address = addresstext().trimmed();
    if (address != addresstext()) {
        const QSignalBlocker blocker(Text2);
        showaddress(address);
    }
    const QString userid = Label5->text();
    // Both in the form the program keeps (CR LF), without the blanks and line ends around them.
    if (address == oldaddress.trimmed() || userid.isEmpty())
        return;
    const int first = firstitemrow(m_items);
    const QString owner = first > 0 ? m_items.text(first, col::UserID).trimmed() : userid;
    const QString flag = hooks().buyers.addressmagic(owner, storedaddress(address), true);
    hooks().buyers.applyaddress(owner, flag);
}

void invoiceform::addtoaddressbookque()
{
    const QString userid = Label5->text().trimmed();
    const QString address = addresstext();
    if (userid.isEmpty() || address.trimmed().isEmpty())
        return;
    if (!isaddressparsable(address)) {
        msgbox(QStringLiteral("Cannot Parse this Address. Correct and Retry"), MsgButtons::OkOnly,
               QStringLiteral("Faulty Address"), MsgIcon::Exclamation);
        return;
    }
    if (msgbox(QStringLiteral("Add Buyer's Address to Addressbook Queue ?"), MsgButtons::YesNo,
               QStringLiteral("Confirm Add to Addressbook"), MsgIcon::Question)
        != MsgResult::Yes)
        return;
    const int first = firstitemrow(m_items);
    try {
        queuebuyeraddress(userid, invoicenumber, Combo2->currentText(),
                          first > 0 ? m_items.text(first, col::Email) : QString(), addressqueuedescription(m_items));
    } catch (const TableFileError& e) {
        showFailureBox(75, e.message(), QStringLiteral("Confirm Add to Addressbook"));
    }
}

void invoiceform::focusaddress()
{
    Text2->setFocus(Qt::OtherFocusReason);
}

void invoiceform::settrackingnumber(const QString& number)
{
    Text1->setText(number);
}

void invoiceform::setshownshipvia(const QString& shipvia)
{
    Combo2->setEditText(shipvia);
}

bool invoiceform::selfinsuredticked() const
{
    return Check2->checkState() != Qt::Unchecked;
}

void invoiceform::Label2_DblClick()
{
    updateaddressfrompaypal();
}

void invoiceform::updateaddressfrompaypal()
{
    const QString userid = Label5->text().trimmed();
    if (userid.isEmpty())
        return;
    if (settings().paypalgetaddress == 0) {
        msgbox(QStringLiteral("Set your PayPal Preferences First"), MsgButtons::OkOnly,
               QStringLiteral("PayPal Preferences Not Set"), MsgIcon::Exclamation);
        return;
    }
    if (msgbox(QStringLiteral("Retrieve Address from PayPal ?"), MsgButtons::YesNo,
               QStringLiteral("Confirm Retrieve Address"), MsgIcon::Question)
        != MsgResult::Yes)
        return;
    const std::optional<PayPalItem> item = paypaladdressitem(m_items);
    if (!item)
        return;
    Label2->setEnabled(false);
    try {
        std::optional<Failure> told;
        const QString address = hooks().paypal.getitempaypaladdress(userid, item->itemnumber, item->store, told);
        windowstate().status.setText(QString());
        if (!address.trimmed().isEmpty()) {
            showaddress(address);
            msgbox(QStringLiteral("Address Retrieved from PayPal"), MsgButtons::OkOnly, QStringLiteral("Address Updated"),
                   MsgIcon::Information);
        } else if (told) {
            // PayPal's own reason (down for maintenance) says why there is no address: one box.
            showFailure(*told);
        } else {
            msgbox(QStringLiteral("PayPal Address Unavailable"), MsgButtons::OkOnly,
                   QStringLiteral("Could Not Retrieve PayPal Address"), MsgIcon::Information);
        }
    } catch (const std::exception&) {
        // PayPal's pages report their own failures.
    }
    Label2->setEnabled(true);
}

void invoiceform::Label5_Click()
{
    notesaction();
}

void invoiceform::Image1_Click()
{
    notesaction();
}

void invoiceform::notesaction()
{
    const QString userid = Label5->text();
    if (userid.isEmpty())
        return;
    BuyersHooks& buyers = hooks().buyers;
    // A note that cannot be read is never written over with what the seller typed into an empty box.
    try {
        const std::optional<QString> stored = buyernotestext(userid);
        if (!stored)
            return;   // the notes file could not be read (the seller was told)
        const QString old = stored->trimmed();
        const std::optional<QString> notes =
            ipd::editlines(QStringLiteral("Notes for:") + userid, QStringLiteral("Edit Notes"), old);
        if (notes && *notes != old) {
            const QString flag = buyers.usernotesmagic(userid, *notes, true);
            applynotestoinvoicegrid(flag);
            buyers.applyusernotes(userid, flag);
            shownotesicon();
        }
    } catch (const std::exception&) {
        // The notes file reports its own failures.
    }
    g().dialogcancelled = false;
}

void invoiceform::applynotestoinvoicegrid(const QString& flag)
{
    for (int r = 1; r < m_items.Rows(); ++r)
        m_items.setText(r, col::UNR, flag);
}

void invoiceform::shownotesicon()
{
    // The address box is left alone: an address typed and not yet stored stays as typed.
    const int first = firstitemrow(m_items);
    Image1->setVisible(first > 0 && cellnumberabove(m_items.text(first, col::UNR), 0));
}

QString invoiceform::shownuserid() const
{
    return Label5->text();
}

InvoicePanel invoiceform::panel() const
{
    InvoicePanel p;
    p.status = cleanstatus(Combo3->currentText());
    p.statusvalid = !invalidstatus();
    p.oldstatus = oldstatus;
    p.statusdate = Label10->text();
    p.invoicenumber = invoicenumber;
    p.notes = Text3->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    p.paidvia = Combo1->currentText();
    p.shipvia = Combo2->currentText();
    p.tracking = Text1->text();
    p.email = Text4->text();
    p.address = addresstext();
    p.cardnumber = Label12->text();
    // An address typed into the box is known whatever the address book said.
    p.addressknown = addressknown || !p.address.trimmed().isEmpty();
    p.statuslist = ipd::comboentries(Combo3);
    p.verified = Check1->checkState();
    p.selfinsured = Check2->checkState();
    p.flagged = Check3->checkState();
    return p;
}

bool invoiceform::panelevent(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (m_commandrunning && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
                             || type == QEvent::MouseButtonDblClick))
        return false;
    const auto button = [event] { return static_cast<QMouseEvent*>(event)->button(); };
    if (watched == Combo3->lineEdit() || watched == Combo3) {
        if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                enterstatus();
                return true;
            }
        } else if (type == QEvent::FocusOut) {
            // Leaving the box enters what was typed; its list opening, or another window taking the
            // seller for a while, does not.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                enterstatus();
        }
        return false;
    }
    if (type == QEvent::FocusIn) {
        // Entering the tracking, notes or e-mail box is taken as an edit of the invoice; coming back
        // to the window, or the window shown again with the focus in the box, is not.
        if ((watched == Text1 || watched == Text3 || watched == Text4) && !m_showing
            && static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
            changed = true;
        return false;
    }
    if (type == QEvent::MouseButtonDblClick && button() == Qt::LeftButton) {
        if (watched == Text2->viewport())
            Text2_DblClick();
        else if (watched == Label2)
            Label2_DblClick();
        else if (watched == Label8)
            Label8_DblClick();
        return false;
    }
    if (type == QEvent::MouseButtonPress && watched == Label10) {
        Label10_MouseDown(button() == Qt::LeftButton ? 1 : button() == Qt::RightButton ? 2 : 0);
        return true;
    }
    if (type == QEvent::MouseButtonRelease && button() == Qt::LeftButton) {
        if (watched == Label5)
            Label5_Click();
        else if (watched == Image1)
            Image1_Click();
        else if (watched == Label12)
            Label12_Click();
    }
    return false;
}

// ---- the buyer's other items -------------------------------------------------------------------------

void invoiceform::seeifwinningotheritems()
{
    QString notice;
    try {
        notice = winningbiddernotice(m_items, fromgrid(), g().currentfolderkey);
    } catch (const std::exception&) {
        // A folder that cannot be read shows no notice.
    }
    if (notice.isEmpty())
        return;
    emptyHeldBoxes();
    msgbox(notice, MsgButtons::OkOnly, QStringLiteral("Winning Bidder Notice"), MsgIcon::Information);
}

void invoiceform::seeifincongrats()
{
    const int first = firstitemrow(m_items);
    if (first == 0 || !m_items.text(first, col::InvoiceNumber).isEmpty())
        return;
    const QString userid = m_items.text(first, col::UserID);
    // A sale without a user ID has no buyer: looked up, it would find the other sales without one.
    if (trimBlanks(userid).isEmpty())
        return;
    if (!wascongratulated(userid))
        return;
    emptyHeldBoxes();
    msgbox(QLatin1Char('"') + userid + QStringLiteral("\" has other Items in Congratulations Sent"),
           MsgButtons::OkOnly, QStringLiteral("Other Items Invoiced"), MsgIcon::Information);
}

void invoiceform::feedbackstatus()
{
    // A running item holds Feedback back with the other three (isrunning), whatever is due.
    if (!Label5->text().isEmpty() && feedbackdue(m_items) && !hasrunningitem(m_items))
        m_heldback.remove(QStringLiteral("Feedback"));
    else
        m_heldback.insert(QStringLiteral("Feedback"));
    refreshtoolbar();
}

} // namespace bm
