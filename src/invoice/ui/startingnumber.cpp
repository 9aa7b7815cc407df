/*
 * Puts windows around invoice numbering: getnextinvoicenumber gets askStartingInvoiceNumber as a
 * callback, and any failure it hands back is shown before the number is returned.
 */
#include "invoice/ui/startingnumber.h"

#include "dialogs/failurebox.h"
#include "dialogs/ui/modaldialogs.h"
#include "invoice/invoicenumbers.h"
#include "platform/dialogs.h"

namespace bm {

std::optional<std::int32_t> askStartingInvoiceNumber(std::int64_t highest, const std::optional<Failure>& toldFirst)
{
    // This box comes before the question, so the seller knows what happened before typing a
    // number.
    if (toldFirst)
        showFailure(*toldFirst);
    return askstartingnumber(
        highest,
        [](const QString& prompt, const QString& title, const QString& preset) {
            return inputdialog(false, prompt, title, preset);
        },
        [](const QString& text, const QString& title) {
            msgbox(text, MsgButtons::OkOnly, title, MsgIcon::Exclamation);
        });
}

QString takeInvoiceNumber()
{
    const IssuedInvoiceNumber issued = getnextinvoicenumber(askStartingInvoiceNumber);
    if (issued.told)
        showFailure(*issued.told);
    return issued.number;
}

} // namespace bm
