/*
 * Connects the Post command and the next-item preview to the publication hooks, through which
 * other code can start them.
 */
#include "publish/ui/publishwindowhooks.h"

#include "core/hooks.h"
#include "publish/ui/nextitempreview.h"
#include "publish/ui/postcommand.h"

namespace bm {

void fillpublishwindowhooks()
{
    PublicationHooks& h = hooks().publication;
    h.postcurrentitem.fill([] { postcurrentitem(); });
    h.previewnextitem.fill([] { previewnextitem(); });
}

} // namespace bm
