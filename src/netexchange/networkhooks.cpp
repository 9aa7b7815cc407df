/*
 * Fills the archive group's finishnetworkexport hook with a lambda that drops the returned
 * Failure.
 */
#include "netexchange/networkhooks.h"

#include "core/hooks.h"
#include "netexchange/networkexchange.h"

namespace bm {

void fillnetworkhooks()
{
    ArchiveHooks& h = hooks().archive;
    h.finishnetworkexport.fill([] { finishnetworkexport(); });
}

} // namespace bm
