#include "netexchange/networkhooks.h"

#include "core/hooks.h"
#include "netexchange/networkexchange.h"
#include "netexchange/networksetupform.h"

namespace bm {

void fillnetworkhooks()
{
    ArchiveHooks& h = hooks().archive;
    h.importnetworkdata.fill([] { importnetworkdata(); });
    h.exportnetworkdata.fill([] { exportnetworkdata(); });
    h.networksetupform.fill([] { shownetworksetupform(); });
    h.finishnetworkexport.fill([] { finishnetworkexport(); });
}

} // namespace bm
