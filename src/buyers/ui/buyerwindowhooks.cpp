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
    l.showformletterform.fill(showformletterform);

    CommunicationHooks& c = hooks().communication;
    c.downloadfeedbackreceived.fill(downloadfeedbackreceived);
    c.unloadfeedbackform.fill(unloadfeedbackform);
}

} // namespace bm
