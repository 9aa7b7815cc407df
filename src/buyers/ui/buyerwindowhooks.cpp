#include "buyers/ui/buyerwindowhooks.h"

#include "buyers/ui/buyerdialogs.h"
#include "buyers/ui/feedbackdownload.h"
#include "buyers/ui/feedbackforms.h"
#include "buyers/ui/formletterform.h"
#include "buyers/ui/leavefeedback.h"
#include "core/hooks.h"

namespace bm {

void fillbuyerwindowhooks()
{
    LettersHooks& l = hooks().letters;
    l.editaddress.fill(editaddress);
    l.editusernotes.fill(editusernotes);
    l.editcreditcard.fill(editcreditcard);
    l.showformletterform.fill(showformletterform);
    l.openfeedbackpage.fill(openfeedbackpage);

    CommunicationHooks& c = hooks().communication;
    c.leavefeedbackfrominvoice.fill(leavefeedbackfrominvoice);
    c.downloadfeedbackreceived.fill(downloadfeedbackreceived);
    c.unloadfeedbackform.fill(unloadfeedbackform);
}

} // namespace bm
