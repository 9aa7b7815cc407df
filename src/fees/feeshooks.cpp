#include "fees/feeshooks.h"

#include "core/hooks.h"
#include "fees/ebayfeesform.h"
#include "fees/summaryform.h"

namespace bm {

void fillfeeshooks(std::function<bool(const QString&)> showfolder)
{
    FeesHooks& h = hooks().fees;
    h.ebayfeesform.fill([] { showebayfeesform(); });
    h.summaryform.fill([showfolder] { showsummaryform(showfolder); });
}

} // namespace bm
