/*
 * Sends the chosen form letter for the open invoice by e-mail and keeps the invoice window in step
 * with the result. sendemailprocessing drives it: it keeps a copy of the invoice, shows the
 * letter's status, checks payment or shipping, fills body and subject, then hands the letter to
 * sendrecorded. That function asks about a repeat, picks the member or own mail route and has each
 * step journalled. The routes share the global emailtype and dialogcancelled flag, so the flag is
 * cleared around dialogs. When no letter left, the kept copy goes back into the window.
 */
#include "invoice/ui/lettersend.h"

#include "buyers/ui/emailsetupform.h"
#include "buyers/formletterrows.h"
#include "buyers/ui/mailforms.h"
#include "buyers/mailroutes.h"
#include "buyers/sentletters.h"
#include "core/configfile.h"
#include "core/formletters.h"
#include "core/globals.h"
#include "core/helpers.h"
#include "core/hooks.h"
#include "core/recordcolumnkeys.h"
#include "core/settings.h"
#include "core/statustable.h"
#include "dialogs/failurebox.h"
#include "dialogs/ui/modaldialogs.h"
#include "invoice/ui/invoiceform.h"
#include "invoice/ui/openinvoice.h"
#include "invoice/invoiceglobals.h"
#include "invoice/invoicestatus.h"
#include "invoice/invoicetotals.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/eventloop.h"
#include "platform/tablefile.h"
#include "platform/textvalues.h"
#include "web/ebayvars.h"

#include <QPointer>

#include <memory>

