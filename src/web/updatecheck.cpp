#include "web/updatecheck.h"

#include "core/configfile.h"
#include "core/globals.h"
#include "core/busyscope.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/clock.h"
#include "platform/eventloop.h"
#include "platform/textvalues.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <QColor>

#include <exception>
#include <stdexcept>

namespace bm {

std::optional<QString> publishedversion(const QString& page)
{
    static const QString marker = QStringLiteral("<strong>Current\r\nVersion is ");
    const qsizetype at = page.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + marker.size();
    const qsizetype end = page.indexOf(QLatin1Char('<'), start);
    if (end < 0)
        throw std::runtime_error("the update page names no version after its marker");
    return page.mid(start, end - start).trimmed();
}

bool versionisnewer(const QString& published, const QString& own)
{
    return QString::compare(published, own, Qt::CaseSensitive) > 0;
}

std::optional<Failure> checkforupdate()
{
    Settings& s = settings();
    const QDate today = clock().today();
    try {
        if (s.updatecheckdate.isEmpty()) {
            s.updatecheckdate = formatDateText(today);
            saveconfig();
        } else {
            const auto last = parseDateText(s.updatecheckdate);
            if (!last)
                throw std::runtime_error("the date of the last update check is not a date");
            if (last->daysTo(today) == 0)
                return std::nullopt;
        }
        downloadebayvars();
        // Without any table the download has ended the program: nothing more to ask the vendor.
        if (webg().programending || !s.checkupdate)
            return std::nullopt;
        s.updatecheckdate = formatDateText(today);
        saveconfig();
        webg().inetresponse.clear();
        if (g().autorefreshon) {
            // Switched off before the page is read, whatever it says.
            g().autorefreshon = false;
            g().dialogcancelled = false;
            // The AutoRefresh button shown released; the auto-refresh timer follows it.
            windowstate().toolbar.setPressed(commandkeys::AutoRefresh, false);
        }
        webStatus(QStringLiteral("Checking for Updates.."));
        windowstate().progress.setColors(QColor(150, 255, 150), QColor());
        const QString page = inetGetText(*getnetform().Inet9, vendorpage(QStringLiteral("/update.htm")));
        webg().inetresponse.clear();
        webProgress(0);
        webStatus(QString());
        const auto published = publishedversion(page);
        if (!published)
            return std::nullopt;
        if (!versionisnewer(*published, g().programversion))
            return std::nullopt;
        windowstate().toolbar.setPressed(commandkeys::RefreshData, false);
        doevents();
        g().inetdone = true;
        g().dialogcancelled = true;
        enabletoolbar();
        // The update page opens once the seller has read the notice, not behind it.
        return Failure::inMessageBox(QStringLiteral("Please Update your Brindlemark!"), QStringLiteral("Update Available"))
            .openingAfter(vendorsite() + QStringLiteral("/update.htm"));
    } catch (const std::exception&) {
        // Any failure leaves the check due again at the next sign-in; the seller is not bothered.
        webProgress(0);
        webStatus(QString());
        s.updatecheckdate.clear();
        return std::nullopt;
    }
}

} // namespace bm
