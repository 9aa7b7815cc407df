#include "paypal/ui/processorrun.h"

#include "paypal/paymentrun.h"
#include "paypal/ui/paypalpaymentsform.h"
#include "paypal/ui/pppbadform.h"
#include "platform/dialogs.h"

namespace bm {

void runprocessor(paypalpaymentsform& form)
{
    pppbadform& unprocessed = getpppbadform();
    unprocessed.initialize();
    const ProcessOutcome outcome = processpayments(form.details(), form.combinegrid(), unprocessed.grid(),
                                                   [&form](const QString& text) { form.setstatustext(text); });
    if (outcome.ending == ProcessOutcome::Ending::Stopped)
        dialogs().message(outcome.why, QStringLiteral("Processing Incomplete"), MsgButtons::OkOnly, MsgIcon::Exclamation);
}

} // namespace bm
