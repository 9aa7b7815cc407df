#include "ftp/ftphooks.h"

#include "core/hooks.h"
#include "ftp/ftpsettings.h"
#include "ftp/ftpsetupform.h"
#include "ftp/pictureupload.h"

namespace bm {

void fillftphooks()
{
    PublicationHooks& h = hooks().publication;
    h.loadftpconfig.fill([] { loadftpconfig(); });
    h.ftpsetupform.fill([] { showftpsetupform(); });
    h.choosepicture.fill([](int) { return choosepicture(); });
    h.haspixestoupload.fill([] { return haspixestoupload(); });
    h.uploadpostpixes.fill([] { uploadpostpixes(); });
}

} // namespace bm