namespace bm {
namespace lettersend_detail {

// Gathers what a letter is filled from. The items and totals are pointers to the form's own grids,
// so the result must not outlive the form and sees later edits to the grids, while the address,
// panel values and invoice number are read now.
LetterInvoice invoiceof(const invoiceform& form)
{
    const InvoicePanel panel = form.panel();
    LetterInvoice invoice;
    invoice.items = &form.items();
    invoice.totals = &form.totals();
    invoice.userid = form.shownuserid();
    invoice.address = form.addresstext();
    invoice.paidvia = panel.paidvia;
    invoice.shipvia = panel.shipvia;
    invoice.tracking = panel.tracking;
    invoice.invoicenumber = form.invoicenumber;
    return invoice;
}

// The result is a snapshot: a setting changed afterwards has to be changed in it too, as
// getemailbody does with the PayPal address. Promotion applies only when promotead is set and
// useebaymail is 0, so the table is not read for the member route.
LetterSettings lettersettings()
{
    const Settings& s = settings();
    LetterSettings letter;
    letter.selleraddress = g().selleraddress;
    letter.sellerphone = s.sellerphone;
    letter.paypalemail = s.paypalemail;
    letter.paypallinktemplate = s.paypallinktemplate;
    letter.currencysymbol = s.currencysymbol;
    letter.listofitemsline = g().listofitemsline;
    letter.listofitemsdesclen = g().listofitemsdesclen;
    letter.promote = s.promotead && s.useebaymail == 0;
    letter.today = clock().today();
    if (letter.promote) {
        try {
            letter.promotetext = getebayvar(QStringLiteral("promote"), 2);
        } catch (const EbayVarsStop&) {
            // Without the table there is nothing to promote with; the seller was told.
        }
    }
    return letter;
}

void sendmailproblem()
{
    msgbox(QStringLiteral("Email Not Sent as either Subject or Body or Recipient is Missing"), MsgButtons::OkOnly,
           QStringLiteral("Send Mail Problem"), MsgIcon::Exclamation);
}

// The window's toolbar rests while a letter is sent: its buttons would start a second command in
// the send's yields.
class ToolbarRest
{
public:
    // The form must exist here, since it is used unchecked; only the destructor allows for a
    // window that was destroyed during the send.
    explicit ToolbarRest(invoiceform* form)
        : m_form(form)
    {
        m_form->settoolbarenabled(false);
    }
    ~ToolbarRest()
    {
        if (m_form)
            m_form->settoolbarenabled(true);
        // Waiting events are handled even when the window is gone, and after the toolbar is
        // enabled again.
        doevents();
    }
    ToolbarRest(const ToolbarRest&) = delete;
    ToolbarRest& operator=(const ToolbarRest&) = delete;

private:
    // Becomes null by itself when the window is destroyed, which is what the destructor tests.
    QPointer<invoiceform> m_form;
};

// Sends the letter with each step recorded in the journal before the next, after the seller's yes
// when the journal says it left or may have left already; true when it left (now, or before).
bool sendrecorded(const QString& title, const QStringList& keys, const QString& recipient, QString subject,
                  QString body, bool member, const QString& letterstatus, const invoiceform::KeptInvoice& before)
{
    // The status and date passed are those from before the send showed the letter's own status.
    // Answering No sends nothing but returns true, so the caller treats the letter as sent and
    // leaves the new status in the window.
    if (const std::optional<ResendQuestion> asked = resendQuestion(title, keys, letterstatus, before.status, before.statusdate)) {
        if (msgbox(asked->text, MsgButtons::YesNo, asked->title, MsgIcon::Question, kNoByDefault) != MsgResult::Yes) {
            keepAsSent(asked->known);
            return true;
        }
    }
    const SentLetter letter{title,           keys, recipient, subject, member ? kMemberMailRoute : kOwnMailRoute,
                            EffectState::Planned, clock().now(), false};
    // The steps object has to reach the mail function, as it is how the journal follows the send.
    // Both routes take subject and body by reference, but these are this function's own copies, so
    // edits made in the preview do not reach the caller.
    const RecordedLetter outcome = sendRecorded(letter, [&](const MailSendSteps& steps) {
        return member ? sendebayemail(recipient, subject, body, steps) : sendmapimail(recipient, subject, body, steps);
    });
    showFailures(outcome.told);
    if (!outcome.unrecorded.isEmpty()) {
        // The sentence says what is known of the letter, never more.
        const QString known = outcome.sent          ? QString()
                              : outcome.mayhaveleft ? QStringLiteral(" The letter may have been sent.")
                                                    : QStringLiteral(" The letter was not sent.");
        showFailureBox(75, outcome.unrecorded + known, QStringLiteral("Error Recording Letter"));
    }
    // One that may have left stays in the journal as such: sending it again asks first.
    if (!outcome.sent && !outcome.mayhaveleft)
        forgetsentletter(title, keys);
    // A letter that only may have left gives false: the caller puts the invoice back although the
    // journal entry stays.
    return outcome.sent;
}

} // namespace lettersend_detail

namespace lsd = lettersend_detail;

// Returns nothing only when the letter's file can't be read, with the reason in failure; an empty
// body is still a result, and the caller tests for it. The type is trimmed in place, which changes
// the global emailtype that sendemailprocessing passes in.
std::optional<QString> getemailbody(invoiceform& form, QString& emailtype, QString& failure)
{
    // The address is tidied before invoiceof reads it, so the letter and the window show the same
    // text.
    const QString tidied = tidyaddressbox(form.addresstext());
    if (tidied != form.addresstext())
        form.showaddress(tidied);
    emailtype = trimBlanks(emailtype);
    QString body;
    try {
        body = readformletter(emailtype);
    } catch (const TableFileError& e) {
        failure = e.message();
        return std::nullopt;
    }
    LetterSettings letter = lsd::lettersettings();
    if (body.contains(QLatin1String("<PAYPALLINK>")) && settings().paypalemail.isEmpty()) {
        const QString answer = trimBlanks(inputdialog(false, QStringLiteral("Enter your PayPal Email Address"),
                                                      QStringLiteral("PayPal Address where users send payment"), QString()));
        // An empty answer is not saved to the configuration file, and the letter is then filled
        // with an empty PayPal address.
        setSetting(&Settings::paypalemail, answer);
        if (!answer.isEmpty())
            saveconfig();
        // The letter's settings were taken before the question, so the answer must be copied in or
        // this letter would still lack it.
        letter.paypalemail = answer;
    }
    return fillletterbody(body, lsd::invoiceof(form), letter, arialwidth());
}

// The subject stands in the third column of the letter's row. A type with no row, or a table with
// fewer columns, leaves fillsubject an empty text to work from.
QString getemailsubject(invoiceform& form, const QString& emailtype)
{
    const Grid& table = brindgrid();
    const int row = letterrow(table, emailtype);
    const QString subject = row >= 0 && table.Cols() > 2 ? table.TextMatrix(row, 2) : QString();
    return fillsubject(subject, lsd::invoiceof(form), lsd::lettersettings());
}

// Row 0 holds no item, so the buyer's address comes from row 1; a grid without items gives an
// empty recipient, which both routes refuse.
QString getemailrecipient(const invoiceform& form)
{
    return form.items().Rows() > 1 ? form.items().text(1, col::Email) : QString();
}

// With the preview switched on, subject and body are replaced by the seller's edits only if the
// preview is accepted. Cancelling returns a default result before sendebaymail or any step is
// called.
MailSendResult sendebayemail(const QString& recipient, QString& subject, QString& body, const MailSendSteps& steps)
{
    if (settings().showmailclient == 1) {
        bool cancelled = true;
        g().dialogcancelled = false;
        {
            ebayemailform preview;
            preview.showletter(recipient, subject, body);
            // Either sign counts as a cancel: the dialog's own result or the global flag, which is
            // cleared beforehand so that an older cancel is not mistaken for this one.
            cancelled = dialogs().exec(preview) != QDialog::Accepted || g().dialogcancelled;
            if (!cancelled) {
                subject = preview.subject();
                body = preview.body();
            }
        }
        g().dialogcancelled = false;
        if (cancelled)
            return {};
    }
    // Every way out of the send closes the progress window.
    auto progress = std::make_unique<mailsendform>();
    progress->setrecipient(recipient);
    progress->show();
    MailSendSteps shown = steps;
    // Closes the progress window as soon as the answer is in, rather than at the end of the send.
    // The callback refers to a local variable, so it must not be called after this function
    // returns.
    shown.answered = [&progress] { progress.reset(); };
    return sendebaymail(recipient, subject, body, shown);
}

void sendemailprocessing()
{
    if (!invoiceformloaded())
        return;
    const QPointer<invoiceform> form = &getinvoiceform();
    // What the send found, and whether the letter left: a send that ends on a failure before the
    // letter left puts the invoice back as it found it, like any other send that sent nothing.
    std::optional<invoiceform::KeptInvoice> kept;
    bool sent = false;
    // The window may be destroyed while dialogs or the send yield, and kept is empty until
    // keepinvoice has run, so both are tested before anything is put back.
    const auto putback = [&form, &kept, &sent] {
        if (form && kept && !sent)
            form->putbackinvoice(*kept);
    };
    try {
        // Taken before any step below can alter the status, date, totals or payment and shipping
        // choices.
        kept = form->keepinvoice();
        const invoiceform::KeptInvoice& before = *kept;
        if (!settings().emailsetupdone) {
            showemailsetupform();
            g().dialogcancelled = false;
            if (!settings().emailsetupdone)
                return;
        }
        QString& emailtype = invoiceg().emailtype;
        if (emailtype.isEmpty()) {
            msgbox(QStringLiteral("Select the Type of Email to Send from the Send Email Drop-down Menu"),
                   MsgButtons::OkCancel, QStringLiteral("No Email Type Selected"), MsgIcon::Exclamation);
            return;
        }
        const Grid& table = brindgrid();
        const int row = letterrow(table, emailtype);
        // A type without a row serves as its own title and has no status, so the status box then
        // stays as it is.
        const QString lettertitle = row >= 0 ? table.TextMatrix(row, 0) : emailtype;
        const QString letterstatus = row >= 0 && table.Cols() > 1 ? table.TextMatrix(row, 1) : QString();
        // setshownstatus blocks the status box's signals, so the invoice number and the payment
        // and shipping checks are handled explicitly below.
        if (!letterstatus.isEmpty())
            form->setshownstatus(letterstatus, formatstatusdate(clock().today()));
        const lsd::ToolbarRest rest(form);
        const QString status = cleanstatus(form->statusboxtext());
        if (status != cleanstatus(form->oldstatus))
            form->updateinvoicenumber();
        if (status == kPaymentReceivedStatus) {
            form->checkpaidamount();
            // If the amount paid is still zero after checkpaidamount, the send ends here, before
            // the invoice is applied or a letter built; an empty payment or shipping method ends
            // it likewise.
            if (lettervalue(form->totals().TextMatrix(amountpaidrow, 1)) == Cents(0)) {
                form->putbackinvoice(before);
                return;
            }
            form->checkpaidvia();
            if (form->panel().paidvia.isEmpty()) {
                form->putbackinvoice(before);
                return;
            }
        }
        if (status == kItemShippedStatus) {
            form->checkshipvia();
            if (form->panel().shipvia.isEmpty()) {
                form->putbackinvoice(before);
                return;
            }
        }
        applyinfotoinvoicewindow();
        // Marks the invoice for writing back when the seller moves on or closes it; putbackinvoice
        // restores the earlier mark if nothing was sent.
        form->changed = true;
        // Asked for now because lettersettings copies the seller's address when the body is
        // filled.
        if (g().selleraddress.isEmpty())
            editselleraddress();
        g().dialogcancelled = false;

        QString failure;
        const std::optional<QString> body = getemailbody(*form, emailtype, failure);
        if (!body) {
            showFailureBox(75, failure + QStringLiteral(" processing Email Body"), QStringLiteral("Error Processing Mail"));
            form->putbackinvoice(before);
            return;
        }
        const QString subject = getemailsubject(*form, emailtype);
        QString recipient = getemailrecipient(*form);
        const int route = settings().useebaymail;
        if (route == 1) {
            // The item row's e-mail address must be filled in here too, although the letter then
            // goes to the buyer's user id.
            if (subject.isEmpty() || body->isEmpty() || recipient.isEmpty()) {
                lsd::sendmailproblem();
            } else {
                recipient = form->shownuserid();
                sent = lsd::sendrecorded(lettertitle, letterkeys(form->items()), recipient, subject, *body, true,
                                         letterstatus, before);
            }
        } else if (route == 0) {
            // Only this route asks for confirmation and wants an @ in the recipient. A route other
            // than 0 or 1 sends nothing, so the invoice is put back.
            if (msgbox(QStringLiteral("Send ") + lettertitle + QStringLiteral(" Email ?"), MsgButtons::YesNo,
                       QStringLiteral("Confirm Send Email"), MsgIcon::Question)
                == MsgResult::Yes) {
                if (body->isEmpty() || subject.isEmpty() || !recipient.contains(QLatin1Char('@')))
                    lsd::sendmailproblem();
                else
                    sent = lsd::sendrecorded(lettertitle, letterkeys(form->items()), recipient, subject, *body,
                                             false, letterstatus, before);
            }
        }
        // Nothing left: the invoice is as the send found it, and nothing of it is written back.
        putback();
    } catch (const TableFileError& e) {
        showFailureBox(75, e.message(), QStringLiteral("Error Processing Mail"));
        putback();
    } catch (const std::exception& e) {
        showFailureBox(5, QString::fromUtf8(e.what()), QStringLiteral("Error Processing Mail"));
        putback();
    }
}

// Drops the journal entries under the same keys, built by letterkeys, that the send recorded them
// with. A journal that can't be updated is reported to the seller and does not stop the caller.
void letterswrittenback(const Grid& items)
{
    try {
        forgetsentletters(letterkeys(items));
    } catch (const TableFileError& e) {
        showFailureBox(75, e.message(), QStringLiteral("Error Recording Letter"));
    }
}

} // namespace bm
