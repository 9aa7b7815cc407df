/*
 * Puts the description editor and the HTML table editor behind the publication hooks, so that code
 * calling a hook opens the window.
 */
#include "editors/ui/editorshooks.h"

#include "core/hooks.h"
#include "editors/ui/biginputform.h"
#include "editors/ui/tableform.h"

namespace bm {

void filleditorshooks()
{
    PublicationHooks& h = hooks().publication;
    h.biginputform.fill([] { showbiginputform(); });
    h.buildhtmltable.fill([](const QString& text, int n) { return buildhtmltable(text, n); });
}

} // namespace bm
