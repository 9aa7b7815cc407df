#include "publish/ui/publishwindowhooks.h"

#include "core/hooks.h"
#include "publish/ui/findreplaceform.h"

namespace bm {

void fillpublishwindowhooks()
{
    PublicationHooks& h = hooks().publication;
    h.findreplaceform.fill([] { showfindreplaceform(); });
}

} // namespace bm
