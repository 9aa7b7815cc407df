#include "web/webglobals.h"

#include "core/globals.h"
#include "platform/clock.h"
#include "platform/textvalues.h"
#include "web/ebayvars.h"
#include "web/pagetext.h"

#include <QTimeZone>
#include <QUrl>

#include <algorithm>

namespace bm {

namespace webglobals_detail {

WebGlobals& instance()
{
    static WebGlobals globals;
    return globals;
}

QStringList& secrets()
{
    static QStringList list;
    return list;
}

} // namespace webglobals_detail

WebGlobals& webg()
{
    return webglobals_detail::instance();
}

void resetWebGlobals()
{
    webglobals_detail::instance() = WebGlobals{};
    webglobals_detail::secrets().clear();
    clearebayvars();
}

QString updateebayclock()
{
    const QDateTime local = clock().now();
    const QDateTime shifted = QDateTime(local.date(), local.time(), Qt::UTC).addSecs(qint64(g().ebayhouroffset) * 3600);
    webg().ebayclock = formatDateTimeText(shifted);
    return webg().ebayclock;
}

void registerSecret(const QString& value)
{
    if (value.isEmpty())
        return;
    QStringList& list = webglobals_detail::secrets();
    const QString forms[] = {value, urlencode(value), QString::fromLatin1(QUrl::toPercentEncoding(value))};
    for (const QString& form : forms) {
        if (!form.isEmpty() && !list.contains(form))
            list.append(form);
    }
    // Longest first, so that a secret inside another is not masked half.
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
}

QString maskSecrets(const QString& text)
{
    QString out = text;
    for (const QString& secret : webglobals_detail::secrets())
        out.replace(secret, QString(secret.size(), QLatin1Char('*')));
    return out;
}

bool carriesSecret(const QString& text)
{
    for (const QString& secret : webglobals_detail::secrets()) {
        if (text.contains(secret))
            return true;
    }
    return false;
}

} // namespace bm
