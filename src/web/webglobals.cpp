#include "web/webglobals.h"

#include "core/globals.h"
#include "core/settings.h"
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

// A secret in every form it is sent in: as typed, percent-encoded by urlencode and by the
// standard encoding.
void addForms(QStringList& list, const QString& value)
{
    if (value.isEmpty())
        return;
    const QString forms[] = {value, urlencode(value), QString::fromLatin1(QUrl::toPercentEncoding(value))};
    for (const QString& form : forms) {
        if (!form.isEmpty() && !list.contains(form))
            list.append(form);
    }
}

// The registered secrets and the stored passwords, which are masked even where no caller registered
// them. Longest first, so that a secret inside another is not masked half.
QStringList allSecrets()
{
    QStringList list = secrets();
    addForms(list, settings().ebaypassword);
    addForms(list, settings().paypalpassword);
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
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
    QStringList& list = webglobals_detail::secrets();
    webglobals_detail::addForms(list, value);
}

QString maskSecrets(const QString& text)
{
    QString out = text;
    for (const QString& secret : webglobals_detail::allSecrets())
        out.replace(secret, QString(secret.size(), QLatin1Char('*')));
    return out;
}

bool carriesSecret(const QString& text)
{
    for (const QString& secret : webglobals_detail::allSecrets()) {
        if (text.contains(secret))
            return true;
    }
    return false;
}

} // namespace bm
