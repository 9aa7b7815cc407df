/*
 * Fills the publication hooks with the big input window and the HTML table builder, for callers
 * using hooks().
 */
#include "editors/editorshooks.h"

#include "core/hooks.h"
#include "editors/biginputform.h"
#include "editors/tableform.h"

namespace bm {

void filleditorshooks()
{
    PublicationHooks& h = hooks().publication;
    h.biginputform.fill([] { showbiginputform(); });
    h.buildhtmltable.fill([](const QString& text, int n) { return buildhtmltable(text, n); });
}

} // namespace bm
