/*
 * Puts the print loaders into the printing hooks, so code that knows only core/hooks.h can reach
 * them.
 */
#include "print/printhooks.h"

#include "core/hooks.h"
#include "print/addressqueue.h"
#include "print/customlabel.h"
#include "print/printjobs.h"

namespace bm {

void fillprinthooks()
{
    PrintingHooks& h = hooks().printing;
    h.loadprintjobs.fill([] { loadprintjobs(); });
    h.loadcsvaddressqueue.fill([] { loadcsvaddressqueue(); });
    h.loadcustomlabel.fill([] { loadcustomlabel(); });
}

} // namespace bm
