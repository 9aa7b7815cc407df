/*
 * Joins the processor window to the processing run, lending it the window's grids, a status
 * callback and the starting-number question, then shows the failures it reports.
 */
#include "paypal/ui/processorrun.h"

#include "dialogs/failurebox.h"
#include "invoice/ui/startingnumber.h"
#include "paypal/paymentrun.h"
#include "paypal/ui/paypalpaymentsform.h"
#include "paypal/ui/pppbadform.h"

namespace bm {

bool runprocessor(paypalpaymentsform& form)
{
    pppbadform& unprocessed = getpppbadform();
    // Emptied before the run, which adds rows; otherwise an earlier run's payments would remain
    // listed.
    unprocessed.initialize();
    const ProcessOutcome outcome =
        processpayments(form.details(), form.combinegrid(), unprocessed.grid(),
                        [&form](const QString& text) { form.setstatustext(text); }, askStartingInvoiceNumber);
    showFailures(outcome.told);
    return outcome.saveRefused;
}

} // namespace bm
