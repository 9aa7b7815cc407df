/*
 * Runs the payment processor on the open payments window's tables, with that window's status line
 * showing the progress, and shows a box when the run was stopped. Without an open payments window
 * it does nothing.
 */
#include "paypal/processorrun.h"

#include "paypal/paymentrun.h"
#include "paypal/paypalpaymentsform.h"
#include "paypal/pppbadform.h"
#include "platform/dialogs.h"

namespace bm {

void runprocessor()
{
    paypalpaymentsform* form = getpaypalpaymentsform();
    if (!form)
        return;
    pppbadform& unprocessed = getpppbadform();
    unprocessed.initialize();
    const ProcessOutcome outcome = processpayments(form->details(), form->combinegrid(), unprocessed.grid(),
                                                   [form](const QString& text) { form->setstatustext(text); });
    if (outcome.ending == ProcessOutcome::Ending::Stopped)
        dialogs().message(outcome.why, QStringLiteral("Processing Incomplete"), MsgButtons::OkOnly, MsgIcon::Exclamation);
}

} // namespace bm
