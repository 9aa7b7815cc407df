#include "web/ebaytime.h"

#include "core/helpers.h"
#include "core/settings.h"
#include "core/windowstate.h"
#include "platform/dialogs.h"
#include "platform/textvalues.h"
#include "web/ebayvars.h"
#include "web/netform.h"
#include "web/pagetext.h"
#include "web/webglobals.h"
#include "web/webhooks.h"

#include <QTimeZone>

#include <stdexcept>

namespace bm {

namespace ebaytime_detail {

// The page's time texts start with a word (the weekday or a label) before the date.
QString withoutFirstWord(const QString& text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return (blank < 0 ? text : text.mid(blank + 1)).trimmed();
}

QDateTime readPageTime(const QString& page, const QString& key)
{
    const QDateTime when = readEnglishDateTime(withoutFirstWord(parsepagevalue(page, key)));
    if (!when.isValid())
        throw std::runtime_error("no time on the page");
    return when;
}

} // namespace ebaytime_detail

qint64 clockBoundaries(const QDateTime& from, const QDateTime& to, qint64 unitSeconds)
{
    auto units = [unitSeconds](const QDateTime& t) {
        const qint64 secs = QDateTime(t.date(), t.time(), Qt::UTC).toSecsSinceEpoch();
        return secs >= 0 ? secs / unitSeconds : (secs - (unitSeconds - 1)) / unitSeconds;
    };
    return units(to) - units(from);
}

qint64 hourBoundaries(const QDateTime& from, const QDateTime& to)
{
    return clockBoundaries(from, to, 3600);
}

bool checkebaytime()
{
    using namespace ebaytime_detail;
    webProgressStart();
    webStatus(QStringLiteral("Checking eBay Time..."));
    webg().siteoffsetchecked = false;
    try {
        const QString raw = inetGetText(*getnetform().Inet1,
                                        sitefix(ebayfixedsite() + QStringLiteral("/aw-cgi/eBayISAPI.dll?TimeShow")));
        const QString page = normalizehtml(raw);
        TroubleshootingDump(QStringLiteral("ebaytime.htm"), page);

        const QString server = settings().ebayserver;
        QString siteKey;
        if (server == QLatin1String("CA"))
            siteKey = QStringLiteral("time_canada");
        else if (server == QLatin1String("UK"))
            siteKey = QStringLiteral("time_uk");
        else if (server == QLatin1String("AU"))
            siteKey = QStringLiteral("time_au");

        const QDateTime ebayTime = readPageTime(page, QStringLiteral("time_ebay"));
        int offset = 0;
        if (!siteKey.isEmpty())
            offset = static_cast<int>(hourBoundaries(readPageTime(page, siteKey), ebayTime));
        webg().dateparsehouroffset = offset;
        webg().siteoffsethours = offset;
        webg().siteoffsetchecked = true;
        webg().siteoffsetserver = server;
        if (settings().viewonselectedserver == 1)
            webg().dateparsehouroffset = 0;

        const QDateTime t(ebayTime.date(), QTime(ebayTime.time().hour(), ebayTime.time().minute()), Qt::UTC);
        windowstate().status.setPanel(2, englishMonthAbbrev(t.date().month()) + t.toString(QStringLiteral("-dd-yy hh:mm")));

        // eBay's time now (the computer's clock and the hour offset), not when the clock was last
        // set: a program left running for days still compares the right day.
        const QDateTime ours = readEnglishDateTime(updateebayclock());
        const qint64 days = t.date().daysTo(ours.date());
        if (days < -1 || days > 1) {
            // Stays here: the program ends right after it (webEndProgram), from whichever sign-in
            // met it, so no command is left to show it once the check has answered.
            msgbox(QStringLiteral("Your System Clock/Calendar is Off by more than 24 Hours!\r\n"
                                  "Please Set your System Time & Date and ReStart"),
                   MsgButtons::OkOnly, QStringLiteral("System Time Inaccurate"), MsgIcon::Exclamation);
            webStatus(QString());
            webProgress(0);
            webg().programending = true;
            webEndProgram();
            return false;
        }
        webStatus(QString());
        webProgress(0);
        return true;
    } catch (const EbayVarsStop&) {
        // The table lacks a key the page is read with; the seller was told. The sign-in stops here
        // rather than asking the table again for every later step.
        webStatus(QString());
        webProgress(0);
        webg().dateparsehouroffset = 0;
        return false;
    } catch (const std::exception&) {
        // The clock can only be checked when eBay's page can be read; the sign-in goes on.
        webStatus(QString());
        webProgress(0);
        webg().dateparsehouroffset = 0;
        return true;
    }
}

} // namespace bm
