/*
 * Brings an HTML page into the description editor: the page is harvested, its failures are shown,
 * and its pictures are moved or sent before the text is returned. The file picker sits in front of
 * that and answers empty text when there is nothing to put in.
 */
#include "editors/ui/htmlimport.h"

#include "core/globals.h"
#include "dialogs/failurebox.h"
#include "editors/htmlharvest.h"
#include "ftp/ftpsettings.h"
#include "platform/dialogs.h"

#include <QFileInfo>

namespace bm {

QString harvesthtmlpixes(const QString& path)
{
    const HarvestedPage page = harvestHtmlPage(path);
    showFailures(page.told);
    // With no usable text the pictures are left alone: nothing is moved, asked or sent.
    if (page.text.isEmpty() || page.text == kHarvestParseError)
        return page.text;
    if (ftpsettings().ftpownclient != 0) {
        showFailures(moveToUploadFolder(page.present));
    } else if (!page.present.isEmpty()
               && msgbox(QStringLiteral("Upload Pixes ?"), MsgButtons::YesNo, QStringLiteral("Confirm Upload Pixes"),
                         MsgIcon::Question)
                      == MsgResult::Yes) {
        // A failed upload is shown but does not hold back the text, which is returned all the
        // same.
        if (const std::optional<Failure> failed = sendHarvestedPictures(page.present))
            showFailure(*failed);
    }
    return page.text;
}

QString choosehtmlforpixes()
{
    const QString path =
        dialogs().openFileName(QStringLiteral("Import Description from HTML File"),
                               g().apppath + QStringLiteral("/Post"), QStringLiteral("HTML Files (*.html *.htm)"));
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return QString();
    // The error was told: its marker must not take the place of the description being edited.
    const QString text = harvesthtmlpixes(path);
    return text == kHarvestParseError ? QString() : text;
}

} // namespace bm
