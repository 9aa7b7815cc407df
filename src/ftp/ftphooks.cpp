#include "ftp/ftphooks.h"

#include "core/hooks.h"
#include "ftp/ftpsettings.h"
#include "ftp/pictureupload.h"

namespace bm {

void fillftphooks()
{
    PublicationHooks& h = hooks().publication;
    h.haspixestoupload.fill([] { return haspixestoupload(); });
    h.uploadpostpixes.fill([] { return uploadpostpixes(); });
    // The description editor's HTML import names, copies and sends its pictures as the poster does.
    h.ftpautorename.fill([] { return ftpsettings().ftpautorename == 1; });
    h.ftpownclient.fill([] { return ftpsettings().ftpownclient != 0; });
    h.makepixname.fill([](const QString& name) { return makepixname(name); });
    h.uploadpictures.fill([](const QList<QPair<QString, QString>>& pictures) { uploadpictures(pictures); });
    h.copytouploadfolder.fill(
        [](const QString& uploadname, const QString& sourcepath) { return copytouploadfolder(uploadname, sourcepath); });
}

} // namespace bm
